/*
 * Builds the windows and pictures that the list view tests work on, and turns the contents of a
 * list into plain values they can compare. ShownView puts one small list in a window, while
 * CurrentItemFocusLooks and Gallery load the skin first and set up looks for a picture, the kind
 * of image MatchesReference holds against a stored one. Both constructors wait for their window
 * and let events run before they return, so a caller can go on to click or grab. The lists are
 * children of their window and are deleted with it, so no caller deletes them.
 */
#include "ListViewTestSupport.h"

#include "SkinEngine.h"
#include "TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTest>

namespace lvtest {

void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    // The path is set only when it differs, so calling this from many tests does not set the skin
    // anew each time.
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    // A failed ASSERT leaves this function only; a caller runs on unless it checks for the failure
    // itself.
    ASSERT_NE(SkinEngine().GetItem(u"Header"), nullptr);
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    // The macro must be a string literal, as it is joined with the rest of the path at compile
    // time.
    return testsupport::matchesReferencePicture(
        image, QString(RK_LISTVIEW_TEST_DATA "/%1.png").arg(QString::fromStdString(name)), "REEL_WRITE_LISTVIEW_REFERENCES");
}

ShownView::ShownView(int items, TRKViewStyle style, QSize size)
{
    view = new TRKListView(nullptr);
    view->setParent(&window);
    view->SetBounds(10, 10, size.width(), size.height());
    view->SetViewStyle(style);
    for (int i = 0; i < items; ++i)
        view->AddItem(QString("Item %1").arg(i), 100 + i);
    // 20 more each way leaves a margin of 10 on every side of the list, which sits at 10, 10. The
    // list was given its parent before the window is shown, so it appears along with it.
    window.resize(size.width() + 20, size.height() + 20);
    window.move(40, 40);
    window.show();
    window.activateWindow();
    // EXPECT and not ASSERT, because ASSERT returns from the function, which does not compile in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
}

QImage CurrentItemFocusLooks()
{
    UseDefaultSkin();
    ShownView v(3, rvsIcon, QSize(240, 90));
    // Keeps the selection drawn once the focus is gone; otherwise the second picture could not
    // show it.
    v.view->SetHideSelection(false);
    auto* away = new QWidget(&v.window);
    away->setFocusPolicy(Qt::StrongFocus);
    away->setGeometry(0, 0, 1, 1);
    // A child added to a window that is already shown stays hidden until it is shown itself, and a
    // hidden widget cannot take the focus.
    away->show();
    v.view->ItemView()->setFocus();
    QTest::keyClick(v.view->ItemView(), Qt::Key_Home);
    QTest::keyClick(v.view->ItemView(), Qt::Key_Right);
    QApplication::processEvents();
    const QImage focused = v.view->grab().toImage();
    away->setFocus();
    QApplication::processEvents();
    const QImage after = v.view->grab().toImage();
    // The sizes of the grabbed image are in device pixels, but the painter works in logical ones
    // once the ratio is set. At a ratio of 2, the 240 wide list gives 480 pixels, the joint
    // picture has 960, and the second half starts at 480 / 2 = 240.
    QImage both(focused.width() * 2, focused.height(), QImage::Format_ARGB32);
    both.setDevicePixelRatio(focused.devicePixelRatio());
    QPainter p(&both);
    p.drawImage(QPointF(0, 0), focused);
    p.drawImage(QPointF(focused.width() / focused.devicePixelRatio(), 0), after);
    return both;
}

QPoint ShownView::CenterOf(int index, TDisplayCode code) const
{
    // ItemRect is relative to the list, while mouse events sent to the viewport need its own
    // coordinates.
    const QRect r = view->ItemRect(view->Items()->Item(index), code);
    return view->Viewport()->mapFrom(view, r.center());
}

std::vector<QString> Captions(TRKCustomListView& view)
{
    std::vector<QString> out;
    for (TRKListItem* item : view.Items()->List())
        out.push_back(item->Caption());
    return out;
}

std::vector<int> Indices(const std::vector<TRKListItem*>& items, TRKCustomListView& view)
{
    std::vector<int> out;
    for (TRKListItem* item : items)
        out.push_back(view.Items()->IndexOf(item));
    return out;
}

// Pictures for the image lists: rounded squares in a few colours.
static QPixmap Tile(int size, QColor color, qreal dpr)
{
    // The pixmap holds size times dpr real pixels but is drawn on in logical units, so a tile
    // stays sharp on a scaled screen. A new pixmap has undefined contents, hence the transparent
    // fill before painting.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker(150));
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), size / 6.0, size / 6.0);
    return pixmap;
}

