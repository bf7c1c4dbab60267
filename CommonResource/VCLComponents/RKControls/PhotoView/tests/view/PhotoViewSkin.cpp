// The skin engine's headers and the picture layer's do not meet in one file.
#include "SkinEngine.h"
#include "TestSupport.h"

namespace pvtest {

void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    ASSERT_TRUE(SkinEngine().LoadSkinFile(u"Controls"));
}

} // namespace pvtest
