// A small stand-in for the main window's edit page: the player panel and the
// transition panel at one place, the player buttons, the position bar and
// the time texts, a real preview player over them and the controls'
// controller connected. The window gets the player's notifications and the
// position timer as the main window does. Settings and documents live in a
// home folder of the test's own.
#pragma once
#include "PreviewControls.h"

#include "Controls.h"
#include "RKLabel.h"
#include "RKSkinButton.h"
#include "RKTrackBar.h"
#include "SysConfigs.h"
#include "TestClips.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace previewtest {

// A home of its own with a documents folder, and the main settings in a
// file there, for the lifetime of the object.
class TestHome {
public:
    TestHome()
    {
        std::filesystem::create_directories(Documents());
        saved_ = SysConfig;
        SysConfig.Init(QString::fromStdString((dir_ / "Reelpress.ini").string()).toStdU16String());
        SysConfig.WriteString(u"System", u"name", u"Reelpress");
        setenv("HOME", Home().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~TestHome()
    {
        SysConfig = saved_;
        setenv("HOME", savedHome_.c_str(), 1);
    }
    std::filesystem::path Home() const { return dir_ / "home"; }
    std::filesystem::path Documents() const { return Home() / "Documents"; }

private:
    testsupport::TempDir dir_;
    TConfig saved_;
    std::string savedHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
};

struct PreviewTestForm {
    PreviewTestForm()
    {
        window = std::make_unique<vcl::TPanelControl>(nullptr);
        window->SetBounds(0, 0, 370, 356);
        window->SetColor(vcl::TColor(0x362F2B));
        auto place = [&](vcl::TControl* c, int x, int y, int w, int h) {
            c->SetParent(window.get());
            c->SetBounds(x, y, w, h);
        };
        pnlVideoPlayer = new vcl::TPanelControl(window.get());
        pnlVideoPlayer->SetColor(vcl::clBlack);
        place(pnlVideoPlayer, 10, 10, 350, 270);
        pnlTransPlayer = new vcl::TPanelControl(window.get());
        place(pnlTransPlayer, 10, 10, 350, 270);
        pnlTransPlayer->SetVisible(false);
        VCTrack = new TRKVideoTrackBar(window.get());
        place(VCTrack, 10, 284, 350, 16);
        auto button = [&](int x, int glyph) {
            auto* b = new TRKSkinButton(window.get());
            place(b, x, 306, 28, 24);
            b->SetSkinName(QStringLiteral("Button"));
            b->SetGlyphSkinName(QStringLiteral("VideoEditForm(%1)").arg(glyph));
            return b;
        };
        btnPlayer = button(10, 10);
        btnPause = button(10, 11);
        btnStop = button(40, 12);
        btnCapture = button(70, 13);
        btnOpen = button(100, 14);
        btnFullScreen = button(130, 15);
        lblPlaytimeinfo = new TRKLabel(window.get());
        place(lblPlaytimeinfo, 240, 310, 120, 18);
        lblPlaytimeinfo->SetCaption(QStringLiteral("00:00:00 / 00:00:00"));
        lblSlideInfo = new TRKLabel(window.get());
        place(lblSlideInfo, 10, 334, 350, 18);
        btnPause->SetVisible(false);
        for (auto* b : {btnStop, btnCapture, btnFullScreen})
            b->SetEnabled(false);

        player = std::make_unique<TVideoPlayer>(window->Handle(), pnlVideoPlayer->Handle(), pnlTransPlayer->Handle());
        player->SetTransitionPictureFolder(
            QString::fromStdString((testsupport::programDir() / "Transitions").string()).toStdU16String());
        TPreviewControlSet set;
        set.btnPlayer = btnPlayer;
        set.btnPause = btnPause;
        set.btnStop = btnStop;
        set.btnCapture = btnCapture;
        set.btnOpen = btnOpen;
        set.btnFullScreen = btnFullScreen;
        set.VCTrack = VCTrack;
        set.lblPlaytimeinfo = lblPlaytimeinfo;
        set.lblSlideInfo = lblSlideInfo;
        set.pnlVideoPlayer = pnlVideoPlayer;
        controls = std::make_unique<TPreviewControls>(player.get(), set);
        controls->Connect();
        controls->ShowInfo = [this](const char16_t* key) { infos.push_back(QString::fromUtf16(key)); };
        controls->ShowText = [this](const QString& text) { texts.push_back(text); };
        controls->Wait = [](int ms) { QTest::qWait(ms); };

        window->SetHandler(WM_QZPLAYER_NOTIFY, [this](vcl::Message& m) {
            ++notifications;
            controls->WMPlayerNotify(m.wParam);
        });
        window->SetHandler(WM_TIMER, [this](vcl::Message& m) {
            if (m.wParam == kPreviewTimerId)
                controls->RefreshPreviewTrack();
        });
        window->show();
        QTest::qWaitForWindowExposed(window.get());
    }

    ~PreviewTestForm()
    {
        controls.reset();
        player.reset();
        window.reset();
    }

    QWindow* Window() { return window->windowHandle(); }
    QPoint In(QWidget* w, QPoint p) { return w->mapTo(window.get(), p); }
    void Click(QWidget* w) { QTest::mouseClick(Window(), Qt::LeftButton, {}, In(w, w->rect().center())); }
    QString Time() const { return lblPlaytimeinfo->Caption(); }

    std::unique_ptr<vcl::TPanelControl> window;
    vcl::TPanelControl* pnlVideoPlayer;
    vcl::TPanelControl* pnlTransPlayer;
    TRKVideoTrackBar* VCTrack;
    TRKSkinButton *btnPlayer, *btnPause, *btnStop, *btnCapture, *btnOpen, *btnFullScreen;
    TRKLabel *lblPlaytimeinfo, *lblSlideInfo;
    std::unique_ptr<TVideoPlayer> player;
    std::unique_ptr<TPreviewControls> controls;
    std::vector<QString> infos;
    std::vector<QString> texts;
    int notifications = 0;
};

} // namespace previewtest
