// A form of the Default skin's SkinForm item: its frame, caption and
// caption buttons as the skin draws them, the buttons' window actions, the
// frame metrics the item gives, the window shape, and skin switching.
#include "FormTestSupport.h"

#include "RealDisplay.h"
#include "TestSupport.h"
#include "WindowHints.h"
#include "WinSystem.h"
#include "XMLReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPainter>
#include <QTimer>

using namespace vcl;
using formtest::HitAt;
using formtest::ShowAt;

namespace {

// Puts the Default skin back before each test, since some tests here reload the shared engine or
// point it at another folder.
class SkinForm : public ::testing::Test {
protected:
    void SetUp() override { formtest::UseDefaultSkin(); }

    // The form's picture with the caption's activity set as asked.
    static QImage Look(TSkinForm& f, bool active)
    {
        // The activation message is sent directly, so the caption's look does not depend on which
        // window really has the focus.
        f.Perform(WM_NCACTIVATE, active, 0);
        return f.grab().toImage();
    }
    // Button bounds are in window coordinates with the frame included, so their centre can be used
    // as it is for mouse events on the form.
    static QPoint Centre(const TCaptionButton* b) { return b->Bounds().center(); }
};

} // namespace

TEST_F(SkinForm, TakesFrameMetricsAndButtonsFromTheSkinItem)
{
    TSkinForm f;
    ASSERT_TRUE(f.SkinActive());
    ASSERT_TRUE(f.IsSkinPainting());
    EXPECT_EQ(f.SkinItem(), SkinEngine().GetItem(u"SkinForm"));
    const TNCMetrics& m = f.NCMetrics();
    EXPECT_EQ(m.Left(), 6);
    EXPECT_EQ(m.Right(), 6);
    EXPECT_EQ(m.Bottom(), 6);
    // The top frame width comes from the system and not from the skin. The caption gets the rest
    // of the part's top margin, so the two together make 30.
    EXPECT_EQ(m.Top(), f.SystemNCMetrics().Top());
    EXPECT_EQ(m.Top() + m.CaptionHeight(), 30) << "top and caption make the part's top margin";
    EXPECT_EQ(f.KeepingSize(), kstClient) << "from the frame part";
    ShowAt(f, 100, 100, 320, 160);
    EXPECT_EQ(f.ClientOffset().x, 6);
    EXPECT_EQ(f.ClientOffset().y, 30);
    EXPECT_EQ(f.ClientWidth(), 320 - 12);
    EXPECT_TRUE(f.CloseButton()->Visible());
    EXPECT_TRUE(f.MinButton()->Visible());
    EXPECT_TRUE(f.MaxButton()->Visible());
    EXPECT_FALSE(f.RestoreButton()->Visible()) << "hidden while normal";
    // The button keeps a distance of 8 from the right edge and is 28 wide, so in this window its
    // left edge is at 320 - 8 - 28 = 284.
    EXPECT_EQ(f.CloseButton()->Bounds(), QRect(320 - 8 - 28, 5, 28, 20)) << "placed from the right edge";
    EXPECT_EQ(f.SysMenuIcon()->Bounds(), QRect(8, 5, 28, 20));
}

