#include "ControlsTestSupport.h"

#include "SkinEngine.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace ctltest {

void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    ASSERT_TRUE(SkinEngine().LoadSkinFile(u"Controls"));
}

void ShowActive(QWidget& window, int w, int h)
{
    window.setGeometry(40, 40, w, h);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    return testsupport::matchesReferencePicture(
        image, QString(RK_CONTROLS_TEST_DATA "/%1.png").arg(QString::fromStdString(name)), "REEL_WRITE_CONTROL_REFERENCES");
}

} // namespace ctltest
