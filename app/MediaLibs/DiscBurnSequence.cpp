#include "DiscBurnSequence.h"

#include "QZLog.h"
#include "QzBurnErrors.h"

#include <charconv>
#include <chrono>
#include <thread>

namespace {

// A disc that holds at most this much is no DVD.
constexpr int64_t kLeastDvdBytes = 1000000000;

// "0.00": two decimals with a point, whatever the locale.
std::string Megabytes(double mb)
{
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, mb, std::chars_format::fixed, 2).ptr;
    return std::string(buffer, end);
}

bool LoggedOk(int result)
{
    if (result == 0)
        return true;
    qzlog::Format("Burn error code : %d", result);
    return false;
}

// A failure's text and, on a line of its own, why the thread's library call
// failed when the library said.
std::string WithCause(const std::string& text, TObject* thread)
{
    auto* task = dynamic_cast<TBurnTask*>(thread);
    if (!task || task->ErrorText().empty())
        return text;
    qzlog::Format("Burn error: %s", task->ErrorText().c_str());
    return text + "\n" + task->ErrorText();
}

} // namespace

std::string FillPlaceholder(const std::string& text, const std::string& placeholder, const std::string& value)
{
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 2;
        } else if (!filled && text.compare(i, placeholder.size(), placeholder) == 0) {
            out += value;
            i += placeholder.size();
            filled = true;
        } else {
            out += text[i++];
        }
    }
    return out;
}

TDiscBurnSequence::TDiscBurnSequence(IDiscBurnHost& host, TDiscJob job)
    : host_(host), job_(std::move(job)),
      wait_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      copiesLeft_(job_.copies)
{
}

TQzBurner& TDiscBurnSequence::Burner()
{
    if (!burner_)
        burner_ = std::make_unique<TQzBurner>(TQzBurnProgress(), this);
    return *burner_;
}

void TDiscBurnSequence::Check(bool folderDone)
{
    if (running_)
        return;
    folderDone_ = folderDone;
    try {
        host_.ShowStep(TDiscStep::Checking);
        if (!CheckDisc())
            return Finish(TDiscResult::NotReady);
        if (!needErase_)
            return ContinueReady();
        if (!host_.Ask({TDiscButtons::YesNo, "INF_QueryToEraseDisc", host_.Text("INF_QueryToEraseDisc")}))
            return Finish(TDiscResult::EraseDeclined);
        StartErase();
    } catch (const std::exception& e) {
        Finish(TDiscResult::Error, 0, e.what());
    }
}

// The loop runs until the disc is ready or the user cancels; each problem
// opens the tray and asks for another disc.
bool TDiscBurnSequence::CheckDisc()
{
    needErase_ = false;
    for (;;) {
        host_.ProcessMessages();
        QzBurnDiscInformation info{};
        const int read = Burner().GetDiscInformation(job_.drive, info);
        if (read == disc::BurnNoDrive) {
            // Not the disc: the burner itself, told in the library's words.
            LoggedOk(read);
            std::string text = FillPlaceholder(host_.Text("INF_BurnerNotOpened"), "%s", job_.drive);
            if (const std::string why = Burner().LastErrorText(); !why.empty())
                text += "\n" + why;
            if (!AskAboutDisc("INF_BurnerNotOpened", text))
                return false;
            continue;
        }
        if (!LoggedOk(read)) {
            if (!AskAboutDisc("INF_NoDiscHint", host_.Text("INF_NoDiscHint")))
                return false;
            continue;
        }
        if (info.status == 2 && info.erasable == 0) {
            if (!AskAboutDisc("INF_DiscHasDataAndCanNotBeErase", host_.Text("INF_DiscHasDataAndCanNotBeErase")))
                return false;
            continue;
        }
        // A space query that fails says nothing of the disc: it is asked
        // about as a disc that cannot be read, never taken as an empty one.
        QzBurnDiscSpace space{};
        if (!LoggedOk(Burner().GetDiscSpace(job_.drive, space))) {
            if (!AskAboutDisc("INF_NoDiscHint", host_.Text("INF_NoDiscHint")))
                return false;
            continue;
        }
        if (space.availableBytes <= kLeastDvdBytes) {
            if (!AskAboutDisc("INF_DiscIsNotDVDHint", host_.Text("INF_DiscIsNotDVDHint")))
                return false;
            continue;
        }
        if (job_.bytesNeeded < space.availableBytes) {
            needErase_ = space.usedBytes > 0 && info.erasable != 0;
            return true;
        }
        if (!AskAboutDisc("INF_DiscSpaceNotEnough", SpaceText(job_.bytesNeeded, space.availableBytes)))
            return false;
    }
}

