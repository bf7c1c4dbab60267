// Menu XML that must not harm the program: crafted nesting, broken text and
// foreign roots are refused and the menu in hand stays; a declaration naming a
// legacy code page inside the text does not change how it reads.
#include "MenuFixture.h"

namespace {

using namespace menutest;

TEST(HostileMenuXml, IsRefusedAndTheMenuKept)
{
    Menu menu;
    menu.AddTitles(7);
    const std::u16string before = menu.Xml();
    const std::u16string pages = before.substr(before.find(u"<Menus>"));
    const std::u16string nested = win::ToUtf16(testsupport::nestedElements("Menu", 100000));
    const struct {
        const char* name;
        std::u16string xml;
    } cases[] = {
        {"nested 100000 deep", u"<Menus>" + nested + u"</Menus>"},
        {"a page nested 100000 deep", u"<Menus><Menu>" + win::ToUtf16(testsupport::nestedElements("MenuPageInfo", 100000)) +
                                          u"</Menu></Menus>"},
        {"truncated", pages.substr(0, pages.size() / 2)},
        {"wrong root", u"<MenuPageInfo version=\"1.0\"/>"},
        {"a lone surrogate", u"<Menus><Menu><MenuPageInfo>" + std::u16string(1, char16_t(0xD800)) +
                                 u"</MenuPageInfo></Menu></Menus>"},
    };
    testsupport::runOnSmallStack([&] {
        for (const auto& c : cases)
            EXPECT_EQ(MGSetXmlText(menu.host, c.xml.c_str()), 0) << c.name;
    });
    EXPECT_TRUE(menu.Xml() == before);
}

TEST(HostileMenuXml, ALegacyDeclarationInTheTextReadsRight)
{
    Menu menu;
    menu.AddTitles(3);
    MDPageHandle first = MGGetCurrentPage(menu.host);
    MDAddTextItem(first);
    MDSetTextContent(first, u"Caf\u00E9 cr\u00E8me");
    const std::u16string written = menu.Xml();
    const std::u16string legacy =
        u"<?xml version='1.0' encoding='windows-1252'?>" + written.substr(written.find(u"<Menus>"));
    Menu loaded;
    ASSERT_EQ(MGSetXmlText(loaded.host, legacy.c_str()), 1);
    EXPECT_TRUE(loaded.Xml() == written);
}

} // namespace