// Which caption buttons a border shows while the form is normal: a dialog
// with the system menu alone has the close button only, never a restore
// button; a form that can maximise shows its maximise button.
TEST_F(SkinForm, TheBorderDecidesTheCaptionButtons)
{
    struct Case {
        vcl::TFormBorderStyle style;
        vcl::TBorderIcons icons;
        bool min, max, maxEnabled, restore, close;
    };
    // The flags run min, max, maxEnabled, restore, close. In the second row minimise without
    // maximise still shows both buttons, with maximise disabled; in the fourth, maximise without
    // minimise shows no minimise button. The dialog row asks for all icons and gets the close
    // button alone.
    const Case cases[] = {
        {vcl::bsSingle, vcl::biSystemMenu, false, false, false, false, true},
        {vcl::bsSingle, vcl::biSystemMenu | vcl::biMinimize, true, true, false, false, true},
        {vcl::bsSizeable, vcl::biSystemMenu | vcl::biMinimize | vcl::biMaximize, true, true, true, false, true},
        {vcl::bsSizeable, vcl::biSystemMenu | vcl::biMaximize, false, true, true, false, true},
        {vcl::bsDialog, vcl::biSystemMenu | vcl::biMinimize | vcl::biMaximize, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        // Each case gets a new form, so no button state is carried over from the case before.
        TSkinForm f;
        f.SetBorderStyle(c.style);
        f.SetBorderIcons(c.icons);
        ShowAt(f, 100, 100, 320, 160);
        // Names the failing row by the numbers of its border style and its icons.
        const std::string at = std::to_string(int(c.style)) + "/" + std::to_string(int(c.icons));
        EXPECT_EQ(f.MinButton()->Visible(), c.min) << at;
        EXPECT_EQ(f.MaxButton()->Visible(), c.max) << at;
        EXPECT_EQ(f.MaxButton()->Enabled(), c.maxEnabled) << at;
        EXPECT_EQ(f.RestoreButton()->Visible(), c.restore) << at;
        EXPECT_EQ(f.CloseButton()->Visible(), c.close) << at;
    }
}

TEST_F(SkinForm, CaptionAndButtonLooksMatchTheirReferences)
{
    TSkinForm f;
    f.SetCaption(QStringLiteral("Reelpress Studio"));
    ShowAt(f, 100, 100, 320, 120);
    EXPECT_TRUE(formtest::MatchesReference(Look(f, true), "caption-active"));
    EXPECT_TRUE(formtest::MatchesReference(Look(f, false), "caption-inactive"));

    // Only the mouse makes the button hot; the activity message that Look() sends must leave that
    // state alone for the picture to show it.
    QTest::mouseMove(&f, Centre(f.CloseButton()));
    ASSERT_TRUE(f.CloseButton()->Hot());
    EXPECT_TRUE(formtest::MatchesReference(Look(f, true), "close-hot"));
    QTest::mouseMove(&f, Centre(f.MinButton()));
    EXPECT_FALSE(f.CloseButton()->Hot());
    // The press is held while the picture is taken, so the button is caught in its down state.
    QTest::mousePress(&f, Qt::LeftButton, {}, Centre(f.MinButton()));
    ASSERT_TRUE(f.MinButton()->Down());
    EXPECT_TRUE(formtest::MatchesReference(Look(f, true), "minimise-down"));
    // Off the button and released elsewhere: no click.
    QTest::mouseMove(&f, QPoint(150, 15));
    QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_FALSE(f.MinButton()->Down());
    // A click would have minimised the form, so the normal state shows that the release elsewhere
    // did not count.
    EXPECT_EQ(f.WindowState(), wsNormal);
}

// A caption too long for the window ends, with its ellipsis, before the
// first caption button the skin draws: the band under the buttons looks as
// it does without any caption.
TEST_F(SkinForm, LongCaptionStopsBeforeTheCaptionButtons)
{
    // Both forms have the same size and activity and differ only in their caption, so a difference
    // between the pictures is caption text.
    TSkinForm bare, titled;
    titled.SetCaption(QStringLiteral("Converting Holiday in the Mountains, part two (the long way home)"));
    ShowAt(bare, 100, 100, 320, 120);
    ShowAt(titled, 100, 300, 320, 120);
    const QImage without = Look(bare, true), with = Look(titled, true);
    EXPECT_TRUE(formtest::MatchesReference(with, "caption-long"));
    const int buttons = titled.MinButton()->Bounds().left();
    // Guards the rectangles below: the button has to lie in the right half of the 320 pixel window
    // for the strips to be where the test means them.
    ASSERT_GT(buttons, 160) << "the minimise button is the leftmost one at the right";
    // From 4 pixels left of the minimise button to the window's right edge, over the full height
    // of top frame and caption.
    const QRect band(buttons - 4, 0, 320 - (buttons - 4), titled.NCMetrics().Top() + titled.NCMetrics().CaptionHeight());
    EXPECT_EQ(with.copy(band), without.copy(band)) << "no caption text under the buttons";
    // The 36 columns from buttons - 40 to buttons - 5, which end exactly where the band starts.
    // Text here and none in the band means that the caption is cut at the buttons and not much
    // earlier.
    const QRect beforeButtons(buttons - 40, 0, 36, band.height());
    EXPECT_NE(with.copy(beforeButtons), without.copy(beforeButtons)) << "the text runs up to the buttons";
}

TEST_F(SkinForm, ButtonsMinimiseMaximiseRestoreAndClose)
{
    TSkinForm f;
    ShowAt(f, 100, 100, 320, 160);
    QTest::mouseClick(&f, Qt::LeftButton, {}, Centre(f.MinButton()));
    EXPECT_EQ(f.WindowState(), wsMinimized);
    EXPECT_FALSE(f.IsSkinPainting()) << "a minimised form keeps no skin frame";
    // The minimised form paints no skin frame with a restore button to click, so it is brought
    // back by the system command.
    f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f.WindowState(), wsNormal);

    QTest::mouseClick(&f, Qt::LeftButton, {}, Centre(f.MaxButton()));
    ASSERT_EQ(f.WindowState(), wsMaximized);
    EXPECT_FALSE(f.MaxButton()->Visible());
    ASSERT_TRUE(f.RestoreButton()->Visible());
    // The button keeps 68 pixels to the right edge and is 28 wide. Its place must be worked out
    // from the maximised width, or the click below would miss it.
    EXPECT_EQ(f.RestoreButton()->Bounds(), QRect(f.width() - 68 - 28, 5, 28, 20))
        << "the restore button follows the new width";
    QTest::mouseClick(&f, Qt::LeftButton, {}, Centre(f.RestoreButton()));
    EXPECT_EQ(f.WindowState(), wsNormal);
    EXPECT_EQ(f.geometry(), QRect(100, 100, 320, 160));
    EXPECT_TRUE(f.MaxButton()->Visible());

    QTest::mouseClick(&f, Qt::LeftButton, {}, Centre(f.CloseButton()));
    // The form lives on the stack and is read after the close, so closing has to hide it and must
    // not delete it.
    EXPECT_FALSE(f.Visible());
}

