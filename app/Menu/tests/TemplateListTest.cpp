// The template lists: which settings files are found, what their items
// show, and what a double click applies to the page.
#include "MenuFixture.h"
#include "MenuTemplates.h"

#include <algorithm>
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
