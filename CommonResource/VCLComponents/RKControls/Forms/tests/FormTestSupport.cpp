/*
 * Selects and loads the Default skin beside the test program and compares pictures with stored PNG
 * files; the path is set only when it differs, and a failed load ends UseDefaultSkin() but not its
 * caller.
 */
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
    return testsupport::matchesReferencePicture(
        image, QString(RK_FORMS_TEST_DATA "/%1.png").arg(QString::fromStdString(name)), "REEL_WRITE_FORM_REFERENCES");
}

} // namespace formtest