TEST_F(SkinForm, RoundRectangleShapeIsTheWindowMaskOnePixelLarger)
{
    TSkinForm f;
    ShowAt(f, 100, 100, 200, 120);
    EXPECT_FALSE(f.HasWindowShape()) << "the Default skin's form has no shape";
    // The corner sizes are in place before the type changes, so the first rounded shape is already
    // built with them.
    f.FormShape().SetValue1(10);
    f.FormShape().SetValue2(10);
    f.FormShape().SetShapeType(fstRoundRect);
    ASSERT_TRUE(f.HasWindowShape());
    const QRegion mask = f.mask();
    // The rectangle's right and bottom edges are exclusive: for a 200 x 120 window, 201 and 121
    // make column 200 part of the mask although the window's last column is 199.
    EXPECT_EQ(mask, TRegion::RoundRect(RECT{0, 0, 201, 121}, 10, 10).ToQRegion());
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "rounded corner";
    EXPECT_TRUE(mask.contains(QPoint(5, 5)));
    EXPECT_TRUE(mask.contains(QPoint(100, 0)));
    EXPECT_TRUE(mask.contains(QPoint(200, 60))) << "one pixel past the window";
    f.SetBounds(100, 100, 300, 150);
    EXPECT_EQ(f.mask(), TRegion::RoundRect(RECT{0, 0, 301, 151}, 10, 10).ToQRegion()) << "follows the size";
    f.FormShape().SetShapeType(fstNormal);
    EXPECT_FALSE(f.HasWindowShape());
}

