#include "ButtonHost.h"

#include <QApplication>
#include <QMouseEvent>

using namespace vcl;

namespace {

// Keeps the button over the whole of its host, and hands it what the mouse
// does to the host itself (an event sent to the host widget: the button
// never leaves the host one of its own).
class FillHost : public QObject {
public:
    FillHost(QWidget* host, QWidget* button) : QObject(host), button_(button) { host->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
            button_->setGeometry(static_cast<QWidget*>(watched)->rect());
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(e);
            QMouseEvent onButton(e->type(), mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
                                 mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
            QApplication::sendEvent(button_, &onButton);
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget* button_;
};

void FollowFont(TControl* host, QAbstractButton* button)
{
    button->setFont(host->ParentFont() ? QFont() : host->Font().ToQFont());
}

bool IsRelease(const Message& m)
{
    return m.msg == WM_KEYUP || m.msg == WM_SYSKEYUP;
}

// The button's keys reach the control's key events: a press before the
// button takes it, a release after (Space clicks on its release, before
// OnKeyUp, as the class library's buttons click on it).
void ForwardKeys(TWinControl* host, QAbstractButton* button, bool enterClicks)
{
    auto* filter = new MessageFilter(button);
    filter->AddHook(HookStage::Before, [host, button, enterClicks](Message& m) {
        const bool enter = enterClicks && m.wParam == VK_RETURN && (m.msg == WM_KEYDOWN || m.msg == WM_CHAR) &&
                           KeyDataToShiftState(m.lParam) == 0;
        return !IsRelease(m) && !enter && button->hasFocus() && host->DoKeyMessage(m);
    });
    filter->AddHook(HookStage::After, [host](Message& m) {
        if (IsRelease(m))
            host->DoKeyMessage(m);
        return false;
    });
}

// A left press focuses the control after the control heard it (its
// MouseDown, OnMouseDown), unless the control ate it or began a drag.
void FocusOnLeftPress(TWinControl* host)
{
    for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK})
        host->SetHandler(msg, [host](Message& m) {
            host->Inherited(m);
            if (m.result == 0 && host->CanFocus() && !host->Focused())
                host->SetFocus();
        });
}

} // namespace

void SetButtonTabStop(QAbstractButton* button, bool on)
{
    // Off the tab chain the button keeps its place in it (Qt orders only
    // widgets that take the focus somehow).
    button->setFocusPolicy(on ? Qt::TabFocus : Qt::FocusPolicy(Qt::StrongFocus & ~(Qt::TabFocus | Qt::ClickFocus)));
}

void HostButton(TControl* host, QAbstractButton* button, ButtonHostHooks hooks)
{
    button->setParent(host);
    button->setGeometry(host->rect());
    button->show();
    new FillHost(host, button);
    host->setFocusProxy(button);
    if (auto* windowed = dynamic_cast<TWinControl*>(host)) {
        SetButtonTabStop(button, windowed->TabStop());
        ForwardKeys(windowed, button, hooks.enterClicks);
        FocusOnLeftPress(windowed);
    }
    host->SetControlStyle(host->ControlStyle() & ~(csClickEvents | csDoubleClicks));
    host->ForwardMouse(button, hooks.clickBeforeMouseUp);
    QObject::connect(button, &QAbstractButton::clicked, host, [click = hooks.click] {
        if (click)
            click();
    });
    // The button paints the whole control; what it leaves shows the parent.
    host->SetHandler(WM_ERASEBKGND, [](Message& m) { m.result = 1; });
    host->SetHandler(CM_TEXTCHANGED, [host, button, after = hooks.textChanged](Message& m) {
        button->setText(host->Caption());
        if (after)
            after();
        host->Inherited(m);
    });
    for (UINT msg : {CM_FONTCHANGED, CM_PARENTFONTCHANGED})
        host->SetHandler(msg, [host, button](Message& m) {
            host->Inherited(m);
            FollowFont(host, button);
        });
    host->SetHandler(CM_TABSTOPCHANGED, [host, button](Message& m) {
        if (auto* w = dynamic_cast<TWinControl*>(host); w && button->focusPolicy() != Qt::NoFocus)
            SetButtonTabStop(button, w->TabStop());
        host->Inherited(m);
    });
    host->SetHandler(CM_SKINCHANGED, [host, read = hooks.readSkin](Message& m) {
        host->Inherited(m);
        if (read)
            read();
    });
}

QWidget* ButtonBox(QWidget* button)
{
    QWidget* parent = button ? button->parentWidget() : nullptr;
    return parent && parent->focusProxy() == button && TControl::FromWidget(parent) ? parent : button;
}

QImage GlyphFromData(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}
