#include "GuiTestSupport.h"
#include "PageGlass.h"

#include "ChapterRoll.h"
#include "GuiWindows.h"
#include "PageComposer.h"
#include "PageHost.h"
#include "QZ_DVDMenuData.h"
#include "TestSupport.h"
#include "WinMessages.h"
#include "WinText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Message = std::pair<int, int>;

// A packed 32-bit picture of one colour.
std::vector<uint8_t> Solid(int width, int height, QRgb colour)
{
    std::vector<uint8_t> block(40 + size_t(width) * height * 4);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biSizeImage = DWORD(width * height * 4);
    std::memcpy(block.data(), &header, 40);
    auto* pixels = reinterpret_cast<uint32_t*>(block.data() + 40);
    std::fill(pixels, pixels + size_t(width) * height, uint32_t(colour));
    return block;
}

const QRgb kPageColours[] = {0xFFC03030, 0xFF30C030, 0xFF3030C0};

// Three pages of six title buttons in two rows of three, each a quarter of
// the page wide; previous, play and next buttons along the bottom as the
// paging rules give them.
HMENUDATA MakeStore(int titleButtonsOnFirstPage = 6)
{
    HMENUDATA store = MTCreateMenuData();
    for (int p = 0; p < 3; ++p) {
        HMENUPAGE page = MTCreateMenuPage(store);
        const int count = p == 0 ? titleButtonsOnFirstPage : 6;
        for (int j = 0; j < count; ++j) {
            const double left = 0.25 * (j % 3) + 0.05, top = j < 3 ? 0.1 : 0.4;
            if (j < 6)
                MTAddTitleButton(page, -1, MTRect{left, top, left + 0.2, top + 0.2});
            else if (j < 12) // small ones down the right edge
                MTAddTitleButton(page, -1, MTRect{0.9, 0.05 * (j - 6), 0.95, 0.05 * (j - 6) + 0.04});
            else // beyond the twelve the preview shows
                MTAddTitleButton(page, -1, MTRect{0.05, 0.7, 0.25, 0.85});
        }
        if (p > 0)
            MTSetNavButton(page, 0, MTRect{0.25, 0.9, 0.35, 1.0});
        MTSetNavButton(page, 1, MTRect{0.45, 0.9, 0.55, 1.0});
        if (p < 2)
            MTSetNavButton(page, 2, MTRect{0.65, 0.9, 0.75, 1.0});
        const auto picture = Solid(64, 48, kPageColours[p]);
        MTSetMenuPagePicture(page, picture.data());
        MTInsertMenuPage(store, page, -1);
    }
    return store;
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = guitest::MakeShownParent(u"Preview Test Parent", 420, 320);
        ASSERT_NE(parent, nullptr);
        receiver = CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_PAGEGLASS_NOTIFY)
                received.emplace_back(int(w), int(l));
            return 0;
        });
        preview = MPCreate(parent, 0, 0, 400, 300);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(IsWindow(MPGetPreviwerHwnd(preview)));
        MPRegisterMsgHwnd(preview, receiver);
        // The keys stay with the parent: a menu that gets them lights a
        // button, and the cases that want that give them.
        Settle();
        gui::WidgetOf(parent)->setFocus();
        Settle();
    }

    void TearDown() override
    {
        MPDestroy(preview);
        DestroyWindow(receiver);
        gui::DestroyWindow(parent);
        if (store)
            MTReleaseMenuData(store);
    }

    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // A click at a point given as fractions of the window (400 x 300).
    void Click(double fx, double fy)
    {
        Send(QEvent::MouseButtonPress, fx, fy);
        Send(QEvent::MouseButtonRelease, fx, fy);
        Settle();
    }

    void Hover(double fx, double fy)
    {
        Send(QEvent::MouseMove, fx, fy);
        Settle();
    }

    void Send(QEvent::Type type, double fx, double fy)
    {
        const QPointF at(fx * 400, fy * 300);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, at, at, button, held, Qt::NoModifier);
        QApplication::sendEvent(gui::WidgetOf(MPGetPreviwerHwnd(preview)), &e);
    }

    void Key(Qt::Key key)
    {
        QWidget* window = gui::WidgetOf(MPGetPreviwerHwnd(preview));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(window, &release);
        Settle();
    }

    QColor Shown(double fx, double fy)
    {
        UpdateWindow(MPGetPreviwerHwnd(preview));
        Settle();
        const QImage shot = gui::WidgetOf(MPGetPreviwerHwnd(preview))->grab().toImage();
        return shot.pixelColor(int(fx * shot.width()), int(fy * shot.height()));
    }

    HWND parent = nullptr;
    HWND receiver = nullptr;
    MPHandle preview = nullptr;
    HMENUDATA store = nullptr;
    std::vector<Message> received;
};