TEST_F(SkinForm, SwitchingTheSkinRunsNoPendingEventsAndKeepsTheClientSize)
{
    TSkinForm f;
    ShowAt(f, 100, 100, 320, 200);
    const int clientW = f.ClientWidth(), clientH = f.ClientHeight();
    bool ran = false;
    // A timer of 0 ms fires as soon as events are processed, so it tells whether the switch below
    // lets the event loop run.
    QTimer::singleShot(0, &f, [&] { ran = true; });
    // No item has this name, so the form loses its skin and its frame changes. The window has to
    // change its outer size for the client area to stay the same.
    f.SetSkinName(QStringLiteral("NoSuchItem"));
    EXPECT_FALSE(ran) << "nothing pending ran inside the switch";
    EXPECT_FALSE(f.SkinActive());
    EXPECT_FALSE(f.IsSkinPainting());
    EXPECT_EQ(f.ClientWidth(), clientW) << "client size kept across the frame change";
    EXPECT_EQ(f.ClientHeight(), clientH);
    f.SetSkinName(QStringLiteral("SkinForm"));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(f.SkinActive());
    EXPECT_EQ(f.ClientWidth(), clientW);
    EXPECT_EQ(f.ClientHeight(), clientH);
    // Shows that the timer really was pending all along; without this the earlier checks could
    // pass for a timer that never fires.
    QApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST_F(SkinForm, ThinTopMarginKeepsOneCaptionPixelAndTheFormsOwnKeepingSize)
{
    // This item belongs to the shared engine, so the changed margin must be put back before the
    // test ends.
    TSkinItem* item = SkinEngine().GetItem(u"SkinForm");
    TSkinItemPart* frame = item->GetPart(0);
    const int savedTop = frame->Margins.Top;
    // The caption's height is the part's top margin less the top frame width. A margin of 1 can
    // leave nothing or less for it, and the form then keeps 1.
    frame->Margins.Top = 1;
    TSkinForm f;
    // The frame part asks for kstClient, as the first test shows. A value set on the form
    // beforehand must win over it.
    f.SetKeepingSize(kstWindow);
    f.ApplySkinItem(item);
    EXPECT_EQ(f.NCMetrics().CaptionHeight(), 1) << "never 0 or less";
    EXPECT_EQ(f.KeepingSize(), kstWindow) << "the form's own choice stands";
    frame->Margins.Top = savedTop;
    f.ApplySkinItem(item);
    EXPECT_EQ(f.NCMetrics().Top() + f.NCMetrics().CaptionHeight(), savedTop);
}

TEST_F(SkinForm, ButtonStateChangesRepaintLaterNeverInline)
{
    TSkinForm f;
    ShowAt(f, 100, 100, 320, 160);
    // Handles the paints left over from showing the form, so that the count below starts with none
    // pending.
    QApplication::processEvents();
    int paints = 0;
    // Adds 1 for each WM_NCPAINT the form gets and 0 for any other message.
    f.AddHook(HookStage::Before, [&](Message& m) {
        paints += m.msg == WM_NCPAINT;
        return false;
    });
    f.CloseButton()->SetHot(true);
    f.MinButton()->SetDown(true);
    // Still 0 straight after both changes: the repaint is only asked for, and arrives once the
    // events are pumped below.
    EXPECT_EQ(paints, 0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return paints > 0; }));
}


namespace {

// The form printed (WM_PRINT, all of it) onto a 200 x 120 picture of magenta.
QImage Printed(TSkinForm& f)
{
    QImage printed(200, 120, QImage::Format_ARGB32);
    // Magenta stays wherever the form paints nothing, so the tests can tell which pixels the print
    // left alone.
    printed.fill(QColor(255, 0, 255));
    QPainter p(&printed);
    TCanvas canvas;
    canvas.BeginOn(&p);
    EXPECT_EQ(f.Perform(WM_PRINT, WPARAM(canvas.Handle()), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN), 1);
    canvas.End();
    // The painter is ended before the picture is handed back, so nothing is still drawing on it.
    p.end();
    return printed;
}

} // namespace

TEST_F(SkinForm, PrintingAShapedFormClipsToItsShapeWithoutReadingTheScreen)
{
    TSkinForm f;
    f.SetCaption(QStringLiteral("Printed"));
    ShowAt(f, 100, 100, 200, 120);
    // The corners are rounded by 16 in a 200 x 120 window, so (0, 0) and (199, 119) both fall
    // outside the shape.
    f.FormShape().SetValue1(16);
    f.FormShape().SetValue2(16);
    f.FormShape().SetShapeType(fstRoundRect);
    QApplication::processEvents();
    const QImage shown = f.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    const QImage printed = Printed(f);
    EXPECT_EQ(printed.pixel(0, 0), qRgb(255, 0, 255)) << "outside the shape the target stays";
    EXPECT_EQ(printed.pixel(199, 119), qRgb(255, 0, 255));
    // One point each in the top frame, the caption, the left frame (6 pixels wide), the client
    // area and the close button, which covers columns 200 - 8 - 28 = 164 to 191 here.
    for (const QPoint p : {QPoint(100, 2), QPoint(100, 15), QPoint(3, 60), QPoint(100, 60), QPoint(180, 15)})
        EXPECT_EQ(printed.pixel(p), shown.pixel(p)) << p.x() << "," << p.y();
}

