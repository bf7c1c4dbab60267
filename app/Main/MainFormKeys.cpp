// The main window's keyboard: every control a mouse can use is on the tab
// chain (the skinned picture buttons and the players' sliders as well, the
// titleset timeline right after the titleset tree), and the window's own
// keys: Esc, F1, and Enter, which presses a focused button and works the
// lists as a double click does, but never reaches a text field.
#include "MainForm.h"

#include "GuiWindows.h"
#include "PhotoView.h"
#include "QZ_Timeline.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKSkinButton.h"
#include "RKTrackBar.h"
#include "RKTreeView.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Where a typed Enter would be text, or a choice: it does nothing there.
bool TakesText(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

bool Within(const QWidget* w, const QWidget* control)
{
    return control && (w == control || control->isAncestorOf(w));
}

bool MovesTheCurrentItem(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Enter acts on the item the focus shows: the list's current item is chosen
// first when it is not (a list reached by Tab has its first item current).
void ChooseCurrentItem(QAbstractItemView* view)
{
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && view->selectionModel() && !view->selectionModel()->isSelected(current))
        view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

void TMainForm::MakeKeyboardReachable()
{
    for (TRKSkinButton* b : findChildren<TRKSkinButton*>())
        b->SetTabStop(true);
    for (TRKVideoTrackBar* t : findChildren<TRKVideoTrackBar*>())
        t->SetTabStop(true);
    // The fields changed only by their buttons (the DVD folder, the image
    // file, the text colour): while the keyboard is on one, the line under
    // it says how to change it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const std::pair<const char*, const char*> fields[] = {
            {"beDVDOutDir", "lblDVDOutDirKeys"}, {"edtISOFileName", "lblISOFileKeys"}, {"ceFontColor", "lblFontColorKeys"}};
        for (const auto& [field, keys] : fields)
            if (auto* label = Control<TRKLabel>(keys))
                label->SetVisible(now && Within(now, Control<QWidget>(field)));
    });
}

void TMainForm::PlaceTimelineInTabChain(TimelineWindow* timeline)
{
    // Qt puts a window made later at the end of the chain.
    if (QWidget* w = gui::WidgetOf(GetTimelineHwnd(timeline)))
        QWidget::setTabOrder(tvStoryBoard->Tree(), w);
}

// A library's window made after the form (the menu's designer and preview)
// takes its place in reading order: just before the control under it.
void TMainForm::PlaceInTabChainBefore(HWND window, const char* next)
{
    QWidget* w = gui::WidgetOf(window);
    auto* after = Control<QWidget>(next);
    if (!w || !after || w == after)
        return;
    QWidget* before = after->previousInFocusChain();
    if (before && before != w)
        QWidget::setTabOrder(before, w);
}

// Esc leaves the full-screen preview and goes back from a title of the menu
// preview to the menu, F1 opens the user guide. Only keys for this window count: a dialog's Enter still
// presses its default button.
bool TMainForm::HandleKey(QObject* watched, QKeyEvent* key)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        if (fullScreen_)
            SetPreviewFullScreen(false);
        // From a title of the menu preview, Esc goes back to the menu as Back does.
        if (MenuBackAvailable()) {
            btnBackClick();
            return true;
        }
        return false;
    case Qt::Key_F1:
        btnHelpClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return EnterKey(widget);
    default:
        return ListKey(widget, key);
    }
}

// Enter in a text field or a combo box does nothing; on a list it does what
// a double click does; buttons, the tree and the timelines take it as their
// own key.
bool TMainForm::EnterKey(QWidget* focus)
{
    // Enter ends the edit of a menu text chosen in the menu area: back there.
    if (auto* content = Control<QWidget>("edtSlideText"); Within(focus, content) && MenuTextEdited()) {
        FocusMenuArea();
        return true;
    }
    if (TakesText(focus))
        return true;
    if (pvReelpress && Within(focus, pvReelpress->ItemView())) {
        ChooseCurrentItem(pvReelpress->ItemView());
        pvReelpressDblClick();
        return true;
    }
    if (PVEffect && Within(focus, PVEffect->ItemView())) {
        ChooseCurrentItem(PVEffect->ItemView());
        PVEffectDblClick();
        return true;
    }
    if (auto* menuList = Control<TRKPhotoView>("pvMenu"); menuList && Within(focus, menuList->ItemView())) {
        ChooseCurrentItem(menuList->ItemView());
        pvMenuDblClick();
        return true;
    }
    return false;
}

// The titleset tree: the arrows choose a titleset as a click does, Insert
// adds one, Delete removes the chosen one. A key that moves the transition
// list's current item previews the transition as a click does. (The menu
// key and Shift+F10 ask the focused list for its menu as every control is
// asked: the lists answer at their current item.)
bool TMainForm::ListKey(QWidget* focus, QKeyEvent* key)
{
    QTreeWidget* tree = tvStoryBoard ? tvStoryBoard->Tree() : nullptr;
    if (Within(focus, tree)) {
        switch (key->key()) {
        case Qt::Key_Insert:
            acAddSlideExecute();
            return true;
        case Qt::Key_Delete:
            acDelSlideExecute();
            return true;
        default:
            if (MovesTheCurrentItem(key->key()))
                QMetaObject::invokeMethod(this, [this] { tvStoryBoardClick(); }, Qt::QueuedConnection);
            return false;
        }
    }
    if (PVEffect && Within(focus, PVEffect->ItemView()) && MovesTheCurrentItem(key->key()))
        QMetaObject::invokeMethod(this, [this] {
            PVEffectClick();
            UpdateTransitionButtons();
        }, Qt::QueuedConnection);
    return false;
}
