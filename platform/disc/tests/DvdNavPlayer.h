// A player over a built DVD folder or image through libdvdnav, as a set-top
// player goes: to a menu page holding still with its buttons, a button
// pressed, on to the title that plays.
#pragma once
#include <dvdnav/dvdnav.h>

#include <QRect>

#include <cstdint>
#include <filesystem>

namespace disctest {

class DvdNavPlayer {
public:
    explicit DvdNavPlayer(const std::filesystem::path& dvd)
    {
        opened_ = dvdnav_open(&nav_, dvd.string().c_str()) == DVDNAV_STATUS_OK;
    }
    ~DvdNavPlayer()
    {
        if (nav_)
            dvdnav_close(nav_);
    }
    bool Opened() const { return opened_; }

    // Plays until a menu page holds still with its buttons; their number, -1 when none came.
    int RunToMenu()
    {
        for (int i = 0; i < 200000; ++i) {
            const int event = Next();
            if (event < 0)
                return -1;
            if (event == DVDNAV_STILL_FRAME) {
                pci_t* pci = dvdnav_get_current_nav_pci(nav_);
                if (dvdnav_is_domain_vtsm(nav_) && pci && pci->hli.hl_gi.btn_ns > 0)
                    return pci->hli.hl_gi.btn_ns;
                dvdnav_still_skip(nav_);
            }
        }
        return -1;
    }

    // Plays until a title plays; its number (from 1), -1 when none came.
    int RunToTitle()
    {
        for (int i = 0; i < 200000; ++i) {
            const int event = Next();
            if (event < 0)
                return -1;
            if (event == DVDNAV_STILL_FRAME)
                dvdnav_still_skip(nav_);
            if ((event == DVDNAV_CELL_CHANGE || event == DVDNAV_VTS_CHANGE) && dvdnav_is_domain_vts(nav_)) {
                int32_t title = -1, part = -1;
                dvdnav_current_title_info(nav_, &title, &part);
                if (title > 0)
                    return title;
            }
        }
        return -1;
    }

    // Activates button n (from 1) of the menu page shown.
    bool Press(int n)
    {
        pci_t* pci = dvdnav_get_current_nav_pci(nav_);
        return pci && dvdnav_button_select_and_activate(nav_, pci, n) == DVDNAV_STATUS_OK;
    }

    // Button n's area on the menu picture.
    QRect Button(int n)
    {
        pci_t* pci = dvdnav_get_current_nav_pci(nav_);
        const btni_t& b = pci->hli.btnit[n - 1];
        return QRect(QPoint(int(b.x_start), int(b.y_start)), QPoint(int(b.x_end), int(b.y_end)));
    }

private:
    int Next()
    {
        int32_t event = 0, length = 0;
        if (dvdnav_get_next_block(nav_, buffer_, &event, &length) != DVDNAV_STATUS_OK)
            return -1;
        if (event == DVDNAV_WAIT)
            dvdnav_wait_skip(nav_);
        if (event == DVDNAV_STOP)
            return -1;
        return event;
    }

    dvdnav_t* nav_ = nullptr;
    bool opened_ = false;
    uint8_t buffer_[2048];
};

} // namespace disctest
