#include "ItemsTestSupport.h"

#include "Controls.h"
#include "SkinEngine.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace itemtest {

void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    ASSERT_TRUE(SkinEngine().LoadSkinFile(u"Controls"));
}

void UseSkin(const QString& folder, const std::vector<std::pair<QString, QString>>& files)
{
    for (const auto& [name, xml] : files) {
        QFile f(QDir(folder).filePath(name + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.toUtf8());
    }
    if (SkinEngine().SkinPath() == folder)
        SkinEngine().ReloadDefault();
    else
        SkinEngine().SetSkinPath(folder);
}

void ShowActive(QWidget& window, int w, int h)
{
    window.setGeometry(40, 40, w, h);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void StyleForm(QWidget& form)
{
    if (auto* c = dynamic_cast<vcl::TControl*>(&form)) {
        c->SetColor(vcl::TColor(0x00362F2B));
        c->Font().SetName("DejaVu Sans");
        c->Font().SetSize(9);
        c->Font().SetColor(vcl::TColor(0x00EEE9E6));
    }
    form.setFont(QFont("DejaVu Sans", 9));
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    return testsupport::matchesReferencePicture(
        image, QString(RK_ITEMS_TEST_DATA "/%1.png").arg(QString::fromStdString(name)), "REEL_WRITE_ITEM_REFERENCES");
}

bool ShowsColour(const QImage& look, const QRect& where, const QColor& colour)
{
    const QRect r = where & look.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (look.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace itemtest
