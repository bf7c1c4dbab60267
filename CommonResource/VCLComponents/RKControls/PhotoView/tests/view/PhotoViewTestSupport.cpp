/*
 * Supplies the photo view tests with generated files, a themed form and hand-made drag events.
 * Files writes its pictures and clip on the first Get, and later calls share that set. ShowLook
 * fills a ViewForm, shows it and pumps events until VisibleRowsBuilt agrees, so a grab taken
 * afterwards finds finished thumbnails. Points for DragAndDrop are in view coordinates and are
 * mapped to the viewport just before sending.
 */
#include "PhotoViewTestSupport.h"
#include "SteadyPicture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QPainter>
#include <QProcess>
#include <QTest>

namespace pvtest {

Files& Files::Get()
{
    static Files files;
    return files;
}

QColor Files::ColourOf(int i)
{
    // The hue step 37 shares no factor with 360, so hues repeat only after 360 indexes; saturation
    // stays in 150 to 249 and value in 120 to 239. Index 10 gives hue 370 % 360 = 10, saturation
    // 160 and value 120 + 130 % 120 = 130.
    return QColor::fromHsv((i * 37) % 360, 150 + i % 100, 120 + (i * 13) % 120);
}

std::u16string Files::Picture(int i) const
{
    return (dir_.path() / ("picture" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"))).u16string();
}

std::u16string Files::Video() const
{
    return (dir_.path() / "clip.mpg").u16string();
}

std::u16string Files::Missing() const
{
    return (dir_.path() / "gone.png").u16string();
}

Files::Files()
{
    for (int i = 0; i < kPictures; ++i) {
        QImage image(60 + (i % 5) * 12, 45 + (i % 3) * 10, QImage::Format_RGB32);
        image.fill(ColourOf(i));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ColourOf(i).darker(200));
        const int d = std::min(image.width(), image.height()) / 2;
        // The disc is half the shorter side across and shifts sideways by -6 to 6 pixels. Picture
        // 0 is 60 x 45, so d is 22 and the disc's box starts at (13, 11).
        p.drawEllipse(QRect(image.width() / 2 - d / 2 + (i % 7) * 2 - 6, image.height() / 2 - d / 2, d, d));
        p.end();
        image.save(QString::fromStdU16String(Picture(i)), nullptr, 100);
    }
    // Blocks until ffmpeg exits; a program that cannot be started gives a negative code. 0.2 s at
    // 25 frames a second makes five frames. The check below is EXPECT because ASSERT returns from
    // its function, which a constructor does not allow.
    const int rc = QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                "testsrc=size=64x48:rate=25", "-t", "0.2",
                                                QString::fromStdU16String(Video())});
    EXPECT_EQ(rc, 0);
}

ViewForm::ViewForm() : form(std::make_unique<vcl::TForm>())
{
    // TColor holds blue, green and red from the high byte down, so 0x00362F2B is the same colour
    // as QColor(0x2B, 0x2F, 0x36) in the palette below.
    form->SetColor(vcl::TColor(0x00362F2B));
    form->setFont(QFont("DejaVu Sans", 9));
    view = new TRKPhotoView(form.get());
    view->SetParent(form.get());
    view->SetAlign(vcl::alClient);
    view->SetColor(vcl::TColor(0x00362F2B));
    view->SetBorderColor(vcl::TColor(0x00F68D4C));
    view->Font().SetName("DejaVu Sans");
    view->Font().SetSize(8);
    view->Font().SetColor(vcl::TColor(0x00EEE9E6));
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, QColor(0x2B, 0x2F, 0x36));
    pal.setColor(QPalette::Text, QColor(0xE6, 0xE9, 0xEE));
    pal.setColor(QPalette::Highlight, QColor(0x4C, 0x8D, 0xF6));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    for (QWidget* w : view->findChildren<QWidget*>())
        w->setPalette(pal);
    view->setPalette(pal);
}

void ViewForm::Show(int width, int height)
{
    form->SetBounds(40, 40, width, height);
    form->SetClientWidth(width);
    form->SetClientHeight(height);
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void ShowLook(ViewForm& f)
{
    f.view->SetThumbnailSize(ts80x60);
    for (int i = 0; i < 10; ++i)
        f.view->Photos()->AddFile(QString("Picture %1").arg(i + 1), Files::Get().Picture(i));
    f.view->Photos()->AddFile("Gone", Files::Get().Missing());
    f.view->Photos()->AddFile("Clip", Files::Get().Video());
    f.view->Items()->Item(2)->SetSelected(true);
    const qreal dpr = qApp->devicePixelRatio();
    // Sized in device pixels: at a ratio of 2 the pixmap is 28 x 28, while the painter still works
    // in 14 x 14 logical units.
    QPixmap tick(QSize(14, 14) * dpr);
    tick.setDevicePixelRatio(dpr);
    tick.fill(QColor(40, 40, 40, 200));
    QPainter p(&tick);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 220, 110), 2));
    p.drawPolyline(QPolygonF({{3, 7}, {6, 10}, {11, 3}}));
    p.end();
    f.states.Add(tick);
    f.view->SetStateImages(&f.states);
    f.view->Items()->Item(0)->SetStateIndex(0);
    f.view->Items()->Item(3)->SetStateIndex(0);
    f.Show(470, 360);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return VisibleRowsBuilt(*f.view); }));
    testsupport::steadyGrab(f.view);  // what the view shows stands still
}

bool VisibleRowsBuilt(TRKCustomPhotoView& view)
{
    const QRect shown = view.Viewport()->rect();
    // Stays false while no row meets the viewport, so a view that is not laid out yet does not
    // count as ready.
    bool any = false;
    for (int i = 0; i < view.Photos()->Count(); ++i) {
        TRKPhotoItem* photo = view.Photos()->Item(i);
        const QRect r = view.ItemView()->visualRect(view.ItemView()->model()->index(view.Items()->IndexOf(view.RowOf(photo)), 0));
        if (!r.intersects(shown))
            continue;
        any = true;
        if (photo->ImageIndex() == -1 || photo->RebuildWanted)
            return false;
    }
    return any;
}

QPoint ToViewport(TRKCustomPhotoView& view, QPoint client)
{
    return view.Viewport()->mapFrom(&view, client);
}

QPoint RowPoint(TRKCustomPhotoView& view, int index, int dx)
{
    const QRect r = view.ItemRect(view.Items()->Item(index), drBounds);
    return r.center() + QPoint(dx, 0);
}

bool DragAndDrop(TRKCustomPhotoView& view, const QMimeData& data, QPoint client, bool drop)
{
    QWidget* target = view.Viewport();
    const QPoint at = ToViewport(view, client);
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    const bool accepted = move.isAccepted();
    // The answer to the move, not to the enter, decides. With drop false neither a drop nor a
    // leave follows, so the view is left as if the drag still hovered.
    if (drop && accepted) {
        QDropEvent dropEvent(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
    } else if (drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
    }
    return accepted;
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    return testsupport::matchesReferencePicture(
        image, QString(RK_PHOTOVIEW_TEST_DATA "/%1.png").arg(QString::fromStdString(name)),
        "REEL_WRITE_PHOTOVIEW_REFERENCES");
}

} // namespace pvtest
