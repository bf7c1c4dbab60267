// The properties dialog: each field shows what its label says.
#include "Properties.h"
#include "Phrasery.h"
#include "RKButton.h"
#include "WindowTexts.h"
#include "WindowsTestSupport.h"
#include "WhenShown.h"

#include <QTest>
#include <QTimer>

namespace {

using PropertiesDialog = wintest::WindowTest;

// Fields not set here are zero through the empty braces.
QZVideoInfo Video(int w, int h, double rate, int frames)
{
    QZVideoInfo v{};
    v.width = w;
    v.height = h;
    v.frame_rate = rate;
    v.total_frames = frames;
    return v;
}

QZAudioInfo Audio(int rate, int channels)
{
    QZAudioInfo a{};
    a.sample_rate = rate;
    a.channels = channels;
    return a;
}

TEST_F(PropertiesDialog, FieldsShowTheSourceFacts)
{
    // The three values are the counted pictures, whether the rate varies, and the average rate,
    // here 255 / 9 = 28.33. The steady one carries no count, so the dialog shows total_frames from
    // the video info.
    const TSourcePictures steady{}, variable{255, true, 255 / 9.0}, uncounted{0, true, 0};
    // The length is frames divided by rate, rounded to whole seconds: 1512 / 25 = 60.48 gives
    // 00:01:00 and 1513 / 25 = 60.52 gives 00:01:01. 107892 frames at 30000/1001 last 3599.996 s,
    // shown as one hour. A rate of 0 gives 00:00:00. A count replaces the frame number, but a
    // steady file keeps its stated 25 fps even when the counted average is 24.98.
    struct Case {
        const char* name;
        QZVideoInfo video;
        QZAudioInfo audio;
        TSourcePictures pictures;
        const char *length, *rate, *frames, *sampleRate, *channels;
    } cases[] = {
        {"25 fps, 1500 frames", Video(720, 576, 25, 1500), Audio(48000, 2), steady, "00:01:00", "25 fps", "1500",
         "48000 Hz", "2 Channels, Stereo"},
        {"60.48 s rounds down", Video(720, 576, 25, 1512), Audio(44100, 1), steady, "00:01:00", "25 fps", "1512",
         "44100 Hz", "1 Channel, Mono"},
        {"60.52 s rounds up", Video(720, 576, 25, 1513), Audio(48000, 6), steady, "00:01:01", "25 fps", "1513",
         "48000 Hz", "6 Channels"},
        {"NTSC rate", Video(720, 480, 30000.0 / 1001, 107892), Audio(48000, 2), steady, "01:00:00", "29.97 fps",
         "107892", "48000 Hz", "2 Channels, Stereo"},
        {"no frame rate, no sound", Video(0, 0, 0, 10), Audio(0, 0), steady, "00:00:00", "0 fps", "10", "No sound",
         "No sound"},
        {"counted pictures of a steady file", Video(640, 360, 25, 1500), Audio(48000, 2), {1499, false, 24.98},
         "00:01:00", "25 fps", "1499", "48000 Hz", "2 Channels, Stereo"},
        {"variable rate, counted", Video(1920, 1080, 60, 540), Audio(48000, 2), variable, "00:00:09",
         "Variable, 28.33 fps on average", "255", "48000 Hz", "2 Channels, Stereo"},
        {"variable rate, not counted", Video(1920, 1080, 60, 540), Audio(0, 0), uncounted, "00:00:09", "Variable",
         "Not counted", "No sound", "No sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPropertiesForm f(nullptr, c.audio, c.video, "/videos/holiday/Beach day.mpg", c.pictures);
        // Just the last part of the path is shown, with its space kept.
        EXPECT_EQ(f.Value("edtFileName"), "Beach day.mpg");
        EXPECT_EQ(f.Value("edtlength"), c.length);
        EXPECT_EQ(f.Value("edtReso"), QString("%1*%2").arg(c.video.width).arg(c.video.height));
        EXPECT_EQ(f.Value("edtVBitrate"), c.frames);
        EXPECT_EQ(f.Value("edtFRate"), c.rate);
        EXPECT_EQ(f.Value("edtSRate"), c.sampleRate);
        EXPECT_EQ(f.Value("edtChannel"), c.channels);
    }
}

TEST_F(PropertiesDialog, LabelsNameWhatTheFieldsShowAndOkCloses)
{
    // Made without the pictures argument, so its default is used.
    TPropertiesForm f(nullptr, Audio(48000, 2), Video(720, 576, 25, 1500), "/v/Beach day.mpg");
    EXPECT_EQ(f.Caption(), "Properties");
    EXPECT_EQ(f.ClientWidth(), 344);
    EXPECT_EQ(f.ClientHeight(), 380);
    EXPECT_EQ(f.LabelText("lblVBitrate"), "Total frames:") << "the field holds the frame count, not a bit rate";
    EXPECT_EQ(f.LabelText("lblChannel"), "Channels:");
    EXPECT_EQ(f.LabelText("lblLength"), "Media length:");
    // Arranged before ShowModal, which blocks. The picture is taken while the window is active, as
    // the focus can change how controls are drawn.
    testsupport::whenActive(&f, [&] {
        EXPECT_TRUE(wintest::MatchesReference(wintest::Look(f), "properties"));
        // When no widget has the focus the key goes to the form itself, so Escape reaches the
        // dialog either way.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Escape);
    });
    EXPECT_EQ(f.ShowModal(), vcl::mrOk) << "OK is the cancel button too";
}

} // namespace

namespace {

TEST_F(PropertiesDialog, OpensCentredOnItsOwner)
{
    TSkinForm owner;
    owner.SetBounds(100, 80, 700, 560);
    TPropertiesForm f(&owner, Audio(48000, 2), Video(720, 576, 25, 1500), "/v/a.mpg");
    // Halving odd sizes rounds the centres to whole pixels, so a distance of 2 is allowed, both
    // axes taken together.
    EXPECT_LE((f.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(PropertiesDialog, TheLanguageNamesTheLabelsAndKeepsTheRest)
{
    // The file covers three situations: a text that is given, one that is present but empty
    // (LBL_Channel_Caption), and one that is left out, as for the resolution label. The last two
    // must leave the form's own caption in place.
    testsupport::writeFile(dir / "de.dat",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LanguageResource version=\"1.0\" name=\"Deutsch\">"
                           "<Text><LBL_Total_Frame>Bilder gesamt:</LBL_Total_Frame><GB_Video_Caption>Bild</GB_Video_Caption>"
                           "<BTN_OK_Caption>&amp;Gut</BTN_OK_Caption><LBL_Channel_Caption></LBL_Channel_Caption>"
                           "<LBL_Channel_Mono>1 Kanal, mono</LBL_Channel_Mono>"
                           "<LBL_Channel_Stereo>2 Kan\xC3\xA4le, stereo</LBL_Channel_Stereo>"
                           "<LBL_Channel_Count>%d Kan\xC3\xA4le</LBL_Channel_Count></Text>"
                           "</LanguageResource>\n");
    ASSERT_EQ(MLInit(win::ToUtf16((dir / "*.dat").string()).c_str()), 1);
    TPropertiesForm f(nullptr, Audio(48000, 2), Video(720, 576, 25, 1500), "/v/a.mpg");
    EXPECT_EQ(f.LabelText("lblVBitrate"), "Bilder gesamt:");
    EXPECT_EQ(f.LabelText("gbvideo"), "Bild");
    // The XML entity &amp; is decoded to a plain ampersand.
    EXPECT_EQ(f.LabelText("btnOk"), "&Gut");
    EXPECT_EQ(f.LabelText("lblChannel"), "Channels:") << "an empty text keeps the stored one";
    EXPECT_EQ(f.LabelText("lblReso"), "Resolution:");
    // The channel field speaks the language as its label does.
    const std::pair<int, QString> channels[] = {
        {1, "1 Kanal, mono"}, {2, QString::fromUtf8("2 Kan\xC3\xA4le, stereo")}, {6, QString::fromUtf8("6 Kan\xC3\xA4le")}};
    // A new form is made for each count, as the channel text comes from the audio info passed to
    // the constructor.
    for (const auto& [count, text] : channels)
        EXPECT_EQ(TPropertiesForm(nullptr, Audio(48000, count), Video(720, 576, 25, 1500), "/v/a.mpg").Value("edtChannel"),
                  text);
    // Ends the German texts before the shipped file is loaded, so they cannot stand in for a text
    // it lacks.
    MLClose();

    // The shipped language has the channel texts.
    ASSERT_EQ(MLInit(win::ToUtf16((testsupport::programDir() / "Languages" / "English.dat").string()).c_str()), 1);
    // With an empty fallback, LangText gives an empty string for a missing key and for an empty
    // text, so both fail here.
    for (const char16_t* key : {u"LBL_Channel_Mono", u"LBL_Channel_Stereo", u"LBL_Channel_Count"})
        EXPECT_NE(LangText(key, {}), QString()) << QString::fromStdU16String(key).toStdString();
    MLClose();
}

} // namespace
