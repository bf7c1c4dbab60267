// Check boxes and radio buttons under real input: clicks, Space, the
// accelerator, exclusion among direct siblings, sizing and Unicode captions.
#include "ControlsTestSupport.h"
#include "RKCheckBox.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <map>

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
    // Only the checked one is a stop of Tab; a click focuses neither by
    // itself (the control around takes the focus on a left press).
    EXPECT_EQ(r[1]->focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(r[0]->focusPolicy() & (Qt::TabFocus | Qt::ClickFocus));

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

// The arrows work a group as one tab stop: they move to the next or
// previous radio button of the same group in tab order, round the end,
// past disabled ones and other groups, and check the one they reach with a
// click; with Ctrl they leave the group alone.
TEST_F(CheckBoxTest, ArrowsMoveAndCheckWithinTheGroup)
{
    QWidget* panel = new QWidget(&window);
    panel->setGeometry(0, 60, 300, 140);
    auto make = [&](int group, int x) {
        auto* r = new TRKCustomRadioButton(panel);
        r->move(x, 5);
        r->SetGroupIndex(group);
        r->SetCaption("Option");
        return r;
    };
    // Tab order, not the order on the screen: a, b, other group, c (disabled), d.
    TRKCustomRadioButton* a = make(0, 10);
    TRKCustomRadioButton* d = make(0, 40);
    TRKCustomRadioButton* b = make(0, 70);
    TRKCustomRadioButton* other = make(1, 100);
    TRKCustomRadioButton* c = make(0, 130);
    QWidget::setTabOrder(a, b);
    QWidget::setTabOrder(b, other);
    QWidget::setTabOrder(other, c);
    QWidget::setTabOrder(c, d);
    c->setEnabled(false);
    other->setChecked(true);
    panel->show();
    const std::map<QString, TRKCustomRadioButton*> byName = {{"a", a}, {"b", b}, {"d", d}};
    std::map<QAbstractButton*, int> clicks;
    for (auto* r : {a, b, c, d, other})
        QObject::connect(r, &QAbstractButton::clicked, [&clicks, r] { ++clicks[r]; });

    const struct {
        std::vector<Qt::Key> keys;
        Qt::KeyboardModifiers mods;
        const char* reached;
        int clicks;
    } cases[] = {
        {{Qt::Key_Down}, {}, "b", 1},
        {{Qt::Key_Right}, {}, "b", 1},
        {{Qt::Key_Down, Qt::Key_Down}, {}, "d", 2},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, {}, "a", 3},
        {{Qt::Key_Up}, {}, "d", 1},
        {{Qt::Key_Left, Qt::Key_Left}, {}, "b", 2},
        {{Qt::Key_Down}, Qt::ControlModifier, "a", 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.reached << " after " << t.keys.size() << " keys");
        a->setChecked(true);
        a->setFocus();
        clicks.clear();
        for (Qt::Key k : t.keys)
            QTest::keyClick(QApplication::focusWidget(), k, t.mods);
        TRKCustomRadioButton* reached = byName.at(t.reached);
        EXPECT_TRUE(reached->hasFocus());
        for (auto* r : {a, b, d})
            EXPECT_EQ(r->isChecked(), r == reached);
        EXPECT_TRUE(other->isChecked()) << "another group is left alone";
        int total = 0;
        for (auto [r, n] : clicks)
            total += n;
        EXPECT_EQ(total, t.clicks);
        EXPECT_EQ(clicks[c], 0);
    }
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