TEST_F(Preview, TitleButtonsNameTheirTitles)
{
    store = MakeStore();
    MPSetMenuData(preview, store);
    EXPECT_EQ(MPSetCurrentPage(preview, 2), 1);
    Click(0.5, 0.95);
    Click(0.1, 0.5);
    EXPECT_EQ(received, (std::vector<Message>{{0, 12}, {0, 15}}));
}

TEST_F(Preview, NextAndPreviousTurnThePage)
{
    store = MakeStore();
    MPSetMenuData(preview, store);
    EXPECT_EQ(Shown(0.02, 0.02).red(), 0xC0);
    Click(0.7, 0.95);
    EXPECT_EQ(received, (std::vector<Message>{{1, 1}}));
    EXPECT_EQ(Shown(0.02, 0.02).green(), 0xC0) << "page 1 is shown";
    Click(0.1, 0.2);
    EXPECT_EQ(received.back(), (Message{0, 6}));
    Click(0.7, 0.95);
    Click(0.7, 0.95);
    EXPECT_EQ(received.size(), 3u) << "the last page has no next button";
    EXPECT_EQ(received.back(), (Message{1, 2}));
    Click(0.3, 0.95);
    EXPECT_EQ(received.back(), (Message{1, 1}));
    EXPECT_EQ(Shown(0.02, 0.02).green(), 0xC0);
}

TEST_F(Preview, OnlyTwelveTitleButtonsCount)
{
    store = MakeStore(14);
    MPSetMenuData(preview, store);
    // Buttons 12 and 13 lie at 0.05 .. 0.25 by 0.7 .. 0.85.
    Click(0.1, 0.8);
    EXPECT_TRUE(received.empty());
    Click(0.1, 0.5);
    EXPECT_EQ(received, (std::vector<Message>{{0, 3}}));
}

TEST_F(Preview, EdgesCountAsInside)
{
    store = MakeStore();
    MPSetMenuData(preview, store);
    // Title button 1 spans 0.30 .. 0.50 by 0.10 .. 0.30: x 120 and y 30 are its edges.
    Click(0.30, 0.10);
    Click(0.50, 0.30);
    EXPECT_EQ(received, (std::vector<Message>{{0, 1}, {0, 1}}));
}

TEST_F(Preview, HoverHighlightsInYellow)
{
    store = MakeStore();
    MPSetMenuData(preview, store);
    const QColor plain = Shown(0.15, 0.2);
    Hover(0.15, 0.2);
    const QColor lit = Shown(0.15, 0.2);
    EXPECT_GT(lit.green(), plain.green() + 40);
    EXPECT_LE(lit.blue(), plain.blue());
    EXPECT_EQ(Shown(0.9, 0.5), QColor(kPageColours[0])) << "only the button is lit";
    Hover(0.5, 0.95);
    EXPECT_EQ(Shown(0.15, 0.2), plain);
    Hover(0.95, 0.6);
    EXPECT_EQ(Shown(0.5, 0.95), QColor(kPageColours[0])) << "nothing lit off the buttons";
}

