// Typing into a control as the user does: its text field takes the focus,
// Ctrl+A selects what it holds and the keys typed replace it. Header only,
// for the test programs that link Qt's test library.
#pragma once
#include <QApplication>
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

} // namespace testsupport
