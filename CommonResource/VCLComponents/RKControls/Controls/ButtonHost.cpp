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

} // namespace

void HostButton(TControl* host, QAbstractButton* button, ButtonHostHooks hooks)
{
    button->setParent(host);
    button->setGeometry(host->rect());
    button->show();
    new FillHost(host, button);
    // A windowed button takes the focus by a click, as its button does.
    if (dynamic_cast<TWinControl*>(host))
        host->setFocusPolicy(Qt::ClickFocus);
    host->setFocusProxy(button);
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
            button->setFocusPolicy(w->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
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
