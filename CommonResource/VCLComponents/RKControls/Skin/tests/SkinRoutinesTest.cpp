// The window routines the skinned forms and controls share: coordinates
// across a form's frame, popup parents, keyboard cues, design frames and the
// printing of child controls.
#include "SkinRoutines.h"

#include "Application.h"
#include "Controls.h"
#include "Forms.h"
#include "RKCustomCombo.h"
#include "WinMessages.h"

#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace vcl;

namespace {

// A panel whose design state can be set.
class TDesignPanel : public TPanelControl {
public:
    using TPanelControl::TPanelControl;
    void Design(bool on) { SetState(csDesigning, on); }
};

QImage Blank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(SkinRoutines, ClientRectanglesAndPointsCrossTheFormsFrame)
{
    TForm form;
    form.SetBounds(100, 80, 300, 200);
    form.show();
    const POINT offset = form.ClientOffset();
    ASSERT_TRUE(offset.x > 0 || offset.y > 0) << "a form has a frame";
    QRect r(10, 20, 30, 40);
    EXPECT_TRUE(ClientToWindowRect(&form, r));
    EXPECT_EQ(r, QRect(10 + offset.x, 20 + offset.y, 30, 40)) << "moved, same size";

    QWidget plain;
    QRect same(1, 2, 3, 4);
    EXPECT_TRUE(ClientToWindowRect(&plain, same));
    EXPECT_EQ(same, QRect(1, 2, 3, 4));
    QRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(ClientToWindowRect(nullptr, untouched));

    QPoint p = form.mapToGlobal(QPoint(7, 9));
    ScreenToWindowPoint(&form, p);
    EXPECT_EQ(p, QPoint(7, 9));
    WindowToScreenPoint(&form, p);
    EXPECT_EQ(p, form.mapToGlobal(QPoint(7, 9)));
}

TEST(SkinRoutines, TheNonToolParentSkipsToolWindows)
{
    TPanelControl outer(nullptr), tool(nullptr), inner(nullptr);
    tool.SetParent(&outer);
    tool.SetExStyle(WS_EX_TOOLWINDOW);
    inner.SetParent(&tool);
    EXPECT_EQ(FindNonToolParent(&inner), &outer);
    EXPECT_EQ(FindNonToolParent(&tool), &outer);
    EXPECT_EQ(FindNonToolParent(nullptr), Application().MainForm());
}

TEST(SkinRoutines, KeyboardCuesAreAskedOfTheControl)
{
    TPanelControl panel(nullptr);
    panel.SetHandler(WM_QUERYUISTATE, [](Message& m) { m.result = UISF_HIDEFOCUS; });
    EXPECT_EQ(QueryUIState(&panel), int(UISF_HIDEFOCUS));
    QWidget plain;
    EXPECT_EQ(QueryUIState(&plain), 0);
}

TEST(SkinRoutines, TheDesignFrameShowsOnlyAtDesignTime)
{
    TDesignPanel panel(nullptr);
    panel.resize(20, 10);
    for (bool designing : {false, true}) {
        panel.Design(designing);
        QImage image = Blank(20, 10);
        QPainter painter(&image);
        DrawDesignFrame(&panel, painter);
        painter.end();
        EXPECT_EQ(image.pixel(0, 0) == qRgb(0, 0, 0), designing);
        EXPECT_EQ(image.pixel(10, 5), qRgb(255, 255, 255)) << "a clear brush";
    }
}

TEST(SkinRoutines, AWindowBorderWithoutColoursDrawsNothing)
{
    QWidget window;
    window.resize(12, 8);
    QImage image = Blank(12, 8);
    QPainter painter(&image);
    DrawWindowBorder(&window, painter, clNone, clNone, true);
    EXPECT_EQ(image, Blank(12, 8));
    DrawWindowBorder(&window, painter, clNone, TColor(0x0000FF), false);
    painter.end();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0)) << "the outer frame on the whole window";
    EXPECT_EQ(image.pixel(11, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 4), qRgb(255, 255, 255));
}

TEST(SkinRoutines, ChildControlsPrintAtTheirPlacesHiddenOnesOnlyWhenAsked)
{
    QWidget form;
    form.resize(40, 20);
    QWidget shown(&form), hidden(&form);
    for (auto [child, colour, x] : {std::tuple{&shown, Qt::red, 0}, std::tuple{&hidden, Qt::blue, 20}}) {
        child->setGeometry(x, 0, 20, 20);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, colour);
        child->setPalette(palette);
    }
    hidden.hide();
    for (unsigned flags : {0u, unsigned(PRF_CHECKVISIBLE)}) {
        QImage image = Blank(40, 20);
        QPainter painter(&image);
        PrintChildControls(&form, painter, flags);
        painter.end();
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(25, 5), flags ? qRgb(255, 255, 255) : qRgb(0, 0, 255)) << flags;
    }
}

TEST(SkinRoutines, AnIconsSizeIsItsLargestPicture)
{
    EXPECT_EQ(GetIconSize(QIcon()), QSize(0, 0));
    QIcon icon;
    QPixmap small(16, 16), large(32, 24);
    small.fill(Qt::red);
    large.fill(Qt::blue);
    icon.addPixmap(small);
    icon.addPixmap(large);
    EXPECT_EQ(GetIconSize(icon), QSize(32, 24));
}

TEST(SkinRoutines, EnablingChildrenGivesEditsAndCombosTheirColours)
{
    TPanelControl parent(nullptr), plain(nullptr), edit(nullptr), kept(nullptr);
    TRKCustomCombo combo(nullptr);
    parent.SetColor(TColor(0x123456));
    for (TControl* c : std::initializer_list<TControl*>{&plain, &edit, &kept, &combo})
        c->SetParent(&parent);
    new QLineEdit(&edit);
    new QLineEdit(&kept);
    plain.SetColor(TColor(0x00FF00));
    kept.SetColor(TColor(0x0000FF));

    EnableChildControls(&parent, false, {&kept});
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_EQ(combo.Color(), TColor(0x123456)) << "the parent's colour while disabled";
    EXPECT_EQ(edit.Color(), TColor(0x123456));
    EXPECT_EQ(plain.Color(), TColor(0x00FF00)) << "other controls keep theirs";
    EXPECT_TRUE(kept.isEnabled()) << "an exception is left alone";
    EXPECT_EQ(kept.Color(), TColor(0x0000FF));

    EnableChildControls(&parent, true, {});
    EXPECT_TRUE(combo.isEnabled());
    EXPECT_EQ(combo.Color(), clWindow);
    EXPECT_EQ(edit.Color(), clWindow);
    EXPECT_EQ(kept.Color(), clWindow);
}