// Where the window system lets the program read the screen, what lies
// outside the shape is the screen under the form.
TEST_F(SkinForm, PrintingAShapedFormShowsTheScreenUnderItOutsideItsShape)
{
    // Reading back the screen needs a real display, so without one the test is passed to
    // runOnRealDisplay() and goes no further here.
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    const QColor red(200, 30, 30);
    QWidget under;
    under.setWindowFlag(Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, red);
    under.setPalette(palette);
    under.setAutoFillBackground(true);
    // This window reaches from (50, 50) to (449, 349) and the form from (100, 100) to (299, 219),
    // so red lies behind every corner of the form.
    under.setGeometry(50, 50, 400, 300);
    under.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));
    TSkinForm f;
    f.SetCaption(QStringLiteral("Printed"));
    ShowAt(f, 100, 100, 200, 120);
    f.FormShape().SetValue1(16);
    f.FormShape().SetValue2(16);
    f.FormShape().SetShapeType(fstRoundRect);
    const QPoint corner = f.mapToGlobal(QPoint(0, 0));
    // The new shape reaches the screen some time after it is set. The corner is read again and
    // again until the red window shows there, as a print made earlier could pick up the old
    // picture; a failed read counts as not yet.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        const QImage screen = ReadScreen(QRect(corner, QSize(1, 1)));
        return !screen.isNull() && screen.pixelColor(0, 0) == red;
    })) << "the shape shows the window under the form";
    const QImage shown = f.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    const QImage printed = Printed(f);
    EXPECT_EQ(QColor(printed.pixel(0, 0)), red) << "outside the shape: the screen under the form";
    EXPECT_EQ(QColor(printed.pixel(199, 119)), red);
    for (const QPoint p : {QPoint(100, 2), QPoint(100, 15), QPoint(3, 60), QPoint(100, 60), QPoint(180, 15)})
        EXPECT_EQ(printed.pixel(p), shown.pixel(p)) << p.x() << "," << p.y();
}

namespace {

// A stored form: 96 pixels per inch, a 400 x 300 client area, one panel.
class StoredForm : public TReader {
public:
    // Stands in for the stored values of a form and sets them by property name, in the order
    // shown.
    void ReadProperties(TComponent* component) override
    {
        auto* form = dynamic_cast<QObject*>(component);
        form->setProperty("PixelsPerInch", 96);
        form->setProperty("ClientWidth", 400);
        form->setProperty("ClientHeight", 300);
    }
    void ReadChildren(TComponent* component) override
    {
        auto* form = dynamic_cast<TSkinForm*>(component);
        // The form is given as the panel's owner and parent; the reader only keeps a pointer,
        // which is good as long as the form lives.
        panel = new TPanelControl(form);
        panel->SetParent(form);
        panel->SetBounds(10, 20, 100, 50);
    }
    TPanelControl* panel = nullptr;
};

// Changes the pixels per inch and leaves all other services as the base class has them.
class Ppi120 : public PlatformServices {
public:
    int PixelsPerInch() override { return 120; }
};

} // namespace

TEST_F(SkinForm, StoredLayoutIsScaledFrom96To120PixelsPerInch)
{
    // Declared before the form, so the form is created under 120 pixels per inch and is destroyed
    // before this object is.
    ScopedServices use(std::make_shared<Ppi120>());
    TSkinForm f;
    StoredForm reader;
    f.ReadState(reader);
    EXPECT_EQ(f.PixelsPerInch(), 120);
    // Sizes grow by 120 / 96 = 1.25: 400 becomes 500 and 300 becomes 375.
    EXPECT_EQ(f.ClientWidth(), 500);
    EXPECT_EQ(f.ClientHeight(), 375);
    ASSERT_NE(reader.panel, nullptr);
    // MulDiv rounds to the nearest whole number: 10 gives 12.5 and so 13, and the height of 50
    // gives 62.5 and so 63. The plain numbers used for the other two sides divide evenly.
    EXPECT_EQ(reader.panel->Left(), MulDiv(10, 120, 96));
    EXPECT_EQ(reader.panel->Top(), 25);
    EXPECT_EQ(reader.panel->Width(), 125);
    EXPECT_EQ(reader.panel->Height(), MulDiv(50, 120, 96));
    EXPECT_FALSE(f.Loading());
}

