// The template lists: which settings files are found, what their items
// show, and what a double click applies to the page.
#include "MenuFixture.h"
#include "MenuTemplates.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace menutest;

namespace {

std::vector<std::u16string> ListedFiles(const TRKPhotoView& view)
{
    std::vector<std::u16string> files;
    for (int i = 0; i < view.Photos()->Count(); ++i)
        files.push_back(view.Photos()->Item(i)->FileName());
    return files;
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST_F(MenuTest, ListsEveryShippedTemplateWithThePictureItsKeyNames)
{
    struct Case {
        const char* section;
        const char* key;
        const char* picture;
    };
    const Case cases[] = {
        {"main", "preview", "preview.png"},
        {"main", "frame0_image", "frame.png"},
        {"buttons", "prevbtn", "prev.png"},
        {"buttons", "playbtn", "play.png"},
        {"buttons", "nextbtn", "next.png"},
    };
    const std::u16string root = ProgramTemplates();
    const std::vector<std::u16string> expectedFolders = {
        root + u"Cartoon/cartoon grass/", root + u"Classic/film strip/", root + u"Landscape/sea1/"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        menu->LoadTemplateList(templates, c.section, c.key);
        std::vector<std::u16string> expected;
        for (const std::u16string& folder : expectedFolders)
            expected.push_back(folder + win::ToUtf16(c.picture));
        EXPECT_EQ(ListedFiles(*templates), expected);
        for (const std::u16string& file : ListedFiles(*templates))
            EXPECT_TRUE(std::filesystem::exists(win::ToUtf8(file)));
    }
    TMenu::SetThumbSize(templates, 55, 55);
    EXPECT_EQ(templates->CustomThumbWidth(), 55);
    EXPECT_EQ(templates->CustomThumbHeight(), 55);
}

TEST_F(MenuTest, SearchTakesOnlyLowerCaseIniFilesAndStopsAFolderAtAnEmptyOne)
{
    testsupport::TempDir dir;
    const std::string ini = "[main]\npreview=p.png\n";
    Write(dir / "a/template.ini", ini);
    Write(dir / "b/capital.INI", ini);
    Write(dir / "b/double.x.ini", ini);
    Write(dir / "b/plain.ini", ini);
    Write(dir / "c/1.ini", ini);
    Write(dir / "c/2.ini", "");
    Write(dir / "c/3.ini", ini);
    Write(dir / "c/4/deeper.ini", ini);
    Write(dir / "d/template.ini", ini);
    const std::u16string root = Wide(dir.path()) + u"/";
    EXPECT_EQ(menutemplates::FindTemplateFiles(root),
              (std::vector<std::u16string>{root + u"a/template.ini", root + u"b/plain.ini", root + u"c/1.ini",
                                           root + u"d/template.ini"}));

    // The view shows the folder and the value, or the folder alone without the key.
    menu->SetTemplatesFolder(Wide(dir / "a"));
    menu->LoadTemplateList(templates, "main", "preview");
    EXPECT_EQ(ListedFiles(*templates), (std::vector<std::u16string>{root + u"a/p.png"}));
    menu->LoadTemplateList(templates, "main", "missing");
    EXPECT_EQ(ListedFiles(*templates), (std::vector<std::u16string>{root + u"a/"}));
    menu->SetTemplatesFolder(Wide(dir / "none"));
    menu->LoadTemplateList(templates, "main", "preview");
    EXPECT_EQ(templates->Photos()->Count(), 0);
}

TEST_F(MenuTest, ApplyingTheSelectedItemFitsTheListMode)
{
    for (int i = 0; i < 2; ++i)
        menu->InsertTitle(-1);
    auto selectItem = [&](int index) {
        templates->ClearSelection();
        templates->RowOf(templates->Photos()->Item(index))->SetSelected(true);
    };
    auto templatePath = [&] {
        WCHAR path[MAX_PATH + 1] = {};
        MDGetTemplatePath(menu->CurrentPage(), path, MAX_PATH);
        return std::u16string(path);
    };
    const std::u16string root = ProgramTemplates();

    // A template in list mode 0 (the frame list would not apply it).
    menu->LoadTemplateList(templates, "main", "preview");
    selectItem(1);
    menu->SetListMode(mlFrames);
    menu->ApplyTemplate(0);
    EXPECT_EQ(templatePath(), root + TMenu::kDefaultTemplate);
    menu->SetListMode(mlTemplates);
    menu->ApplyTemplate(0);
    EXPECT_EQ(templatePath(), root + u"Classic/film strip/");

    // A frame picture goes to the focused frame in list mode 1.
    menu->CreateDesigner(designerPanel, notify);
    menu->SetFocus(mkFrame);
    menu->LoadTemplateList(templates, "main", "frame0_image");
    selectItem(0);
    menu->SetListMode(mlFrames);
    menu->ApplyTemplate(1);
    WCHAR frame[MAX_PATH + 1] = {};
    MDGetFrameImage(menu->CurrentPage(), 0, frame, MAX_PATH);
    EXPECT_EQ(std::u16string(frame), root + u"Cartoon/cartoon grass/frame.png");

    // The play button's picture in list mode 3.
    menu->LoadTemplateList(templates, "buttons", "playbtn");
    selectItem(0);
    menu->SetListMode(mlPlayButtons);
    menu->ApplyTemplate(2);
    WCHAR button[MAX_PATH + 1] = {};
    MDGetButtonImage(menu->CurrentPage(), 1, button, MAX_PATH);
    EXPECT_EQ(std::u16string(button), root + u"Cartoon/cartoon grass/play.png");
    EXPECT_EQ(templatePath(), root + u"Classic/film strip/") << "a button leaves the template";
}

namespace {

// The words of a page's free texts (its title first) as the page shows them.
std::vector<std::u16string> FreeTexts(MDPageHandle page)
{
    const int bound = MDGetXmlText(page, nullptr, 0);
    std::u16string xml(size_t(std::max(bound, 1)), u'\0');
    MDGetXmlText(page, reinterpret_cast<WCHAR*>(xml.data()), bound);
    QString own = QString::fromStdU16String(xml.c_str());
    own = own.left(own.indexOf(QStringLiteral("<QZMenuPageTemplate")));
    static const QRegularExpression text(QStringLiteral("<Text>(.*?)</Text>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression content(QStringLiteral("<TextContent>(.*?)</TextContent>"));
    std::vector<std::u16string> words;
    for (auto it = text.globalMatch(own); it.hasNext();) {
        const QString body = it.next().captured(1);
        if (body.contains(QStringLiteral("<IsVisible>1</IsVisible>")))
            words.push_back(content.match(body).captured(1).toStdU16String());
    }
    return words;
}

} // namespace

// Templates applied from other pages than the first leave every page the
// template's own words, in the designer and in the store the disc is made
// from, and each page the title the user typed on it.
TEST_F(MenuTest, EveryPageKeepsItsOwnTitleThroughATemplateChange)
{
    for (int i = 0; i < 17; ++i)
        menu->InsertTitle(-1);
    menu->CreateDesigner(designerPanel, notify);
    menu->LoadTemplateList(templates, "main", "preview");
    menu->SetListMode(mlTemplates);
    auto apply = [&](const char16_t* name, int fromPage) {
        while (menu->PrevPage()) {
        }
        for (int p = 0; p < fromPage; ++p)
            ASSERT_TRUE(menu->NextPage());
        templates->ClearSelection();
        for (int i = 0; i < templates->Photos()->Count(); ++i)
            if (templates->Photos()->Item(i)->FileName().find(name) != std::u16string::npos)
                templates->RowOf(templates->Photos()->Item(i))->SetSelected(true);
        menu->ApplyTemplate(0);
    };
    // Each page's free texts, and whether the store holds the page as the designer composes it.
    auto pages = [&] {
        std::vector<std::vector<std::u16string>> words;
        while (menu->PrevPage()) {
        }
        int p = 0;
        do {
            MDPageHandle page = menu->CurrentPage();
            words.push_back(FreeTexts(page));
            const BITMAPINFOHEADER* stored = MTGetMenuPagePicture(MTGetMenuPage(menu->MenuData(), p));
            const BITMAPINFOHEADER* composed = MDGetPagePix(page);
            EXPECT_TRUE(stored && composed && stored->biSizeImage == composed->biSizeImage &&
                        std::memcmp(stored + 1, composed + 1, composed->biSizeImage) == 0)
                << "store page " << p;
            ++p;
        } while (menu->NextPage());
        return words;
    };
    using Words = std::vector<std::u16string>;
    apply(u"cartoon grass", 0);
    apply(u"film strip", 1);
    const auto film = pages();
    ASSERT_EQ(film.size(), 6u) << "17 titles, 3 a page";
    for (size_t p = 0; p < film.size(); ++p)
        EXPECT_EQ(film[p], (Words{u"Feature Presentation", u"now showing"})) << "page " << p;

    // The title typed on the third page stays there with the next template;
    // the other pages take its own word.
    apply(u"film strip", 2);
    menu->SetFocus(mkText);
    menu->SetTextContent(u"Holidays");
    apply(u"sea1", 4);
    const auto sea = pages();
    ASSERT_EQ(sea.size(), 5u) << "17 titles, 4 a page";
    for (size_t p = 0; p < sea.size(); ++p)
        EXPECT_EQ(sea[p], Words{p == 2 ? u"Holidays" : u"Seaside"}) << "page " << p;
}
