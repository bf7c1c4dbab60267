#include "BurnTasks.h"

#include <cmath>

int BurnProgressPosition(int64_t total, int64_t done)
{
    if (total <= 0)
        return -1;
    return int(std::llround(double(done) * 10000.0 / double(total)));
}

TBurnTask::TBurnTask() : TRKThread(true)
{
    FreeOnTerminate = true;
}

TBurnProgressTask::TBurnProgressTask()
{
    burner_ = std::make_unique<TQzBurner>(TQzBurnProgress::Of<&TBurnProgressTask::Progress>(this), this);
}

// A library call that raises still ends in OnDone, as a failure. The
// library's words of a failure are taken on this thread, which made it.
void TBurnTask::Execute()
{
    try {
        result_ = Run();
        if (result_ != 0)
            errorText_ = burner_->LastErrorText();
    } catch (const std::exception& e) {
        result_ = 1;
        errorText_ = e.what();
    } catch (...) {
        result_ = 1;
    }
    Synchronize([this] { Done(); });
}

void TBurnTask::Done()
{
    OnDone(this, result_);
}

// Reports of code 12 carry the addresses of the total and of the amount done;
// a report without a total moves nothing.
void TBurnProgressTask::Progress(TQzBurner*, int code, void* total, void* done)
{
    if (code != QZBURN_PROGRESS || !total || !done)
        return;
    int position = BurnProgressPosition(*static_cast<int64_t*>(total), *static_cast<int64_t*>(done));
    if (position < 0)
        return;
    position_ = position;
    maximum_ = 10000;
    Synchronize([this] { OnProgress(this, position_, maximum_); });
}

void TBurnProgressTask::Done()
{
    if (position_ < maximum_) {
        position_ = maximum_;
        OnProgress(this, position_, maximum_);
    }
    TBurnTask::Done();
}

TBurnDirToDisk::TBurnDirToDisk(std::string folder, std::string drive, std::string volumeLabel)
    : folder_(std::move(folder)), drive_(std::move(drive)), label_(std::move(volumeLabel))
{
}

int TBurnDirToDisk::Run()
{
    return burner_->BurnFolderToDisc(folder_, drive_, label_);
}

TBurnDirToImage::TBurnDirToImage(std::string folder, std::string imageFile, std::string volumeLabel)
    : folder_(std::move(folder)), image_(std::move(imageFile)), label_(std::move(volumeLabel))
{
}

int TBurnDirToImage::Run()
{
    const int result = burner_->BurnFolderToImage(folder_, image_, label_);
    if (result == 0)
        made_ = burner_->LastImageFile();
    return result;
}

TBurnEraseDisc::TBurnEraseDisc(std::string drive) : drive_(std::move(drive))
{
    burner_ = std::make_unique<TQzBurner>(TQzBurnProgress(), this);
}

int TBurnEraseDisc::Run()
{
    return burner_->Erase(drive_);
}