// After Retry the burner is given time for the new disc; the status line
// counts the seconds down, then says that the disc is read again.
bool TDiscBurnSequence::AskAboutDisc(const std::string& key, const std::string& text)
{
    Burner().Eject(job_.drive);
    if (!host_.Ask({TDiscButtons::RetryCancel, key, text}))
        return false;
    for (int left = RetryWaitMs / 1000; left > 0; --left) {
        host_.ShowStatus(FillPlaceholder(host_.Text("LBL_WaitForDisc"), "%d", std::to_string(left)));
        wait_(1000);
    }
    host_.ShowStatus(host_.Text("Info_CheckDisc"));
    return true;
}

std::string TDiscBurnSequence::SpaceText(int64_t needed, int64_t available)
{
    double neededMb = double(needed) / 1024 / 1024 + 0.01;
    double availableMb = double(available) / 1024 / 1024;
    return host_.Text("INF_DiscSpaceNotEnough") + "\r\r" + host_.Text("INF_DVDSpaceNeed") + std::string(15, ' ') +
           Megabytes(neededMb) + "MB" + "\r\r" + host_.Text("INF_DVDFreeSpace") + std::string(7, ' ') +
           Megabytes(availableMb) + "MB";
}

void TDiscBurnSequence::ContinueReady()
{
    if (folderDone_)
        StartBurn();
    else
        host_.DiscReady();
}

// The threads free themselves after OnDone; a thread that cannot be made
// (the library did not load) ends the sequence.
void TDiscBurnSequence::StartErase()
{
    try {
        host_.ShowStep(TDiscStep::Erasing);
        host_.ShowStatus(host_.Text("LBL_EraseDisc_Caption"));
        auto* task = new TBurnEraseDisc(job_.drive);
        task->OnDone = TBurnDoneEvent::Of<&TDiscBurnSequence::EraseDone>(this);
        running_ = true;
        task->Start();
    } catch (const std::exception& e) {
        Finish(TDiscResult::Error, 0, e.what());
    }
}

void TDiscBurnSequence::StartBurn()
{
    try {
        host_.ShowStep(TDiscStep::Burning);
        host_.ShowStatus(host_.Text("LBL_BurnDVD_Caption"));
        auto* task = new TBurnDirToDisk(job_.folder, job_.drive, job_.volumeLabel);
        task->OnDone = TBurnDoneEvent::Of<&TDiscBurnSequence::BurnDone>(this);
        task->OnProgress = TBurnProgressEvent::Of<&TDiscBurnSequence::BurnProgress>(this);
        running_ = true;
        task->Start();
    } catch (const std::exception& e) {
        Finish(TDiscResult::Error, 0, e.what());
    }
}

void TDiscBurnSequence::EraseDone(TObject* thread, int result)
{
    running_ = false;
    host_.ShowStep(TDiscStep::EraseEnded);
    if (!LoggedOk(result)) {
        host_.ShowError(WithCause(host_.Text("INF_DVDEraseFailed"), thread));
        return Finish(TDiscResult::EraseFailed, result);
    }
    needErase_ = false;
    host_.ShowStatus(host_.Text("INF_DVDEraseSuccess"));
    ContinueReady();
}

void TDiscBurnSequence::BurnProgress(TObject*, int position, int maximum)
{
    host_.ShowProgress(position, maximum);
}

void TDiscBurnSequence::BurnDone(TObject* thread, int result)
{
    running_ = false;
    if (!LoggedOk(result)) {
        host_.ShowError(WithCause(FillPlaceholder(host_.Text("INF_BurnDVDfaild"), "%s", job_.tempPath), thread));
        return Finish(TDiscResult::BurnFailed, result);
    }
    ++copiesBurnt_;
    --copiesLeft_;
    Burner().Eject(job_.drive);
    if (copiesLeft_ <= 0)
        return Finish(TDiscResult::Burnt);
    NextCopy();
}

void TDiscBurnSequence::NextCopy()
{
    host_.ShowStatus(host_.Text("INF_BurnDVDSuccess"));
    std::string text = FillPlaceholder(host_.Text("INF_Restart_Burn_DVD"), "%d", std::to_string(copiesLeft_));
    if (!host_.Ask({TDiscButtons::OkCancel, "INF_Restart_Burn_DVD", text})) {
        copiesLeft_ = 0;
        return Finish(TDiscResult::CopiesCancelled);
    }
    Check(true);
}

// A failed burn keeps the temporary folder: the DVD files can still be
// burnt by other means.
void TDiscBurnSequence::Finish(TDiscResult result, int code, const std::string& error)
{
    TDiscOutcome outcome;
    outcome.result = result;
    outcome.code = code;
    outcome.keepTempFolder = result == TDiscResult::BurnFailed;
    outcome.copiesBurnt = copiesBurnt_;
    outcome.error = error;
    host_.Finished(outcome);
}
