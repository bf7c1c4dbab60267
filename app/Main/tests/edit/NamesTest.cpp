// Names a user must tell apart, where the place for them is too narrow: the
// source list's labels, the storyboard's clip names and the converting
// window's last line, each at the width that cuts it.
#include "MainTestSupport.h"

#include "ConverterForm.h"
#include "DrawnText.h"
#include "GuiWindows.h"
#include "QZ_Timeline.h"
#include "RKLabel.h"
#include "TestClips.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

namespace fs = std::filesystem;

class NamesTest : public maintest::MediaWindowTest {
protected:
    // The texts drawn inside a rectangle of the widget, line by line.
    static QStringList TextsIn(const std::vector<testsupport::DrawnText>& drawn, const QRect& place)
    {
        QStringList lines;
        for (const auto& t : drawn)
            if (place.contains(t.at.toPoint()))
                lines << t.text;
        return lines;
    }
    // A pixel of a clip's name (light grey text), not of a frame or a box.
    static bool NamePixel(QColor c) { return qGray(c.rgb()) > 120 && c.hsvSaturation() < 60; }
};

TEST_F(NamesTest, NamesAreCutAtALetterInTheirOwnPlaceAndShownWholeOnRequest)
{
    // Longer than a label's lines hold; the first two alike in their first word.
    const QStringList names = {"Phone portrait square, on the pier at dusk.mkv",
                               "Phone rotated tag, on the pier at dusk.mkv", "Old film reel, on the pier at dusk.mkv",
                               // cut just after its first word
                               "Harbour lights seen from the ferry.mkv"};
    enum Kind { kSourceList, kTimeline, kConvertingLine };
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {
        {"the source list's labels, one thumbnail wide", kSourceList},
        {"the storyboard's clips, a 2-s clip before its 2-s transition", kTimeline},
        {"the converting window's last line, 427 pixels", kConvertingLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.kind) {
        case kSourceList: {
            std::vector<std::u16string> files;
            for (const QString& name : names) {
                auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=2");
                args.insert(args.end(), {"-c:v", "ffv1"});
                files.push_back(testclips::Make(name.toStdString(), args).u16string());
            }
            form->ChooseSourceFiles = [&] { return files; };
            QTest::mouseClick(form->btnLoadFile, Qt::LeftButton);
            TRKPhotoView* list = form->pvReelpress;
            ASSERT_TRUE(testsupport::pumpUntil([&] { return list->Items()->Count() == 4; }));
            list->ClearSelection();
            // Labelled under their thumbnails, as the user sees them.
            ASSERT_TRUE(testsupport::pumpUntil([&] { return maintest::ThumbnailsDone(list); }));
            const auto drawn = testsupport::drawnTexts(list);
            QStringList shown;
            for (int i = 0; i < 4; ++i) {
                const QRect place = list->ItemRect(list->Items()->Item(i), drBounds);
                const QString label = TextsIn(drawn, place).join(' ');
                SCOPED_TRACE(names[i].toStdString() + " shown as " + label.toStdString());
                EXPECT_TRUE(label.endsWith(QChar(0x2026))) << "cut with an ellipsis";
                EXPECT_FALSE(label.endsWith(QStringLiteral(" …"))) << "cut at a letter, not after a word";
                EXPECT_TRUE(names[i].startsWith(label.chopped(1).simplified())) << "the name's beginning";
                shown << label;
                // Its hint is the whole name.
                const QPoint at = list->Viewport()->mapFrom(list, place.center());
                QHelpEvent ask(QEvent::ToolTip, at, list->Viewport()->mapToGlobal(at));
                QApplication::sendEvent(list->Viewport(), &ask);
                EXPECT_EQ(QToolTip::text(), names[i]);
                QToolTip::hideText();
            }
            EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 4) << shown.join(" | ").toStdString();
            break;
        }
        case kTimeline: {
            // Two clips: the first trimmed to its tail transition's length,
            // so that the second begins where it begins.
            TimelineTrack* track = TDGetTrack(GetTimelineDoc(form->CurrentTimeline()), kTrackMainVideo, 0);
            std::vector<TimelineClip*> clips;
            for (int i = 0; i < 2; ++i) {
                TimelineClip* clip = TCCreate(kClipVideo);
                TCSetFileName(clip, (u"/videos/" + names[i].toStdU16String()).c_str());
                TCSetBeginTime(clip, 0, i == 0 ? 2.0 : 3.0);
                TTInsertClipIndex(track, clip, -1);
                TCRelease(clip);
                clips.push_back(clip);
            }
            TTSetClipTailTransID(track, clips[0], u"Fade", 2.0);
            UpdateTimeline(form->CurrentTimeline());
            QWidget* timeline = gui::WidgetOf(GetTimelineHwnd(form->CurrentTimeline()));
            // 36 pixels a second; the names' line at y 68..86, under the
            // pictures (which the transition covers). The clips meet in the
            // transition's middle, at 1 s.
            constexpr int kNameY = 77, kJoint = 36;
            for (auto [x, clip] : {std::pair{18, clips[0]}, std::pair{72, clips[1]}}) {
                QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(x, kNameY));
                EXPECT_EQ(form->CurrentClip, clip) << "a click at " << x << " chose the other clip";
            }
            const QImage look = timeline->grab().toImage();
            int nameAtJoint = 0;
            for (int y = 68; y < 86; ++y)
                for (int x = kJoint - 4; x <= kJoint + 4; ++x)
                    nameAtJoint += NamePixel(look.pixelColor(QPoint(x, y) * look.devicePixelRatio()));
            EXPECT_EQ(nameAtJoint, 0) << "a name runs over the place where the clips meet";
            break;
        }
        case kConvertingLine: {
            TBurnInfo info;
            info.TempPath = u"/tmp/no-such-reel-work/";
            TConverterForm converting(nullptr, {}, 0, 1, info);
            const QString sentence = QStringLiteral("The DVD folder was created successfully:");
            const QString path = QStringLiteral("/home/viewer/Documents/Reelpress/DVD folders/2026-12-17-022000");
            converting.ShowStatusLine(sentence + "\n" + path);
            auto* line = dynamic_cast<TRKLabel*>(converting.FindComponent("lblCurrFileName"));
            ASSERT_NE(line, nullptr);
            const QString shown = TextsIn(testsupport::drawnTexts(line), line->rect()).join(' ');
            EXPECT_TRUE(shown.startsWith(sentence + " /")) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
            const QString end = shown.mid(shown.indexOf(QChar(0x2026)) + 1);
            EXPECT_GE(end.size(), 8) << shown.toStdString();
            EXPECT_TRUE(path.endsWith(end)) << "the path's end is kept: " << shown.toStdString();
            EXPECT_EQ(line->Hint(), sentence + " " + path);
            break;
        }
        }
    }
}

} // namespace
