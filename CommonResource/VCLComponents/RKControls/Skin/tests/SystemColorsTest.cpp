// A skin's own system colours: read with the skin, given to the
// application's palette, and dropped again for a skin without them.
#include "SkinEngine.h"
#include "SkinTestSupport.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

// Gives each test a folder of its own and a fresh engine; the colours under test live outside
// both.
class SkinSystemColors : public ::testing::Test {
protected:
    // The colour table and the application's palette outlast the engine, so without this reset one
    // test's colours would leak into the next.
    void TearDown() override { vcl::ResetSystemColors(); }

    // Writes a minimal skin into a subfolder and returns its path. With empty colorsXml no
    // SystemColors.xml is written; one left by an earlier call with the same name would remain, so
    // names must differ within a test.
    QString Skin(const std::string& name, const std::string& colorsXml)
    {
        const std::filesystem::path folder = dir_.path() / name;
        skintest::WriteSkin(folder, "<Skin><Item name=\"Button\"/></Skin>");
        if (!colorsXml.empty())
            testsupport::writeFile(folder / "SystemColors.xml", colorsXml);
        return QString::fromStdString(folder.string());
    }

    // Declared before the engine and therefore destroyed after it.
    TempDir dir_;
    TRKSkinEngine engine_;
};

TEST_F(SkinSystemColors, TheSkinsColoursReachTheTableAndThePalette)
{
    // Values are in $00BBGGRR order: $00302010 is red 0x10, green 0x20, blue 0x30.
    engine_.SetSkinPath(Skin("dark", "<Skin><Color Name=\"clWindow\" Value=\"$00302010\"/>"
                                     "<Color Name=\"clWindowText\" Value=\"clWhite\"/></Skin>"));
    EXPECT_EQ(vcl::GetSysColor(vcl::COLOR_WINDOW), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(vcl::GetSysColor(vcl::COLOR_WINDOWTEXT), RGB(0xFF, 0xFF, 0xFF));
    // Colours the skin leaves out keep the built-in ones.
    EXPECT_EQ(vcl::GetSysColor(vcl::COLOR_BTNFACE), vcl::BuiltInSystemColors()[vcl::COLOR_BTNFACE]);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Text), QColor(Qt::white));
}

TEST_F(SkinSystemColors, ASkinWithoutThemOrWithABadFileHasTheBuiltInOnes)
{
    // Taken before a skin is set, as the state to which the palette must return.
    const QPalette before = QGuiApplication::palette();
    engine_.SetSkinPath(Skin("dark", "<Skin><Color Name=\"clWindow\" Value=\"$00302010\"/></Skin>"));
    // Without this check the comparisons below would also pass if the first skin's colour had
    // never arrived.
    ASSERT_NE(vcl::GetSysColor(vcl::COLOR_WINDOW), vcl::BuiltInSystemColors()[vcl::COLOR_WINDOW]);
    // Three cases: no colour file, a name that is a fixed colour and not a system one, and a value
    // that is no colour.
    for (const std::string bad : {"", "<Skin><Color Name=\"clRed\" Value=\"0\"/></Skin>",
                                  "<Skin><Color Name=\"clWindow\" Value=\"dark\"/></Skin>"}) {
        // The three texts differ in length, so each case gets its own folder.
        engine_.SetSkinPath(Skin("other" + std::to_string(bad.size()), bad));
        EXPECT_EQ(vcl::GetSysColor(vcl::COLOR_WINDOW), vcl::BuiltInSystemColors()[vcl::COLOR_WINDOW]) << bad;
        EXPECT_EQ(QGuiApplication::palette().color(QPalette::Base), before.color(QPalette::Base)) << bad;
    }
}

// Text stays readable on what it is drawn on in the Default skin's scheme.
TEST(DefaultSkinColors, TextContrastsWithItsBackground)
{
    TRKSkinEngine engine;
    engine.SetSkinPath(QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string()));
    // The weights add up to 1, so the result runs from 0 for black to 255 for white.
    auto luma = [](COLORREF c) { return 0.2126 * GetRValue(c) + 0.7152 * GetGValue(c) + 0.0722 * GetBValue(c); };
    const std::pair<int, int> pairs[] = {
        {vcl::COLOR_WINDOW, vcl::COLOR_WINDOWTEXT},   {vcl::COLOR_BTNFACE, vcl::COLOR_BTNTEXT},
        {vcl::COLOR_BTNFACE, vcl::COLOR_WINDOWTEXT},  {vcl::COLOR_HIGHLIGHT, vcl::COLOR_HIGHLIGHTTEXT},
        {vcl::COLOR_INFOBK, vcl::COLOR_INFOTEXT},     {vcl::COLOR_MENU, vcl::COLOR_MENUTEXT},
    };
    // The absolute difference accepts light text on dark as well as dark on light.
    for (const auto& [back, text] : pairs)
        EXPECT_GT(std::abs(luma(vcl::GetSysColor(back)) - luma(vcl::GetSysColor(text))), 90.0) << back << "/" << text;
    EXPECT_LT(luma(vcl::GetSysColor(vcl::COLOR_WINDOW)), 64.0);  // a dark skin has dark fields
    // This test doesn't use the fixture and has to reset the colours itself. The EXPECT checks
    // above don't leave the function, so the reset also runs after a mismatch.
    vcl::ResetSystemColors();
}

} // namespace
