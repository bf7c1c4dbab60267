// The program's message boxes on a screen at scale 2: every icon is drawn
// at twice the size, sharp, instead of the style's small picture enlarged.
#include "../MessageBoxLook.h"

#include "MessageIcons.h"

#include <QPainter>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

TEST(MessageBoxScale2, IconsAreDrawnAtTwiceTheirSize)
{
    for (uint32_t icon : {MB_ICONINFORMATION, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONERROR}) {
        const BoxLook look = ShowAndLook(MB_OK | icon, "The DVD has been burnt.");
        ASSERT_FALSE(look.icon.isNull()) << icon;
        EXPECT_DOUBLE_EQ(look.icon.devicePixelRatio(), 2.0) << icon;
        EXPECT_EQ(look.icon.size(), QSize(look.iconSize, look.iconSize) * 2) << icon << ": device pixels";
        if (icon == MB_ICONQUESTION)
            EXPECT_TRUE(MatchesReference(look.picture, "message-box-question-scale2"));
    }
}

// The four icons side by side, as the boxes show them at scale 2.
TEST(MessageBoxScale2, IconLooks)
{
    const QMessageBox::Icon kinds[] = {QMessageBox::Information, QMessageBox::Question, QMessageBox::Warning,
                                       QMessageBox::Critical};
    constexpr int kSize = 48, kDevice = 2 * kSize;
    QImage sheet(4 * kDevice, kDevice, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i) {
        QImage icon = vcl::MessageBoxIcon(kinds[i], kSize, 2.0).toImage();
        icon.setDevicePixelRatio(1);
        p.drawImage(i * kDevice, 0, icon);
    }
    p.end();
    EXPECT_TRUE(MatchesReference(sheet, "message-icons-scale2"));
}

} // namespace