TEST_F(SkinForm, StoredLayoutAtTheScreensPixelsPerInchIsKept)
{
    // No services are replaced here, so the stored 96 meets the screen's own value and the factor
    // is 1.
    TSkinForm f;
    StoredForm reader;
    f.ReadState(reader);
    EXPECT_EQ(f.ClientWidth(), 400);
    EXPECT_EQ(f.ClientHeight(), 300);
    EXPECT_EQ(reader.panel->Width(), 100);
}

TEST_F(SkinForm, ReloadedSkinIsTakenUpAndPainted)
{
    TSkinForm f;
    f.SetCaption(QStringLiteral("Reelpress Studio"));
    ShowAt(f, 100, 100, 320, 120);
    // Fixes the caption's activity, so that the pictures before and after the reload can be equal.
    f.Perform(WM_NCACTIVATE, TRUE, 0);
    const QImage before = f.grab().toImage();
    ASSERT_TRUE(SkinEngine().ReloadDefault());
    // The item is looked up again after the reload, as the form must follow the engine's current
    // item and not hold on to the one it had.
    EXPECT_EQ(f.SkinItem(), SkinEngine().GetItem(u"SkinForm")) << "the new item";
    // The button keeps its own pointer to a part, so that has to be renewed together with the
    // form's item.
    EXPECT_EQ(f.CloseButton()->Part(), SkinEngine().GetItem(u"SkinForm")->GetPart(6));
    EXPECT_TRUE(f.SkinActive());
    EXPECT_EQ(f.grab().toImage(), before);
}

TEST_F(SkinForm, ExtendFrameBandContinuesTheFramePicture)
{
    TSkinForm f;
    f.SetColor(vcl::clTeal);  // a client colour the frame's picture does not have
    ShowAt(f, 100, 100, 320, 200);
    const POINT o = f.ClientOffset();
    // Four pixels into the client area from the left: inside the band once it is 10 wide, while
    // the second point near the middle stays clear of it.
    const QPoint band(o.x + 4, o.y + 80);
    const QPoint inner(160, 110);
    QImage look = f.grab().toImage();
    const QRgb face = look.pixel(inner);
    EXPECT_EQ(look.pixel(band), face) << "no band yet";
    EXPECT_FALSE(f.HasClientFrame());

    f.ExtendFrame().SetLeft(10);
    f.ExtendFrame().SetTop(10);
    f.ExtendFrame().SetRight(10);
    f.ExtendFrame().SetBottom(10);
    EXPECT_TRUE(f.HasClientFrame());
    // The rectangle is what the band leaves free, in client coordinates: a client area 308 wide
    // has 308 - 20 = 288 left, starting at 10.
    EXPECT_EQ(f.ClientFrameRect(false), QRect(10, 10, f.ClientWidth() - 20, f.ClientHeight() - 20));
    look = f.grab().toImage();
    EXPECT_NE(look.pixel(band), face) << "the band shows the frame's picture";
    EXPECT_EQ(look.pixel(inner), face) << "the inner part is erased as before";

    // A margin of -1 is not a width but turns on the full skin, which leaves no inner rectangle.
    f.ExtendFrame().SetLeft(-1);
    EXPECT_TRUE(f.FullSkin());
    EXPECT_TRUE(f.ClientFrameRect(false).isEmpty());
    look = f.grab().toImage();
    EXPECT_NE(look.pixel(inner), face) << "a full skin paints the whole client area";
}

