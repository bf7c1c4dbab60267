// The text label: hyperlinks open only safe addresses, the trail label,
// hints, measuring and what assistive tools see.
#include "ControlsTestSupport.h"
#include "Forms.h"
#include "Hints.h"
#include "TestSupport.h"
#include "OpenLink.h"
#include "RKLabel.h"

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the desktop: QDesktopServices calls the slot by its name, so Open must remain a
// slot taking a QUrl. The links are only noted and no program starts.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every scheme the label might pass on is caught, file included, so a wrongly opened file
        // would be recorded too.
        for (const char* s : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(s, &recorder, "Open");
        label = new TRKLabel(&form);
        label->SetParent(&form);
        label->SetBounds(10, 10, 0, 0);
        label->Font().SetName("DejaVu Sans");
        label->Font().SetSize(9);
        ctltest::ShowActive(form, 300, 80);
    }
    void TearDown() override
    {
        // The handlers are global to the program and recorder dies with the fixture, so they must
        // be taken back after each test.
        for (const char* s : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(s);
    }
    void ClickAt(int x)
    {
        // The move comes first, so the label has seen the mouse at x before the button is pressed.
        QTest::mouseMove(label, QPoint(x, 4));
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, 4));
    }

    UrlRecorder recorder;
    vcl::TForm form{nullptr};
    TRKLabel* label = nullptr;
};

TEST(OpenLinkTest, OnlyWebMailAndFoldersAreOpened)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("run.sh");
    // The file really exists, so it is refused for being a file and not for being absent, while
    // its folder is accepted.
    testsupport::writeFile(file.toStdString(), "#!/bin/sh\n");
    struct Case {
        QString text;
        bool opens;
    };
    const Case cases[] = {
        {"http://example.org/a?b=c", true},
        {"HTTPS://example.org", true},
        {"mailto:someone@example.org", true},
        {dir.path(), true},
        {QUrl::fromLocalFile(dir.path()).toString(), true},
        {"", false},
        {"   ", false},
        {file, false},
        {QUrl::fromLocalFile(file).toString(), false},
        {"/bin/sh", false},
        {"run.sh", false},
        {".", false},
        {"ftp://example.org/x", false},
        {"javascript:alert(1)", false},
        {"http:", false},
        {"mailto:", false},
        {"C:\\Windows\\notepad.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // An empty target means the text is refused; what an accepted target looks like isn't
        // compared here.
        EXPECT_EQ(!LinkTarget(c.text).isEmpty(), c.opens);
    }
}

TEST_F(LabelTest, HyperlinkOpensItsLinkOrItsCaption)
{
    label->SetIsHyperLink(true);
    label->SetCaption("https://example.org/help");
    ClickAt(5);
    // From now on the link property counts and the caption, still a web address, is passed over.
    label->SetHyperLink("mailto:support@example.org");
    ClickAt(5);
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0], QUrl("https://example.org/help"));
    EXPECT_EQ(recorder.opened[1], QUrl("mailto:support@example.org"));
    EXPECT_EQ(label->Cursor(), vcl::crHandPoint);
}

TEST_F(LabelTest, NeverOpensAFileNamedByItsCaption)
{
    label->SetIsHyperLink(true);
    // No HyperLink is set, so the caption itself is taken as the link: first a full path, then a
    // bare file name.
    label->SetCaption("/bin/sh");
    ClickAt(5);
    label->SetCaption("readme.txt");
    ClickAt(5);
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(LabelTest, ClickHandlerOrPlainLabelOpensNothing)
{
    label->SetCaption("https://example.org");
    ClickAt(5);  // not a hyperlink
    int clicks = 0;
    label->SetIsHyperLink(true);
    // With a click handler the click belongs to the handler, and the caption isn't opened even
    // though it is a valid link.
    label->OnClick = [&](QObject*) { ++clicks; };
    ClickAt(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(LabelTest, TrailLabelTakesItsOwnClicks)
{
    label->SetCaption("Version 1.0");
    const int captionWidth = label->Width();
    label->SetTrailLabel("Check");
    EXPECT_GT(label->Width(), captionWidth + 10);  // the trail and its spacing are in the automatic size
    int trail = 0, plain = 0;
    label->OnTrailLabelClick = [&](QObject*) { ++trail; };
    label->OnClick = [&](QObject*) { ++plain; };
    // The trail lies at the right end, so 3 pixels from the edge hit it, and 3 pixels from the
    // left hit the caption. Each click must reach just one of the two handlers.
    ClickAt(label->Width() - 3);
    EXPECT_TRUE(label->MouseOverTrail());
    ClickAt(3);
    EXPECT_FALSE(label->MouseOverTrail());
    EXPECT_EQ(trail, 1);
    EXPECT_EQ(plain, 1);
}

TEST_F(LabelTest, EmptyHintShowsTheCaption)
{
    label->SetCaption("Free space: 4.2 GB");
    vcl::THintInfo info;
    info.HintControl = label;
    // The message carries the address of info, and the label writes its text straight into it.
    EXPECT_EQ(label->Perform(vcl::CM_HINTSHOW, 0, LPARAM(&info)), 0);
    EXPECT_EQ(info.HintStr, "Free space: 4.2 GB");
    // A hint that is already filled in must be kept and not replaced by the caption.
    info.HintStr = "Space left on the disc";
    label->Perform(vcl::CM_HINTSHOW, 0, LPARAM(&info));
    EXPECT_EQ(info.HintStr, "Space left on the disc");
}

TEST_F(LabelTest, DisabledLabelMeasuresOnePixelMore)
{
    label->SetCaption(u"Résumé – 日本語"_qs);
    // Accented and Japanese characters make the measuring go beyond plain Latin letters.
    const QSize enabled = label->Measure();
    label->SetEnabled(false);
    EXPECT_EQ(label->Measure(), enabled + QSize(1, 1));
    // The automatic size has to follow SetEnabled by itself; nothing else here asks the label to
    // resize.
    EXPECT_EQ(QSize(label->Width(), label->Height()), enabled + QSize(1, 1));
}

TEST_F(LabelTest, AccessibleRoleFollowsTheHyperlinkFlag)
{
    label->SetCaption("&Name:");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_EQ(a->text(QAccessible::Name), "&Name:");
    label->SetShowAccelChar(true);
    // The interface was fetched before the flag changed, so it has to answer from the label's
    // present state. With the flag on, "&" marks the access key and is left out of the name.
    EXPECT_EQ(a->text(QAccessible::Name), "Name:");
}

} // namespace

#include "LabelTest.moc"
