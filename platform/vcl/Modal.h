// The one modal loop of the layer: ShowModal, thumb and size-box drags,
// window animation and waiting forms all run in it. It runs the event loop
// until it is ended with a result, and ends with mrCancel when its owner
// goes or the application ends. Objects deleted later (deleteLater, a form's
// Release) inside it go when the message that asked for it is done.
#pragma once
#include "Messages.h"

#include <QPointer>

#include <functional>

class QEventLoop;
class QObject;
class QWidget;

namespace vcl {

class ModalLoop {
public:
    // owner: the loop ends with mrCancel when it is destroyed (null: no owner).
    explicit ModalLoop(QObject* owner = nullptr);
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Runs until End; check, when given, is asked after each round of events
    // and ends the loop with a non-zero answer.
    int Run(std::function<int()> check = {});
    // Ends the loop with result (the first End counts).
    void End(int result);
    bool Running() const { return running_; }
    // Ends every running loop with mrCancel (the application ends).
    static void CancelAll();
    static int Depth();

private:
    QPointer<QObject> owner_;
    bool watchOwner_ = false;
    QEventLoop* loop_ = nullptr;
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
};

// A drag by the mouse (a thumb, a size box) in the modal loop: the mouse is
// captured by capture, every move calls onMove with the cursor's screen
// point, and the loop ends with mrOk when the left button is released. With
// escapeEnds, Escape ends it with mrCancel; other keys are dropped meanwhile.
// It ends with mrCancel when capture goes or the application ends.
int TrackMouseDrag(QWidget* capture, const std::function<void(POINT screen)>& onMove, bool escapeEnds = false);

// AnimateWindow flags.
constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
constexpr DWORD AW_VER_POSITIVE = 0x00000004;
constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
constexpr DWORD AW_CENTER = 0x00000010;
constexpr DWORD AW_HIDE = 0x00010000;
constexpr DWORD AW_ACTIVATE = 0x00020000;
constexpr DWORD AW_SLIDE = 0x00040000;
constexpr DWORD AW_BLEND = 0x00080000;

// Shows or hides a top-level window over time ms: a fade (AW_BLEND, through
// the window's opacity; direction flags make no difference to it) or a
// reveal from an edge or the centre (through its shape). Blocks in a modal
// loop for the duration. FALSE when the window already is as asked.
BOOL AnimateWindow(QWidget* window, DWORD timeMs, DWORD flags);

} // namespace vcl
