// The waiting strip shown while files load, the menu is made or a disc is
// checked: a borderless window with one line of text in the middle of the
// window it tells, which it tells once it has appeared (WM_PROCESS_SHOWN) so
// that the work starts behind it.
#pragma once
#include "Forms.h"
#include "WinTypes.h"

class TRKLabel;

constexpr UINT WM_PROCESS_SHOWN = 2808;

class TProcessForm : public vcl::TForm {
    Q_OBJECT
public:
    TProcessForm(HWND notify, const QString& text);
    QString Text() const { return text_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    HWND notify_;
    QString text_;
    TRKLabel* lblinfo_ = nullptr;
    bool told_ = false;
};
