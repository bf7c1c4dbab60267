// Check boxes and radio buttons under real input: clicks, Space, the
// accelerator, exclusion among direct siblings, sizing and Unicode captions.
#include "ControlsTestSupport.h"
#include "RKCheckBox.h"

#include <QAccessible>
#include <QTest>

namespace {

class CheckBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctltest::UseDefaultSkin();
        box = new TRKCustomCheckBox(&window);
        box->move(10, 10);
        box->SetCaption("&Deinterlace");
        QObject::connect(box, &QAbstractButton::clicked, [this] { ++boxClicks; });
        ctltest::ShowActive(window, 300, 200);
    }

    QWidget window;
    TRKCustomCheckBox* box = nullptr;
    int boxClicks = 0;
};

TEST_F(CheckBoxTest, ClickToggleOnceAndCodeFiresNothing)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(boxClicks, 1);
    EXPECT_TRUE(box->hasFocus());
    box->setChecked(false);
    EXPECT_EQ(boxClicks, 1);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(boxClicks, 2);
    // Released outside: nothing.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(boxClicks, 2);
}

TEST_F(CheckBoxTest, AcceleratorTogglesWithoutAClick)
{
    auto* other = new TRKCustomCheckBox(&window);
    other->move(10, 40);
    other->show();
    other->setFocus();
    QTest::keyClick(other, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->hasFocus());
    QTest::qWait(150);
    EXPECT_EQ(boxClicks, 0);
}

TEST_F(CheckBoxTest, SizesToGlyphAndCaption)
{
    TRKCustomCheckBox fresh;
    EXPECT_EQ(fresh.size(), QSize(121, 17));
    const QSize glyph = box->Look().GlyphSize();
    const QSize text = box->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, "&Deinterlace").size();
    EXPECT_EQ(box->width(), glyph.width() + 4 + text.width() + 1);
    EXPECT_EQ(box->height(), std::max(glyph.height(), text.height() + 2));

    // A caption beyond any 8-bit code page measures and keeps its text.
    const QString unicode = u"字幕 – Untertitel ✓"_qs;
    box->SetCaption(unicode);
    EXPECT_EQ(box->text(), unicode);
    EXPECT_EQ(box->width(),
              glyph.width() + 4 + box->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, unicode).width() + 1);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), unicode);
}

TEST_F(CheckBoxTest, RadioButtonsExcludeDirectSiblingsOfTheirGroupOnly)
{
    QWidget* panel = new QWidget(&window);
    panel->setGeometry(0, 60, 300, 140);
    TRKCustomRadioButton* r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = new TRKCustomRadioButton(panel);
        r[i]->move(10, 5 + i * 20);
        r[i]->SetCaption(QString("Option %1").arg(i));
    }
    r[3]->SetGroupIndex(1);
    QWidget* inner = new QWidget(panel);  // a radio one level down is not a sibling
    auto* nested = new TRKCustomRadioButton(inner);
    panel->show();
    inner->show();

    nested->setChecked(true);
    r[3]->setChecked(true);
    r[0]->setChecked(true);
    r[1]->setChecked(true);
    EXPECT_FALSE(r[0]->isChecked());
    EXPECT_TRUE(r[1]->isChecked());
    EXPECT_TRUE(r[3]->isChecked());
    EXPECT_TRUE(nested->isChecked());
    EXPECT_EQ(r[1]->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(r[0]->focusPolicy(), Qt::ClickFocus);

    int clicks = 0;
    QObject::connect(r[1], &QAbstractButton::clicked, [&] { ++clicks; });
    QObject::connect(r[2], &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(r[1], Qt::LeftButton, {}, QPoint(5, 5));  // already checked: no click
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(r[1]->isChecked());
    QTest::mouseClick(r[2], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(r[2]->isChecked());
    EXPECT_FALSE(r[1]->isChecked());
    QTest::keyClick(r[2], Qt::Key_Space);  // checked: Space is no click either
    EXPECT_EQ(clicks, 1);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(r[2]);
    EXPECT_EQ(a->role(), QAccessible::RadioButton);
    EXPECT_EQ(a->text(QAccessible::Name), "Option 2");
    EXPECT_TRUE(a->state().checked);
}

TEST_F(CheckBoxTest, RadioAcceleratorOnlyFocuses)
{
    auto* radio = new TRKCustomRadioButton(&window);
    radio->move(10, 40);
    radio->SetCaption("&Widescreen");
    radio->show();
    int clicks = 0;
    QObject::connect(radio, &QAbstractButton::clicked, [&] { ++clicks; });
    box->setFocus();
    QTest::keyClick(box, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(radio->hasFocus());
    EXPECT_FALSE(radio->isChecked());
    QTest::qWait(150);
    EXPECT_EQ(clicks, 0);
}

} // namespace
