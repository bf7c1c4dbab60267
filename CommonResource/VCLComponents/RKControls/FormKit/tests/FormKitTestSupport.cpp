/*
 * Loads the controls skin from Skin/Default under the program folder and hands rendered images,
 * with the path of their PNG in the test data, to the shared picture comparison.
 */
#include "FormKitTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <cstdlib>

namespace formkittest {

void LoadDefaultSkin(TRKSkinEngine& engine)
{
    engine.SetSkinPath(QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string()));
    // A failed load returns from this function only; the calling SetUp or test goes on unless it
    // checks for a fatal failure.
    ASSERT_TRUE(engine.LoadSkinFile(u"Controls"));
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    return testsupport::matchesReferencePicture(
        image, QString(RK_FORMKIT_TEST_DATA "/reference/%1.png").arg(QString::fromStdString(name)), "REEL_WRITE_FORMKIT_REFERENCES");
}

} // namespace formkittest
