// What the converting window does with the disc in the burner: the disc
// check with its retry loop, erasing a rewritable disc with the user's
// consent, burning the DVD folder through the burn threads, and the copies.
// The window drives it on the GUI thread and shows what it reports through
// IDiscBurnHost; texts are asked for by their language keys.
#pragma once
#include "BurnTasks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum class TDiscButtons {
    RetryCancel, // information icon
    YesNo,       // question icon
    OkCancel,    // information icon
};

// A question to the user: key names it (the space question is named by
// "INF_DiscSpaceNotEnough"), text is what the box shows.
struct TDiscQuestion {
    TDiscButtons buttons = TDiscButtons::RetryCancel;
    std::string key;
    std::string text;
};

enum class TDiscStep {
    Checking,   // buttons and the preview box disabled during the check
    Erasing,    // erase picture, the bar at 0, the erase timer running
    EraseEnded, // the erase timer stopped
    Burning,    // burn picture, the bar at 0
};

enum class TDiscResult {
    Burnt,           // every copy burnt
    CopiesCancelled, // the user stopped after at least one copy
    NotReady,        // the disc check was cancelled
    EraseDeclined,   // the user would not have the disc erased
    EraseFailed,     // the error box has been shown
    BurnFailed,      // the error box has been shown; the temporary folder is kept
    Error,           // an exception, e.g. the burning library did not load
};

struct TDiscOutcome {
    TDiscResult result = TDiscResult::NotReady;
    int code = 0;                // the library's result of a failed erase or burn
    bool keepTempFolder = false; // set with BurnFailed: the DVD files stay for burning by other means
    int copiesBurnt = 0;
    std::string error;           // with Error: its message
};

class IDiscBurnHost {
public:
    virtual ~IDiscBurnHost() = default;
    // The text of a language key in the current language (UTF-8).
    virtual std::string Text(const std::string& key) = 0;
    // Handles the window's pending messages; called before each disc check.
    virtual void ProcessMessages() {}
    // Shows a message box; true for Retry, Yes or OK.
    virtual bool Ask(const TDiscQuestion& question) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowStep(TDiscStep step) = 0;
    // Burn progress, passed through from the burn thread (0 to maximum 10000).
    virtual void ShowProgress(int position, int maximum) = 0;
    // The disc is ready before the DVD folder exists: the window encodes the
    // titles and, once the folder is made, calls Check(true) again.
    virtual void DiscReady() = 0;
    // The sequence has ended; nothing runs any more.
    virtual void Finished(const TDiscOutcome& outcome) = 0;
};

struct TDiscJob {
    std::string drive;       // the burner's address
    std::string folder;      // the DVD folder (holding VIDEO_TS)
    std::string volumeLabel;
    std::string tempPath;    // the temporary folder, named in the failed-burn text
    int64_t bytesNeeded = 0;
    int copies = 1;
};

class TDiscBurnSequence : public TObject {
public:
    // The owner keeps the sequence until Finished (a burn or erase thread
    // reports back to it).
    TDiscBurnSequence(IDiscBurnHost& host, TDiscJob job);

    // The pause after Retry before the disc is read again (30000 ms); tests
    // put in one that does not sleep.
    using TWait = std::function<void(int milliseconds)>;
    void SetRetryWait(TWait wait) { wait_ = std::move(wait); }
    static constexpr int RetryWaitMs = 30000;

    // Checks the disc in the burner, has it erased when it holds data and
    // the user agrees, then burns the folder when folderDone, else reports
    // DiscReady. Ignored while an erase or burn runs.
    void Check(bool folderDone);

    int CopiesLeft() const { return copiesLeft_; }
    bool NeedErase() const { return needErase_; }
    bool Running() const { return running_; }

    // The space question's text, with the sizes in MB.
    std::string SpaceText(int64_t needed, int64_t available);

private:
    bool CheckDisc();
    bool AskAboutDisc(const std::string& key, const std::string& text);
    void ContinueReady();
    void StartErase();
    void StartBurn();
    void EraseDone(TObject* thread, int result);
    void BurnDone(TObject* thread, int result);
    void BurnProgress(TObject* thread, int position, int maximum);
    void NextCopy();
    void Finish(TDiscResult result, int code = 0, const std::string& error = {});
    TQzBurner& Burner();

    IDiscBurnHost& host_;
    TDiscJob job_;
    TWait wait_;
    std::unique_ptr<TQzBurner> burner_;
    int copiesLeft_;
    int copiesBurnt_ = 0;
    bool folderDone_ = false;
    bool needErase_ = false;
    bool running_ = false;
};

// A language text with its first placeholder (e.g. "%s", "%d") replaced by
// value; texts come from files, so they are never used as a printf format.
std::string FillPlaceholder(const std::string& text, const std::string& placeholder, const std::string& value);
