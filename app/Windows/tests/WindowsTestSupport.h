// What the window tests share: the program folder's Default skin and real
// language file in use, a settings file of the test's own, a recorder of the
// addresses handed to the desktop, and the comparison with the committed
// reference pictures.
#pragma once
#include "SysConfigs.h"
#include "TestSupport.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>

namespace wintest {

// The skin and the language files of the program folder (build/bin), as the
// program reads them at start-up.
void UseProgramFolder();

// The main settings in a file of the test's own, with the text given; the
// settings before come back with the object.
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

// Compares with tests/data/<name>.png; REEL_WRITE_WINDOW_REFERENCES writes it.
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

} // namespace wintest
