// A video source that hands every call to another; a wrapper overrides the
// calls it watches or changes (the tests count the pictures asked for, or
// make them come slowly).
#pragma once
#include "MediaTypes.h"

class ForwardingVideo : public VideoDecoder {
public:
    explicit ForwardingVideo(VideoDecoder* source) : source_(source) {}
    void Close() override { source_->Close(); }
    int Open(int a, int b, int c) override { return source_->Open(a, b, c); }
    int Reserved3(int a, int b, int c) override { return source_->Reserved3(a, b, c); }
    QZVideoInfo* GetVideoInfo() override { return source_->GetVideoInfo(); }
    void* GetExtra() override { return source_->GetExtra(); }
    double Seek(double seconds, int flag) override { return source_->Seek(seconds, flag); }
    int SeekFrame(int frame, int flag) override { return source_->SeekFrame(frame, flag); }
    MediaFrame* GetFrame() override { return source_->GetFrame(); }
    int GetFrameNo() override { return source_->GetFrameNo(); }
    int Step(int n) override { return source_->Step(n); }

private:
    VideoDecoder* source_;
};
