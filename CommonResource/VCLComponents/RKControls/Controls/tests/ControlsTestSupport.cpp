/*
 * Prepares what a control test runs against: the skin in the global engine, an active window,
 * form-file text and a picture comparison. The skin and window helpers use ASSERT, which leaves
 * only the helper, so a caller has to check for failure itself.
 */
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

QString FormFileOf(const char* formClass, const std::vector<Placed>& placed, const char* common)
{
    QString file = QString(R"(<?xml version="1.0"?><xform><%1 Name="Form">)").arg(formClass);
    int i = 0;
    for (const Placed& p : placed) {
        // Fills the grid row by row: with i = 7 the column is 2 and the row 1, giving Left = 208
        // and Top = 58.
        file += QString(R"(<%1 Name="%2" Left="%3" Top="%4" Width="90" Height="40" %5 %6/>)")
                    .arg(p.className, p.name)
                    .arg(8 + i % 5 * 100)
                    .arg(8 + i / 5 * 50)
                    .arg(common, p.extra);
        ++i;
    }
    return file + QString("</%1></xform>").arg(formClass);
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    return testsupport::matchesReferencePicture(
        image, QString(RK_CONTROLS_TEST_DATA "/%1.png").arg(QString::fromStdString(name)), "REEL_WRITE_CONTROL_REFERENCES");
}

} // namespace ctltest
