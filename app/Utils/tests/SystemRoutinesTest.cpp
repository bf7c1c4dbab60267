/*
 * Tests three helpers against Qt itself rather than against fakes of them. Addresses given to
 * OpenURL end up in a recorder registered as Qt's URL handler, properties are set on small QObject
 * classes and read back from their members, and waits are judged by whether a timer's callback has
 * run. The test classes are declared here with Q_OBJECT, so the .moc file has to be included at
 * the end.
 */
#include "SystemRoutines.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Stands in for the web browser: records what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // The schemes that must be refused are registered too: an address let through by mistake is
    // then recorded and counted instead of reaching the desktop's own handler.
    UrlRecorder()
    {
        QDesktopServices::setUrlHandler("http", this, "open");
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("file", this, "open");
        QDesktopServices::setUrlHandler("ftp", this, "open");
        QDesktopServices::setUrlHandler("javascript", this, "open");
    }
    // URL handlers are registered for the whole process, so they are taken back before the
    // recorder goes. A scheme added to the constructor belongs in this list as well.
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    // Qt calls this by the name "open" given at registration, so it must stay a slot taking a
    // QUrl; renaming it would still compile.
    void open(const QUrl& url) { opened << url; }
};

TEST(OpenURLTest, OnlyWebAddressesReachTheBrowser)
{
    UrlRecorder browser;
    struct Case {
        std::u16string address;
        bool opened;
    };
    const Case cases[] = {
        {u"http://example.org/menus", true},
        {u"HTTPS://example.org/update?v=2", true},
        {u"  https://example.org/  ", true},
        {u"", false},
        {u"file:///etc/passwd", false},
        {u"/usr/bin/xterm", false},
        {u"javascript:alert(1)", false},
        {u"ftp://example.org/file", false},
        {u"http:///no-host", false},
        {u"example.org", false},
    };
    for (const Case& c : cases) {
        // The recorder serves all cases, so the last address is dropped first. The return value
        // and the count are checked apart: a refusal that still opens something fails, and so does
        // a success that opens nothing.
        browser.opened.clear();
        EXPECT_EQ(OpenURL(c.address, true), c.opened) << QString::fromStdU16String(c.address).toStdString();
        EXPECT_EQ(browser.opened.size(), c.opened ? 1 : 0);
    }
}

// The class name is part of the test: it is "T" plus the property name "Font" used in TLabelLike.
// Name is a string, which gives the test a property that exists but is not of the Integer kind.
class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER size)
    Q_PROPERTY(bool Bold MEMBER bold)
    Q_PROPERTY(QString Name MEMBER name)
public:
    int size = 8;
    bool bold = false;
    QString name;
};

class TCaption : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER size)
public:
    int size = 0;
};

// Font fits its class TFont, while Title is of class TCaption and not TTitle, so the one can be
// set and the other is refused.
class TLabelLike : public QObject {
    Q_OBJECT
    Q_PROPERTY(TFont* Font READ font)
    Q_PROPERTY(TCaption* Title READ title)
public:
    TFont* font() { return &font_; }
    TCaption* title() { return &title_; }
    TFont font_;
    TCaption title_;
};

TEST(SetComponentPropertyByNameTest, SetsThePropertyOfTheNamedSubObject)
{
    TLabelLike label;
    EXPECT_TRUE(SetComponentPropertyByName(&label, "Font", "Size", 14, TTypeKind::Integer));
    EXPECT_EQ(label.font_.size, 14);
    // An Enumeration value also serves for a bool property: 1 becomes true.
    EXPECT_TRUE(SetComponentPropertyByName(&label, "Font", "Bold", 1, TTypeKind::Enumeration));
    EXPECT_TRUE(label.font_.bold);
    // The kind must match, the property must exist, and the sub-object's
    // class must be "T" + the property's name.
    EXPECT_FALSE(SetComponentPropertyByName(&label, "Font", "Size", 20, TTypeKind::Enumeration));
    EXPECT_FALSE(SetComponentPropertyByName(&label, "Font", "Name", 1, TTypeKind::Integer));
    EXPECT_FALSE(SetComponentPropertyByName(&label, "Font", "Height", 1, TTypeKind::Integer));
    EXPECT_FALSE(SetComponentPropertyByName(&label, "Title", "Size", 9, TTypeKind::Integer));
    EXPECT_FALSE(SetComponentPropertyByName(&label, "Colour", "Size", 9, TTypeKind::Integer));
    // The refused calls must leave no trace: Size is still 14, not 20, and the title still 0, not
    // 9.
    EXPECT_EQ(label.font_.size, 14);
    EXPECT_EQ(label.title_.size, 0);
}

TEST(WaitPumpingMessagesTest, RunsEventsWhileWaiting)
{
    bool ran = false;
    QTimer::singleShot(5, [&] { ran = true; });
    QElapsedTimer timer;
    timer.start();
    WaitPumpingMessages(50);
    EXPECT_TRUE(ran);
    EXPECT_GE(timer.elapsed(), 50);
    ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    WaitPumpingMessages(0);  // one pass at least
    EXPECT_TRUE(ran);

    // On a busy machine the first pass (here an event that holds the thread)
    // can outlast the whole wait: a timer that fell due meanwhile still runs.
    ran = false;
    QTimer::singleShot(5, [&] { ran = true; });
    // The 80 ms sleep outlasts the 50 ms wait, so the time is already up when this event returns.
    // A wait that looked only at the clock then could end with the 5 ms timer due but not run.
    QTimer::singleShot(0, [] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); });
    WaitPumpingMessages(50);
    EXPECT_TRUE(ran);
}

} // namespace

#include "SystemRoutinesTest.moc"
