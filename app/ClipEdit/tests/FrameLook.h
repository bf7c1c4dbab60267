// The crop frame as it looks: a view without a player (black) with the frame
// shown, and with the focus also the focus border beneath the frame, for
// the reference pictures at scale 1 and 2.
#pragma once
#include "MediaPlayerView.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>

namespace cliptest {

inline QImage CropFrameLook(bool focused = false)
{
    auto panel = std::make_unique<vcl::TPanelControl>(nullptr);
    panel->SetColor(vcl::clGray);
    panel->SetBounds(0, 0, 220, 170);
    auto* view = new TMediaPlayerView(nullptr);
    view->SetParent(panel.get());
    view->SetBounds(10, 10, 200, 150);
    view->SetCropVisible(true);
    view->SetCropRect(RECT{40, 30, 160, 121});
    panel->show();
    if (!QTest::qWaitForWindowExposed(panel.get()))
        return {};
    if (focused) {
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel.get()))
            return {};
        view->SetFocus();
        QApplication::processEvents();
        if (!view->Focused())
            return {};
    }
    const QImage look = panel->grab().toImage();
    delete view;
    return look;
}

inline QString Reference(const char* name)
{
    return QString(CLIPEDIT_TEST_DATA) + "/" + name + ".png";
}

} // namespace cliptest
