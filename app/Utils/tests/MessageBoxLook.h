// A message box of the program as the user sees it (in the Default skin's
// colours): its picture and the icon it shows, taken while it is up, and the
// comparison with the committed reference pictures (tests/data).
#pragma once
#include "MessageBoxes.h"
#include "WhenShown.h"
#include "SkinEngine.h"
#include "TestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include <string>

struct BoxLook {
    QImage picture;
    QPixmap icon;
    QMessageBox::Icon kind = QMessageBox::NoIcon;
    int iconSize = 0;  // the style's, in logical pixels
};

inline BoxLook ShowAndLook(uint32_t type, const std::string& text)
{
    const QString skin = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != skin)
        SkinEngine().SetSkinPath(skin);
    BoxLook look;
    testsupport::whenModalShows([&](QWidget* modal) {
        look.picture = modal->grab().toImage();
        if (auto* label = modal->findChild<QLabel*>("qt_msgboxex_icon_label"))
            look.icon = label->pixmap();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            look.kind = box->icon();
        look.iconSize = modal->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    ShowMessageBox(nullptr, text, type);
    return look;
}

// With REEL_WRITE_UTILS_REFERENCES set the picture is written instead.
inline ::testing::AssertionResult MatchesReference(const QImage& image, const char* name)
{
    return testsupport::matchesReferencePicture(image, QString(UTILS_TEST_DATA "/%1.png").arg(name),
                                                "REEL_WRITE_UTILS_REFERENCES");
}
