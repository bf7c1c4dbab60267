// A shown dark window for the text controls, with the Default skin and the
// DejaVu fonts, and a plain line edit to move the focus to.
#pragma once
#include "ControlsTestSupport.h"
#include "Controls.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

class EditsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctltest::UseDefaultSkin();
        form.SetColor(vcl::TColor(0x00362F2B));
        form.setFont(QFont("DejaVu Sans", 9));
        other = new QLineEdit(&form);
        other->setGeometry(300, 150, 80, 20);
    }
    // Shows the window with the focus in `focus`.
    void Show(QWidget* focus = nullptr)
    {
        ctltest::ShowActive(form, 400, 200);
        if (focus) {
            focus->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }));
        }
    }
    void FocusOther()
    {
        other->setFocus();
        QApplication::processEvents();
    }

    vcl::TPanelControl form{nullptr};
    QLineEdit* other = nullptr;
};
