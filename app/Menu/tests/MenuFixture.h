// A menu wrapper as the main window holds it: a shown window with the
// template photo view, the designer panel, the preview panel and the title
// panel, a message window standing for the main window's notifications, a
// temporary HOME, and the program folder's templates.
#pragma once
#include "Menu.h"

#include "PhotoView.h"
#include "PlayerTestHooks.h"
#include "TestSupport.h"
#include "WinMessages.h"
#include "WinText.h"

#include "Controls.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace menutest {

// HOME and the XDG folders point into a temporary folder for the fixture's life.
class TempHome {
public:
    TempHome()
    {
        for (const char* name : kVars) {
            const char* value = getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
    }
    ~TempHome()
    {
        for (size_t i = 0; i < std::size(kVars); ++i) {
            if (saved_[i])
                setenv(kVars[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVars[i]);
        }
    }

private:
    static constexpr const char* kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    testsupport::TempDir home_;
    std::vector<std::optional<std::string>> saved_;
};

inline std::u16string ProgramTemplates()
{
    return win::ToUtf16((testsupport::programDir() / "templates").string()) + u"/";
}

inline std::u16string Wide(const std::filesystem::path& path)
{
    return win::ToUtf16(path.string());
}

class MenuTest : public ::testing::Test {
protected:
    static constexpr int kDesignerWidth = 360;
    static constexpr int kDesignerHeight = 288;

    void SetUp() override
    {
        VPTestForceSilent(TRUE);
        window = std::make_unique<vcl::TPanelControl>(nullptr);
        window->SetBounds(0, 0, 760, 320);
        templates = new TRKPhotoView(nullptr);
        templates->SetParent(window.get());
        templates->SetBounds(0, 0, 200, 300);
        designerPanel = Panel(210, kDesignerWidth, kDesignerHeight);
        titlePanel = Panel(580, 160, 120);
        previewPanel = Panel(580, 160, 120);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        notify = CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_PAGECOMPOSER_NOTIFY || msg == WM_PAGEGLASS_NOTIFY || msg == WM_QZPLAYER_NOTIFY)
                received.push_back({msg, int(w), int(l)});
            return 0;
        });
        menu = std::make_unique<TMenu>(notify, templates, titlePanel);
        menu->SetTemplatesFolder(ProgramTemplates());
        ASSERT_TRUE(menu->SetTemplatePath(ProgramTemplates() + TMenu::kDefaultTemplate));
    }

    void TearDown() override
    {
        menu.reset();
        DestroyWindow(notify);
        window.reset();
        VPTestForceSilent(FALSE);
    }

    vcl::TPanelControl* Panel(int left, int width, int height)
    {
        auto* panel = new vcl::TPanelControl(nullptr);
        panel->SetParent(window.get());
        panel->SetBounds(left, 0, width, height);
        return panel;
    }

    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    struct Notice {
        UINT msg;
        int wParam;
        int lParam;
    };
    bool Received(UINT msg, int wParam, int lParam) const
    {
        for (const Notice& n : received)
            if (n.msg == msg && n.wParam == wParam && n.lParam == lParam)
                return true;
        return false;
    }

    // Title buttons of each page of the menu data store.
    std::vector<int> StoreTitleButtons() const
    {
        std::vector<int> counts;
        for (int i = 0; i < MTGetMenuPageCount(menu->MenuData()); ++i)
            counts.push_back(MTGetTitleButtonCount(MTGetMenuPage(menu->MenuData(), i)));
        return counts;
    }

    std::u16string Slot(int slot) const
    {
        WCHAR path[MAX_PATH + 1] = {};
        TLGetTitleThumbnailPath(menu->TitleList(), slot, path);
        return path;
    }

    TempHome home;
    std::unique_ptr<vcl::TPanelControl> window;
    TRKPhotoView* templates = nullptr;
    vcl::TPanelControl* designerPanel = nullptr;
    vcl::TPanelControl* titlePanel = nullptr;
    vcl::TPanelControl* previewPanel = nullptr;
    HWND notify = nullptr;
    std::vector<Notice> received;
    std::unique_ptr<TMenu> menu;
};

} // namespace menutest