// As a remote control does: the arrows light the page's buttons in turn
// (the titles, then previous, play and next), Enter or Space presses the
// lit one; a turned page lights its button again.
TEST_F(Preview, KeysLightAndPressTheButtonsInTurn)
{
    store = MakeStore();
    MPSetMenuData(preview, store);
    const QColor plain = Shown(0.15, 0.2);
    Key(Qt::Key_Right);
    EXPECT_GT(Shown(0.15, 0.2).green(), plain.green() + 40) << "the first title is lit";
    Key(Qt::Key_Right);
    EXPECT_EQ(Shown(0.15, 0.2), plain);
    Key(Qt::Key_Return);
    EXPECT_EQ(received, (std::vector<Message>{{0, 1}}));
    // The last button of the first page is next: Space turns the page.
    Key(Qt::Key_End);
    Key(Qt::Key_Space);
    EXPECT_EQ(received.back(), (Message{1, 1}));
    EXPECT_EQ(Shown(0.02, 0.02).green(), 0xC0) << "page 1 is shown";
    EXPECT_NE(Shown(0.7, 0.95), QColor(kPageColours[1])) << "next is lit on the new page";
    Key(Qt::Key_Home);
    Key(Qt::Key_Left);
    Key(Qt::Key_Enter);
    EXPECT_EQ(received.back(), (Message{0, 6})) << "the first title of page 1";
}

// As on a player, the menu that gets the keys has a button lit: the first,
// or the one the keys or the mouse lit before, which stays.
TEST_F(Preview, TheKeysFindAButtonLit)
{
    store = MakeStore();
    MPSetMenuData(preview, store);
    QWidget* window = gui::WidgetOf(MPGetPreviwerHwnd(preview));
    auto focus = [&](bool in) {
        QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(window, &e);
        Settle();
    };
    const QColor plain = Shown(0.15, 0.2), plainSecond = Shown(0.4, 0.2);
    focus(true);
    EXPECT_GT(Shown(0.15, 0.2).green(), plain.green() + 40) << "the first title is lit";
    Key(Qt::Key_Right);
    EXPECT_EQ(Shown(0.15, 0.2), plain) << "the arrow goes on from the first";
    focus(false);
    focus(true);
    EXPECT_GT(Shown(0.4, 0.2).green(), plainSecond.green() + 40) << "the second stays lit";
    EXPECT_EQ(Shown(0.15, 0.2), plain);
}

TEST_F(Preview, StoresWithoutPagesChangeNothing)
{
    store = MakeStore();
    MPSetMenuData(preview, store);
    HMENUDATA empty = MTCreateMenuData();
    MPSetMenuData(preview, empty);
    EXPECT_EQ(Shown(0.02, 0.02).red(), 0xC0);
    EXPECT_EQ(MPSetCurrentPage(preview, 0), 0);
    MTReleaseMenuData(empty);
    EXPECT_EQ(MPSetCurrentPage(nullptr, 0), 0);
    EXPECT_EQ(MPGetPreviwerHwnd(nullptr), nullptr);
}

TEST_F(Preview, MenuMadeByThePageHost)
{
    MGHandle host = MGCreatePageHost();
    TLHANDLE list = TLCreate();
    store = MTCreateMenuData();
    MGSetTitleList(host, list);
    MGSetMenuData(host, store);
    const auto folder = win::ToUtf16((testsupport::programDir() / "templates" / "Cartoon" / "cartoon grass").string());
    MDSetTemplatePath(MGGetCurrentPage(host), folder.c_str());
    for (int i = 0; i < 8; ++i)
        TLInsertTitle(list, -1);
    MPSetMenuData(preview, store);
    // Frame 4 (294, 292, 474, 432) on the first page, then "next" at (450, 492, 514, 544).
    Click(384 / 768.0, 362 / 576.0);
    Click(482 / 768.0, 518 / 576.0);
    Click(174 / 768.0, 166 / 576.0);
    EXPECT_EQ(received, (std::vector<Message>{{0, 4}, {1, 1}, {0, 6}}));
    TLRlease(list);
    MGDestroyPageHost(host);
}

} // namespace
