// Shared pieces of the window tests: the Default skin, settings in a
// temporary file, and the reference pictures of tests/data; the program
// folder's skin and language file, settings files with given contents and
// a recorder of the addresses handed to the desktop
// (WindowsTestSupport.cpp).
#pragma once
#include "FocusRound.h"
#include "Forms.h"
#include "SkinEngine.h"
#include "SysConfigs.h"
#include "TestSupport.h"
#include "WinText.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace wintest {

inline void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    for (const char16_t* f : {u"Controls", u"SkinForm"})
        ASSERT_TRUE(SkinEngine().LoadSkinFile(f));
}

// A window's picture with its caption drawn active, whichever window has
// the focus at that moment.
inline QImage Look(vcl::TCustomForm& form)
{
    form.Perform(WM_NCACTIVATE, TRUE, 0);
    return form.grab().toImage();
}

inline ::testing::AssertionResult MatchesReference(const QImage& image, const char* name)
{
    return testsupport::matchesReferencePicture(image, QString(REEL_WINDOWS_TEST_DATA "/%1.png").arg(name),
                                                "REEL_WRITE_WINDOWS_REFERENCES");
}

// The main settings in a file of the test's own for its lifetime.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDefaultSkin();
        saved = SysConfig;
        SysConfig.Init(win::ToUtf16((dir / "Reelpress.ini").string()));
    }
    void TearDown() override { SysConfig = saved; }
    QString Path(const std::string& name) const { return QString::fromStdString((dir / name).string()); }

    testsupport::TempDir dir;
    TConfig saved;
};

// The skin and the language files of the program folder (build/bin), as the
// program reads them at start-up; LeaveProgramFolder unloads the language
// again, so that later tests see the texts the form files store.
void UseProgramFolder();
void LeaveProgramFolder();

// The stops of Tab round a shown window, from the focused one round to it
// again, each with the window's picture (its caption drawn active).
inline std::vector<testsupport::TabStop> TabRound(vcl::TCustomForm& form)
{
    form.Perform(WM_NCACTIVATE, TRUE, 0);
    return testsupport::TabRound(&form, [&form] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &form, Qt::Key_Tab);
        form.Perform(WM_NCACTIVATE, TRUE, 0);
    });
}

// The pictures of a round side by side, at the pictures' own scale.
inline QImage SideBySide(const std::vector<testsupport::TabStop>& round)
{
    if (round.empty())
        return {};
    const QImage& first = round.front().shot;
    QImage all(first.width() * int(round.size()), first.height(), QImage::Format_ARGB32);
    all.setDevicePixelRatio(first.devicePixelRatio());
    QPainter p(&all);
    for (size_t i = 0; i < round.size(); ++i)
        p.drawImage(QPointF(double(i) * first.width() / first.devicePixelRatio(), 0), round[i].shot);
    return all;
}

// The main settings in a file of the test's own, holding the text given;
// the settings before come back with the object.
class TestSettings {
public:
    explicit TestSettings(const std::string& ini = {});
    ~TestSettings();
    std::string Path() const { return (dir_ / "Reelpress.ini").string(); }

private:
    testsupport::TempDir dir_;
    TConfig saved_;
};

// Takes the addresses the program asks the desktop to open (http and
// https) while it lives.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    QStringList urls;

public slots:
    void Open(const QUrl& url) { urls << url.toString(); }
};

} // namespace wintest
