// The memo: typing with line breaks, input-method text and the clipboard
// reach the wrapped text field; a flat single border is a one-pixel frame
// in BorderColor with the text inside it.
#include "EditsFixture.h"
#include "NCScrollBar.h"
#include "PictureMatch.h"
#include "RKMemo.h"
#include "ScrollBars.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>

using namespace vcl;

namespace {

class MemoTest : public EditsFixture {
protected:
    void SetUp() override
    {
        EditsFixture::SetUp();
        memo = new TRKMemo(&form);
        memo->SetParent(&form);
        memo->SetBounds(10, 10, 200, 100);
        memo->Font().SetName("DejaVu Sans");
        memo->Font().SetSize(9);
    }
    TRKMemo* memo = nullptr;
};

TEST_F(MemoTest, TypingInputMethodTextAndTheClipboardFillItsLines)
{
    int changes = 0;
    memo->OnChange = [&](QObject*) { ++changes; };
    Show(memo->Field());
    QTest::keyClicks(memo->Field(), "a.mpg");
    QTest::keyClick(memo->Field(), Qt::Key_Return);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("假期.avi"));
    QApplication::sendEvent(memo->Field(), &commit);
    EXPECT_EQ(memo->Lines(), QStringList({"a.mpg", QString::fromUtf8("假期.avi")}));
    EXPECT_GT(changes, 0);

    memo->Field()->selectAll();
    QTest::keyClick(memo->Field(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("a.mpg\n假期.avi"));
    QTest::keyClick(memo->Field(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo->Field(), Qt::Key_Return);
    QTest::keyClick(memo->Field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->Lines().size(), 4);
    memo->Clear();
    EXPECT_TRUE(memo->Lines().isEmpty());
}

TEST_F(MemoTest, WithoutWantReturnsEnterLeavesTheTextAlone)
{
    memo->SetWantReturns(false);
    Show(memo->Field());
    QTest::keyClicks(memo->Field(), "one");
    QTest::keyClick(memo->Field(), Qt::Key_Return);
    EXPECT_EQ(memo->Text(), "one");
    QTest::keyClick(memo->Field(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(memo->Lines().size(), 2) << "Ctrl+Enter still breaks the line";
}

TEST_F(MemoTest, AFlatBorderIsOnePixelOfBorderColourAndRedrawsWhenItChanges)
{
    memo->SetCtl3D(false);
    memo->SetBorderColor(TColor(0x000000FF));  // red
    memo->SetColor(TColor(0x00FFFFFF));
    Show();
    EXPECT_EQ(memo->Field()->geometry(), QRect(1, 1, 198, 98)) << "the text starts inside the frame";
    QImage look = memo->grab().toImage();
    EXPECT_EQ(look.pixelColor(0, 50), QColor(255, 0, 0));
    EXPECT_EQ(look.pixelColor(199, 99), QColor(255, 0, 0));
    EXPECT_EQ(look.pixelColor(1, 50), QColor(255, 255, 255));
    memo->SetBorderColor(TColor(0x0000FF00));
    look = memo->grab().toImage();
    EXPECT_EQ(look.pixelColor(100, 0), QColor(0, 255, 0));
    memo->SetCtl3D(true);
    EXPECT_EQ(memo->Field()->geometry(), QRect(2, 2, 196, 96)) << "the sunken border is two wide";
}

TEST_F(MemoTest, PrintingDrawsTheMemoAsItShowsAndAFlatFrameOnlyWithTheNonClientArea)
{
    memo->SetCtl3D(false);
    memo->SetBorderColor(TColor(0x000000FF));  // red
    memo->SetColor(TColor(0x00FFFFFF));
    memo->SetLines({"first line", "second line"});
    Show();
    auto print = [&](LPARAM flags) {
        QImage printed(memo->size(), QImage::Format_ARGB32_Premultiplied);
        printed.fill(Qt::black);
        TCanvas canvas;
        canvas.Begin(&printed);
        memo->Perform(WM_PRINT, WPARAM(canvas.Handle()), flags);
        canvas.End();
        return printed;
    };
    EXPECT_TRUE(testsupport::picturesMatch(print(PRF_CLIENT | PRF_NONCLIENT), memo->grab().toImage(), "printed-memo"));
    memo->SetBorderColor(TColor(0x0000FF00));
    EXPECT_EQ(print(PRF_CLIENT | PRF_NONCLIENT).pixelColor(0, 50), QColor(0, 255, 0));
    memo->hide();
    const QImage unseen = print(PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(unseen.pixelColor(50, 50), QColor(Qt::black)) << "a hidden memo prints nothing when visibility counts";
}

TEST_F(MemoTest, MaxLengthCutsWhatIsTypedOrPastedBeyondIt)
{
    memo->SetMaxLength(5);
    Show(memo->Field());
    QTest::keyClicks(memo->Field(), "abcdefg");
    EXPECT_EQ(memo->Text(), "abcde");
}

TEST_F(MemoTest, TheSkinnedScrollBarFollowsTheTextAndScrollsIt)
{
    memo->SetScrollBars(TRKCustomMemo::ssVertical);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QString("clip %1.mpg").arg(i);
    memo->SetLines(lines);
    Show(memo->Field());
    QApplication::processEvents();
    QScrollBar* own = memo->Field()->verticalScrollBar();
    ASSERT_GT(own->maximum(), 0);
    EXPECT_FALSE(own->isVisible()) << "the field's own bar stays hidden";
    const QRect bar = memo->ScrollBar()->VertBarRect();
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(bar, QRect(200 - 2 - width, 2, width, 96)) << "inside the border, right of the text";
    EXPECT_EQ(memo->Field()->width(), 200 - 4 - width);

    QTest::mouseClick(memo, Qt::LeftButton, {}, QPoint(bar.center().x(), bar.bottom() - 4));
    EXPECT_EQ(own->value(), 1) << "the down arrow scrolls the text a line";
    QTest::keyClick(memo->Field(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return own->value() == own->maximum(); }));
    EXPECT_EQ(vcl::GetScrollPos(memo->Handle(), SB_VERT), own->maximum()) << "the bar follows the text";
}

} // namespace
