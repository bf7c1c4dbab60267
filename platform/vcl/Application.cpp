#include "Application.h"

#include "Modal.h"
#include "WinMessages.h"

#include <QCoreApplication>
#include <QWidget>

namespace vcl {

TApplication& TApplication::Instance()
{
    static TApplication* app = new TApplication;  // lives as long as the process
    return *app;
}

HWND TApplication::Handle()
{
    if (!handle_ || !IsWindow(handle_))
        handle_ = CreateMessageWindow(
            [this](HWND, UINT m, WPARAM w, LPARAM l) { return WndProc(m, w, l); });
    return handle_;
}

LRESULT TApplication::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    Message m{msg, wParam, lParam, 0};
    // The newest hook first; a hook may add or remove hooks meanwhile.
    const auto hooks = hooks_;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            if (it->hook(m))
                return m.result;
        } catch (...) {
            // No exception leaves a message handler.
        }
    }
    return m.result;
}

int TApplication::HookMainWindow(ApplicationHook hook)
{
    const int id = nextHook_++;
    hooks_.push_back(Hook{id, std::move(hook)});
    return id;
}

void TApplication::UnhookMainWindow(int id)
{
    for (auto it = hooks_.begin(); it != hooks_.end(); ++it)
        if (it->id == id) {
            hooks_.erase(it);
            return;
        }
}

QWidget* TApplication::MainForm() const
{
    return mainForm_;
}

void TApplication::SetMainForm(QWidget* form)
{
    mainForm_ = form;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TApplication::Terminate()
{
    terminated_ = true;
    ModalLoop::CancelAll();  // every modal loop ends with mrCancel
    QCoreApplication::quit();
}

} // namespace vcl
