// Typing into a control as the user does: its text field takes the focus,
// Ctrl+A selects what it holds and the keys typed replace it. Header only,
// for the test programs that link Qt's test library.
#pragma once
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline void typeInto(QWidget* control, const QString& text)
{
    QWidget* field = control->focusProxy() ? control->focusProxy() : control;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QApplication::processEvents();
}

// An item's editor in place, once it shows: the text typed replaces what it
// holds and Enter ends the edit. False when no editor showed.
inline bool editInPlace(const std::function<QLineEdit*()>& editor, const QString& text)
{
    if (!pumpUntil([&] { return editor() && editor()->isVisible(); }))
        return false;
    editor()->selectAll();
    QTest::keyClicks(editor(), text);
    QTest::keyClick(editor(), Qt::Key_Return);
    return true;
}

} // namespace testsupport
