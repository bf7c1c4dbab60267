// The application object: its hidden window, a receiver on the GUI thread
// whose hook list sees every message posted or sent to it (the skin
// animator's tick arrives here), and the top-level forms it knows of.
#pragma once
#include "Messages.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace vcl {

// A hook answers true when it handled the message (later hooks and the
// default handling are skipped); it may set m.result.
using ApplicationHook = std::function<bool(Message& m)>;

class TApplication {
public:
    // The one application object; its window is made on first use, on the
    // GUI thread.
    static TApplication& Instance();

    HWND Handle();
    // The newest hook is asked first. Returns an id for UnhookMainWindow.
    int HookMainWindow(ApplicationHook hook);
    void UnhookMainWindow(int id);
    int HookCount() const { return int(hooks_.size()); }

    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    // The main form (the first form created unless set).
    QWidget* MainForm() const;
    void SetMainForm(QWidget* form);
    // Runs pending events (the GUI thread only).
    void ProcessMessages();
    bool Terminated() const { return terminated_; }
    void Terminate();
    // Window styles of the hidden window (WS_EX_APPWINDOW unless task
    // buttons are per form).
    DWORD ExStyle() const { return exStyle_; }
    void SetExStyle(DWORD s) { exStyle_ = s; }

private:
    TApplication() = default;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

    struct Hook {
        int id;
        ApplicationHook hook;
    };
    HWND handle_ = nullptr;
    std::vector<Hook> hooks_;
    int nextHook_ = 1;
    QString title_;
    QWidget* mainForm_ = nullptr;
    bool terminated_ = false;
    DWORD exStyle_ = 0x00040000;  // WS_EX_APPWINDOW
};

inline TApplication& Application() { return TApplication::Instance(); }

} // namespace vcl