Gallery::Gallery()
{
    UseDefaultSkin();
    const qreal dpr = qApp->devicePixelRatio();
    const QColor colors[] = {QColor(0x4C, 0x8D, 0xF6), QColor(0xE0, 0x8A, 0x3C), QColor(0x5C, 0xB8, 0x5C)};
    large.Size = QSize(32, 32);
    small.Size = QSize(16, 16);
    // Both lists get the colours in the same order, so an image index means the same colour in
    // either size.
    for (const QColor& c : colors) {
        large.Images << Tile(32, c, dpr);
        small.Images << Tile(16, c, dpr);
    }
    form.setFixedSize(620, 240);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(0x2B, 0x2F, 0x36));
    form.setPalette(pal);
    form.setAutoFillBackground(true);

    icons = new TRKListView(nullptr);
    icons->setParent(&form);
    icons->SetBounds(10, 10, 280, 220);
    icons->SetLargeImages(&large);
    icons->SetSmallImages(&small);
    TRKListGroup* clips = icons->Groups()->Add();
    clips->SetHeader("Clips");
    TRKListGroup* menus = icons->Groups()->Add();
    menus->SetHeader("Menüs");
    const char* names[] = {"Intro", "Holiday", "Zoë", "Outro", "Main menu"};
    for (int i = 0; i < 5; ++i) {
        TRKListItem* item = icons->Items()->Add();
        item->SetCaption(QString::fromUtf8(names[i]));
        item->SetImageIndex(i % 3);
        // The first four items go to the clips, which is the number the footer below gives; only
        // the last one goes to the menus.
        item->SetGroupID(i < 4 ? clips->GroupID() : menus->GroupID());
    }
    clips->SetFooter("4 clips");
    menus->SetTitleImage(2);
    icons->SetGroupHeaderImages(&small);
    icons->SetGroupView(true);
    icons->Items()->Item(1)->SetSelected(true);
    // A work area round the first row, outlined with its name below.
    auto* area = static_cast<TRKWorkArea*>(icons->WorkAreas()->Add());
    area->Rect = QRect(140, 104, 100, 60);
    area->DisplayName = "Disc 1";
    area->Color = vcl::TColor(0x00F68D4C);
    icons->SetShowWorkAreas(true);

    report = new TRKListView(nullptr);
    report->setParent(&form);
    report->SetBounds(300, 10, 310, 220);
    report->SetViewStyle(rvsReport);
    report->SetSmallImages(&small);
    report->SetColLines(true);
    report->SetLinesColor(0x5C514A);
    report->SetRowSelect(true);
    const char* heads[] = {"Name", "Length", "Done"};
    const int widths[] = {120, 80, 100};
    for (int i = 0; i < 3; ++i) {
        TRKListColumn* c = report->Columns()->Add();
        c->SetCaption(heads[i]);
        c->SetWidth(widths[i]);
        if (i == 1)
            c->SetAlignment(TRKListColumn::taRightJustify);
    }
    // Column 2 is the last one and shows the second sub-item, so each item below must get its
    // length first and its percentage after it.
    report->SetProgressColumn(2);
    TRKListGroup* g = report->Groups()->Add();
    g->SetHeader("Titleset 1");
    g->SetFooter("3 titles");
    const char* lengths[] = {"00:01:30", "00:12:05", "00:00:45"};
    const char* done[] = {"100%", "75%", "5%"};
    for (int i = 0; i < 3; ++i) {
        TRKListItem* item = report->Items()->Add();
        item->SetCaption(QString::fromUtf8(names[i]));
        item->SetImageIndex(i);
        item->SubItems().Add(lengths[i]);
        item->SubItems().Add(done[i]);
        item->SetGroupID(g->GroupID());
    }
    report->SetGroupView(true);
    report->Items()->Item(2)->SetSelected(true);

    form.move(40, 40);
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    report->ItemView()->setFocus();
    // The icon view lays its items out again a moment after a resize, on a
    // timer of its own: the views are laid out once neither holds a timer.
    EXPECT_TRUE(testsupport::pumpUntil([this] {
        // Only timers registered for the two item views themselves are looked at; those of other
        // objects do not hold up the wait.
        const QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
        return events->registeredTimers(icons->ItemView()).isEmpty() &&
               events->registeredTimers(report->ItemView()).isEmpty();
    }, std::chrono::seconds(30)));
}

} // namespace lvtest
