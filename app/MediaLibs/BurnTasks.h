// The burn, image and erase threads: each is created suspended, started
// once, runs one call of the burning library, reports on the GUI thread and
// frees itself. The caller sets OnDone (and OnProgress) before Start and does
// not touch the thread after OnDone.
#pragma once
#include "QzBurnLib.h"
#include "RKThread.h"

#include <memory>
#include <string>

using TBurnDoneEvent = TEvent<TObject*, int>;          // (thread, result)
using TBurnProgressEvent = TEvent<TObject*, int, int>; // (thread, position, maximum)

// Position of a progress report on the scale 0 to 10000, rounded to the
// nearest; -1 for a report without a total.
int BurnProgressPosition(int64_t total, int64_t done);

class TBurnTask : public TRKThread {
public:
    void Start() { Resume(); }
    TBurnDoneEvent OnDone;
    int Result() const { return result_; }
    // Why it failed, in the library's words (empty after a success, or when
    // the library does not say).
    const std::string& ErrorText() const { return errorText_; }

protected:
    // The derived class makes the burner (which loads the library).
    TBurnTask();
    void Execute() override;
    // The one library call of the thread.
    virtual int Run() = 0;
    // On the GUI thread, after Run.
    virtual void Done();
    std::unique_ptr<TQzBurner> burner_;
    int result_ = 0;
    std::string errorText_;
};

// The disc and image threads, with progress.
class TBurnProgressTask : public TBurnTask {
public:
    TBurnProgressEvent OnProgress;

protected:
    TBurnProgressTask();
    void Done() override;

private:
    void Progress(TQzBurner* sender, int code, void* total, void* done);
    int position_ = 0;
    int maximum_ = 0;
};

class TBurnDirToDisk : public TBurnProgressTask {
public:
    TBurnDirToDisk(std::string folder, std::string drive, std::string volumeLabel);
    ~TBurnDirToDisk() override { TerminateAndWait(); }

protected:
    int Run() override;

private:
    std::string folder_, drive_, label_;
};

class TBurnDirToImage : public TBurnProgressTask {
public:
    TBurnDirToImage(std::string folder, std::string imageFile, std::string volumeLabel);
    ~TBurnDirToImage() override { TerminateAndWait(); }
    // The file the image went into once it succeeded: the one asked for, or
    // a numbered name beside it where that was taken.
    const std::string& MadeFile() const { return made_; }

protected:
    int Run() override;

private:
    std::string folder_, image_, label_, made_;
};

class TBurnEraseDisc : public TBurnTask {
public:
    explicit TBurnEraseDisc(std::string drive);
    ~TBurnEraseDisc() override { TerminateAndWait(); }

protected:
    int Run() override;

private:
    std::string drive_;
};