namespace {

// The Default skin with one more item, "MainForm" (a wider frame), in a
// skin file of that name: the item of forms read under that name.
class MainFormSkin {
public:
    MainFormSkin()
    {
        // Remembers the Default folder, which is still the engine's path at this point; the path
        // changes only at the end of the constructor.
        const QDir from(SkinEngine().SkinPath());
        for (const QString& file : from.entryList(QDir::Files))
            QFile::copy(from.filePath(file), dir_.filePath(file));
        QFile in(from.filePath("SkinForm.xml"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(in.readAll());
        // Both replacements work on plain text and do nothing if the text is not found. The test's
        // check for a left frame of 9 would then fail.
        xml.replace(QStringLiteral("name=\"SkinForm\""), QStringLiteral("name=\"MainForm\""));
        xml.replace(QStringLiteral("Margins Left=\"6\" Right=\"6\""), QStringLiteral("Margins Left=\"9\" Right=\"9\""));
        QFile out(dir_.filePath("MainForm.xml"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(xml.toUtf8());
        out.close();
        // The engine is pointed at the folder last, when all its files are written and closed.
        SkinEngine().SetSkinPath(dir_.path());
    }
    // The body runs before dir_ is destroyed, so the engine has left the temporary folder by the
    // time it is deleted.
    ~MainFormSkin() { formtest::UseDefaultSkin(); }
    QString FormFile(const QByteArray& text)
    {
        const QString path = dir_.filePath("TMainForm.xfm");
        // The file is closed when this object goes out of scope, so its text is complete for
        // whoever opens the returned path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

private:
    QTemporaryDir dir_;
};

} // namespace

TEST_F(SkinForm, EverySecondInstanceReadFromAFormFileKeepsTheSkinOfItsName)
{
    // Declared before the forms, so it outlives them and the skin is changed back only after they
    // are gone.
    MainFormSkin skin;
    const QString file = skin.FormFile(R"(<xform><TSkinForm Name="MainForm" Caption="Main"/></xform>)");
    TSkinForm first;
    TSkinForm second;
    EXPECT_EQ(first.NCMetrics().Left(), 6) << "SkinForm before reading";
    ASSERT_TRUE(formkit::ReadXMLFormFile(file, &first));
    ASSERT_TRUE(formkit::ReadXMLFormFile(file, &second));
    EXPECT_EQ(first.Name(), "MainForm");
    // The second form gets another name because the first is already called MainForm. The skin has
    // no item named MainForm_1, so the lookup has to use the name in the file and not the form's
    // present one.
    EXPECT_EQ(second.Name(), "MainForm_1");
    for (TSkinForm* f : {&first, &second}) {
        EXPECT_EQ(f->SkinItem(), SkinEngine().GetItem(u"MainForm")) << f->Name().toStdString();
        EXPECT_EQ(f->SkinName(), "MainForm");
        EXPECT_EQ(f->NCMetrics().Left(), 9);
        EXPECT_TRUE(f->SkinActive());
    }
    // A form not read from a file is found by its own name.
    TSkinForm named;
    named.SetName(QStringLiteral("MainForm"));
    // The skin is loaded explicitly once the name is set, because the lookup goes by that name.
    named.LoadSkin();
    EXPECT_EQ(named.SkinItem(), SkinEngine().GetItem(u"MainForm"));
}

TEST_F(SkinForm, FormFileLayoutIsScaledToTheScreen)
{
    // As in the stored layout test, the 120 pixels per inch must be in force before the form is
    // created.
    ScopedServices use(std::make_shared<Ppi120>());
    QTemporaryDir dir;
    const QString file = dir.filePath("TScaledForm.xfm");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The same sizes as in StoredForm, this time read from a real form file: 400 x 300 at 96 has
    // to come out as 500 x 375 at 120.
    out.write(R"(<xform><TSkinForm Name="Scaled" PixelsPerInch="96" ClientWidth="400" ClientHeight="300"/></xform>)");
    // Closed here so that all of the text is on disk when the form reader opens the file.
    out.close();
    TSkinForm f;
    ASSERT_TRUE(formkit::ReadXMLFormFile(file, &f));
    EXPECT_EQ(f.PixelsPerInch(), 120);
    EXPECT_EQ(f.ClientWidth(), 500);
    EXPECT_EQ(f.ClientHeight(), 375);
}
