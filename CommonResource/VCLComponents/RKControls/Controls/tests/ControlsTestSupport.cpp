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
    const QString path = QString(RK_CONTROLS_TEST_DATA "/%1.png").arg(QString::fromStdString(name));
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariableIsSet("REEL_WRITE_CONTROL_REFERENCES")) {
        QDir().mkpath(QString(RK_CONTROLS_TEST_DATA));
        actual.save(path);
        return ::testing::AssertionSuccess() << "written";
    }
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull())
        return ::testing::AssertionFailure() << "no reference picture " << path.toStdString();
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << name << ": size " << actual.width() << "x" << actual.height()
                                             << ", reference " << expected.width() << "x" << expected.height();
    int64_t off = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(e)) > 8 || std::abs(qGreen(a) - qGreen(e)) > 8 ||
                std::abs(qBlue(a) - qBlue(e)) > 8 || std::abs(qAlpha(a) - qAlpha(e)) > 8)
                ++off;
        }
    if (off * 200 > int64_t(actual.width()) * actual.height()) {
        actual.save(QString("%1-actual.png").arg(QString::fromStdString(name)));
        return ::testing::AssertionFailure() << name << ": " << off << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

} // namespace ctltest
