#include "FormTestSupport.h"

#include "SkinEngine.h"
#include "TestSupport.h"

#include <QDir>
#include <cstdlib>

namespace formtest {

void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    for (const char16_t* f : {u"Controls", u"SkinForm"})
        ASSERT_TRUE(SkinEngine().LoadSkinFile(f));
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    const QString path = QString(RK_FORMS_TEST_DATA "/%1.png").arg(QString::fromStdString(name));
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariableIsSet("REEL_WRITE_FORM_REFERENCES")) {
        QDir().mkpath(QString(RK_FORMS_TEST_DATA));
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

} // namespace formtest
