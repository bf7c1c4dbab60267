// How the buttons take their place in forms. The buttons, check boxes and
// radio buttons are the platform's buttons underneath (QAbstractButton), so
// that clicks, Space, Enter and Esc, accelerators and assistive tools behave
// as everywhere else; a form file, alignment, anchors, tab order and the
// system's messages need a control of the class library. So each published
// button class is a control that hosts its button: the button fills it and
// takes its focus, the control's caption and font become the button's, and
// the button's click is the control's click (OnClick, with the control as
// sender), the button's mouse is the control's first (its mouse events, an
// automatic drag), and so are its keys (OnKeyDown, OnKeyPress, OnKeyUp).
// Only a left press gives a windowed button the focus, and only once the
// control heard the press (Qt would give it before, and for any button).
#pragma once
#include "Controls.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <vector>

struct ButtonHostHooks {
    // Runs when the button is clicked (after the button's own click work).
    std::function<void()> click;
    // Runs after the caption went to the button (a check box sizes itself).
    std::function<void()> textChanged;
    // Reads the button's skin again (CM_SKINCHANGED reaches the control).
    std::function<void()> readSkin;
    // The click comes before the release's OnMouseUp, as the class library
    // clicks the control (the push button); else after it, as a control
    // clicks itself on its release.
    bool clickBeforeMouseUp = false;
    // Enter clicks the focused button (a push button): it is the window's
    // dialog key there, and the control hears only its release.
    bool enterClicks = false;
};

// A button's stop on the tab chain (on: Tab reaches it). A click never
// focuses it by itself: its host takes the focus on a left press.
void SetButtonTabStop(QAbstractButton* button, bool on);

// Makes button fill host and take its focus, and routes caption, font,
// tab stop, erasing, clicks and the mouse as above. The host clicks only
// through the button, and a quick second click is another click.
void HostButton(vcl::TControl* host, QAbstractButton* button, ButtonHostHooks hooks);

// The widget that stands among its siblings for a button: its host control
// when it has one, else the button itself.
QWidget* ButtonBox(QWidget* button);

// The buttons of type T that stand beside button under the same parent
// (hosted or not), button itself left out.
template <typename T>
std::vector<T*> SiblingButtons(T* button)
{
    std::vector<T*> out;
    QWidget* box = ButtonBox(button);
    QWidget* parent = box->parentWidget();
    if (!parent)
        return out;
    for (T* b : parent->findChildren<T*>())
        if (b != button && ButtonBox(b)->parentWidget() == parent)
            out.push_back(b);
    return out;
}

// A glyph picture from a form file's "Glyph.Data": the bytes of a picture
// file (PNG, BMP, ...); an empty or unreadable one gives no glyph.
QImage GlyphFromData(const QByteArray& bytes);
