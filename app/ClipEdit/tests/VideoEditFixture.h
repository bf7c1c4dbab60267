// The clip edit dialog shown (not modal) over an item of a generated clip,
// its player playing, and what its tests share: the still clip, the mean
// grey of a picture, an answer to the next message box, and the mouse and
// keys through the dialog's window.
#pragma once
#include "VideoEditForm.h"

#include "ClipEditClips.h"
#include "ClipEditKeys.h"
#include "ClipEditUser.h"
#include "MediaTaskMgr.h"
#include "RKPageControl.h"

#include "TestClips.h"
#include "TestSupport.h"
#include "TypeInto.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace cliptest {

using testsupport::pumpUntil;

// A still picture (the same in every frame), for the pictures of the pages.
inline std::filesystem::path StillClip()
{
    auto args = testclips::Lavfi("color=c=0x30C050:size=320x240:rate=25:duration=2");
    args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2"});
    return testclips::Make("still.mkv", args);
}

inline double MeanGray(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            sum += qGray(image.pixel(x, y));
    return sum / ((image.height() + 3) / 4) / ((image.width() + 3) / 4);
}

// Answers the next message box with the button given; the box's text is kept.
class BoxAnswer {
public:
    explicit BoxAnswer(QMessageBox::StandardButton button)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            timer_.stop();
            box->button(button)->click();
        });
        timer_.start();
    }
    QString text;

private:
    QTimer timer_;
};

class VideoEditFormTest : public ClipEditDialogTestBase {
protected:
    void TearDown() override
    {
        form.reset();
        ClipEditDialogTestBase::TearDown();
    }

    TMediaTask* AddItem(const std::filesystem::path& clip)
    {
        TMediaTask* item = mgr.List().Add(testclips::Wide(clip), 0);
        EXPECT_TRUE(item->LoadMediaInfo());
        return item;
    }

    // An item of the clip (the split clip unless told) carrying a white
    // picture mark of that size.
    TMediaTask* AddItemWithMark(const testsupport::TempDir& dir, SIZE size,
                                const std::filesystem::path& clip = SplitClip())
    {
        QImage white(size.cx, size.cy, QImage::Format_RGB32);
        white.fill(Qt::white);
        const auto markFile = dir / "mark.png";
        EXPECT_TRUE(white.save(QString::fromStdString(markFile.string())));
        TMediaTask* item = AddItem(clip);
        item->SetWatermarkEnabled(true);
        item->WatermarkImageFile = testclips::Wide(markFile);
        item->WatermarkSize = size;
        return item;
    }

    // The dialog over an item whose every control is in use: a picture mark,
    // the subtitle in the user's own style; paused in the middle, where both
    // trim point buttons apply, the focus on OK.
    void OpenEverythingInUse(const testsupport::TempDir& dir)
    {
        TMediaTask* item = AddItemWithMark(dir, SIZE{40, 30}, SubtitledClip());
        ASSERT_TRUE(item->HasSubtitles);
        item->SubtitleEnabled = true;
        item->SubtitleUserStyle = true;
        Open(item);
        Pause();
        form->vtbPlayer->SetPosition(2);
        form->btnOk->SetFocus();
        ASSERT_TRUE(pumpUntil([&] { return FocusedControlName() == "btnOk"; }));
    }

    // The dialog shown (not modal) over the item, its player playing.
    void Open(TMediaTask* item, SIZE discAspect = {})
    {
        form = std::make_unique<TVideoEditForm>(nullptr, item);
        form->SetDiscAspect(discAspect);
        form->SetBounds(20, 20, form->Width(), form->Height());
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(pumpUntil([&] { return form->Player() && form->Player()->State() == kPlayerPlaying; }));
        ASSERT_NE(form->Processor(), nullptr);
    }

    // Stopped at the first picture, the bar at 0: the same every run.
    void Pause()
    {
        form->PauseIfPlaying();
        ASSERT_TRUE(pumpUntil([&] { return form->Player()->State() == kPlayerPaused; }));
    }
    // Whether a view shows the still clip's green at its centre: a view is
    // black until its first picture is painted, which may come after the
    // player paused.
    bool ShowsStill(QWidget* view)
    {
        const QColor c = form->grab().toImage().pixelColor(view->mapTo(form.get(), view->rect().center()));
        return c.green() > 150 && c.red() < 100;
    }
    void WaitForStill()
    {
        ASSERT_TRUE(pumpUntil([&] { return ShowsStill(form->PlayWindow) && ShowsStill(form->OutputWindow); }))
            << "both views show the still picture";
    }

    QWindow* Window() { return form->windowHandle(); }
    QPoint In(QWidget* w, QPoint p) { return w->mapTo(form.get(), p); }
    void Press(QWidget* w, QPoint p) { QTest::mousePress(Window(), Qt::LeftButton, {}, In(w, p)); }
    void MoveTo(QWidget* w, QPoint p) { QTest::mouseMove(Window(), In(w, p)); }
    void Release(QWidget* w, QPoint p) { QTest::mouseRelease(Window(), Qt::LeftButton, {}, In(w, p)); }
    void Drag(QWidget* w, QPoint from, QPoint to, int steps = 12)
    {
        Press(w, from);
        for (int i = 1; i <= steps; ++i)
            MoveTo(w, from + (to - from) * i / steps);
        Release(w, to);
    }
    void Click(QWidget* w) { QTest::mouseClick(Window(), Qt::LeftButton, {}, In(w, w->rect().center())); }
    QString Caption(const char* name)
    {
        auto* c = dynamic_cast<vcl::TControl*>(form->FindComponent(name));
        return c ? c->Caption() : QString();
    }
    void Type(vcl::TControl* control, const QString& text) { testsupport::typeInto(control, text); }
    void ShowPage(TRKTabSheet* page)
    {
        form->PgControl->SetActivePage(page);
        QApplication::processEvents();
    }

    TMediaTaskMgr mgr;
    std::unique_ptr<TVideoEditForm> form;
};

} // namespace cliptest
