#include "MenuFixture.h"

#include "QZLog.h"

#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <filesystem>
#include <span>

using namespace menutest;

namespace {

using Flags = std::vector<int>;

Flags ButtonState(MDPageHandle page)
{
    int state[3] = {-1, -1, -1};
    MDGetButtonState(page, state);
    return Flags{state[0], state[1], state[2]};
}

Flags StoreNavState(HMENUPAGE page)
{
    int prev = -1, play = -1, next = -1;
    MTGetNavButtonState(page, &prev, &play, &next);
    return Flags{prev != 0, play != 0, next != 0};
}

TEST(PageHost, ThirteenTitlesMakeThreePages)
{
    Menu menu;
    menu.AddTitles(13);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6, 1}));
    EXPECT_EQ(menu.StoreTitleButtons(), (std::vector<int>{6, 6, 1}));
    const Flags expected[] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    while (MGPrevMenuPage(menu.host)) {
    }
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(ButtonState(MGGetCurrentPage(menu.host)), expected[p]) << "page " << p;
        HMENUPAGE stored = MTGetMenuPage(menu.store, p);
        EXPECT_EQ(StoreNavState(stored), expected[p]) << "store page " << p;
        const BITMAPINFOHEADER* picture = MTGetMenuPagePicture(stored);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->biWidth, 768);
        EXPECT_EQ(std::abs(picture->biHeight), 576);
        MGNextMenuPage(menu.host);
    }
    // Title buttons are the frame rectangles as fractions of the page.
    double l, t, r, b;
    ASSERT_EQ(MTGetTitleButton(MTGetMenuPage(menu.store, 1), 4, &l, &t, &r, &b), 0);
    EXPECT_NEAR(l, 294 / 768.0, 1e-6);
    EXPECT_NEAR(t, 292 / 576.0, 1e-6);
    EXPECT_NEAR(r, 474 / 768.0, 1e-6);
    EXPECT_NEAR(b, 432 / 576.0, 1e-6);
    MTNavButton next{};
    ASSERT_EQ(MTGetNavButton(MTGetMenuPage(menu.store, 0), 2, &next), 0);
    EXPECT_NEAR(next.rect.left, 450 / 768.0, 1e-6);
}

// The captions of a page's shown title buttons, from the page's own text.
std::vector<std::string> Captions(MDPageHandle page)
{
    const int bound = MDGetXmlText(page, nullptr, 0);
    std::u16string xml(size_t(std::max(bound, 1)), u'\0');
    MDGetXmlText(page, xml.data(), bound);
    QString text = QString::fromStdU16String(xml);
    text = text.left(text.indexOf(QStringLiteral("<QZMenuPageTemplate")));  // the page's own items only
    static const QRegularExpression frameText(
        "<FrameText>.*?<TextContent>(.*?)</TextContent>.*?<IsVisible>(\\d+)</IsVisible>.*?</FrameText>",
        QRegularExpression::DotMatchesEverythingOption);
    std::vector<std::string> captions;
    for (auto it = frameText.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2) != "0")
            captions.push_back(m.captured(1).toStdString());
    }
    return captions;
}

std::vector<std::vector<std::string>> CaptionsOfPages(Menu& menu)
{
    while (MGPrevMenuPage(menu.host)) {
    }
    std::vector<std::vector<std::string>> pages{Captions(MGGetCurrentPage(menu.host))};
    while (MGNextMenuPage(menu.host))
        pages.push_back(Captions(MGGetCurrentPage(menu.host)));
    return pages;
}

std::vector<std::string> Titles(int first, int last)
{
    std::vector<std::string> names;
    for (int t = first; t <= last; ++t)
        names.push_back("Title " + std::to_string(t));
    return names;
}

// Every title button reads its own title's caption on every page, also as
// titles come and go and after the menu is read back.
TEST(PageHost, EachTitleButtonShowsItsOwnCaption)
{
    Menu menu;
    menu.AddTitles(14);
    const std::vector<std::vector<std::string>> fourteen{Titles(1, 6), Titles(7, 12), Titles(13, 14)};
    EXPECT_EQ(CaptionsOfPages(menu), fourteen);

    TLRemoveTitle(menu.list, 0);
    EXPECT_EQ(CaptionsOfPages(menu), (std::vector<std::vector<std::string>>{Titles(1, 6), Titles(7, 12), Titles(13, 13)}));
    menu.AddTitles(1);
    EXPECT_EQ(CaptionsOfPages(menu), fourteen);

    Menu loaded;
    loaded.AddTitles(14);
    ASSERT_EQ(MGSetXmlText(loaded.host, menu.Xml().c_str()), 1);
    EXPECT_EQ(CaptionsOfPages(loaded), fourteen);
    EXPECT_EQ(TLGetTitleName(loaded.list, 8, nullptr, 0), 1) << "numbered captions give the titles no names";
}

// A caption the user gave a title button stays with its title when the
// titles before it go; a menu saved while page two repeated the first
// page's captions reads back numbered for its own titles.
TEST(PageHost, NamedTitlesKeepTheirCaptionsOnOtherPages)
{
    Menu menu;
    menu.AddTitles(8);
    TLSetTitleName(menu.list, 6, u"Holiday");
    TLRemoveTitle(menu.list, -1);  // any change of the titles shows the names
    EXPECT_EQ(CaptionsOfPages(menu)[1], (std::vector<std::string>{"Holiday"}));
    TLRemoveTitle(menu.list, 0);
    auto shifted = Titles(1, 5);
    shifted.push_back("Holiday");
    EXPECT_EQ(CaptionsOfPages(menu), (std::vector<std::vector<std::string>>{shifted}));

    Menu old;
    old.AddTitles(8);
    std::string xml = win::ToUtf8(old.Xml());
    for (const char* own : {"Title 7", "Title 8"}) {
        const size_t at = xml.rfind(own);
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, 7, own[6] == '7' ? "Title 1" : "Title 2");
    }
    Menu reopened;
    reopened.AddTitles(8);
    ASSERT_EQ(MGSetXmlText(reopened.host, win::ToUtf16(xml).c_str()), 1);
    EXPECT_EQ(CaptionsOfPages(reopened)[1], Titles(7, 8));
}

TEST(PageHost, TitlesComingAndGoingAddAndDropPages)
{
    Menu menu;
    menu.AddTitles(13);
    TLRemoveTitle(menu.list, 12);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6}));
    EXPECT_EQ(menu.StoreTitleButtons(), (std::vector<int>{6, 6}));
    EXPECT_EQ(ButtonState(MGGetCurrentPage(menu.host)), (Flags{1, 1, 0}));
    EXPECT_EQ(StoreNavState(MTGetMenuPage(menu.store, 1)), (Flags{1, 1, 0}));
    menu.AddTitles(1);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6, 1}));
    for (int i = 0; i < 7; ++i)
        TLRemoveTitle(menu.list, 0);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6}));
    EXPECT_EQ(menu.StoreTitleButtons(), (std::vector<int>{6}));
    EXPECT_EQ(ButtonState(MGGetCurrentPage(menu.host)), (Flags{0, 1, 0}));
    while (TLGetTitleCount(menu.list) > 0)
        TLRemoveTitle(menu.list, -1);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{0}));
    EXPECT_EQ(ButtonState(MGGetCurrentPage(menu.host)), (Flags{0, 0, 0}));
    EXPECT_EQ(menu.StoreTitleButtons(), (std::vector<int>{0}));
}

// A page that goes while another template is tried, or while its titles
// go, comes back with what the user put on it (an added text, its music)
// when the menu grows to it again, in the template of now; the disc gets
// its music again. A title list given anew starts over.
TEST(PageHost, ADroppedPageComesBackWithWhatTheUserPutOnIt)
{
    Menu menu("Classic/film strip");
    menu.AddTitles(4);
    ASSERT_EQ(menu.FrameCounts(), (std::vector<int>{3, 1}));
    // The template to every page, as the main program gives it.
    auto applyToEveryPage = [&](const char* name) {
        while (MGPrevMenuPage(menu.host)) {
        }
        do
            MDSetTemplatePath(MGGetCurrentPage(menu.host), TemplateFolder(name).c_str());
        while (MGNextMenuPage(menu.host));
    };
    auto lastPage = [&] {
        while (MGNextMenuPage(menu.host)) {
        }
        return MGGetCurrentPage(menu.host);
    };
    auto storedMusic = [&](int p) {
        WCHAR path[260] = {};
        if (p < MTGetMenuPageCount(menu.store))
            MTGetMenuPageAudio(MTGetMenuPage(menu.store, p), path, 260);
        return std::u16string(path);
    };
    auto pageMusic = [](MDPageHandle page) {
        WCHAR path[260] = {};
        MDGetBackgndAudio(page, path, 260);
        return std::u16string(path);
    };
    const std::u16string music = u"/music/second page.wav";
    MDPageHandle second = lastPage();
    const int textsBefore = MDGetTextItemCount(second);
    MDAddTextItem(second);
    MDSetTextContent(second, u"Our second page");
    MDSetBackgndAudio(second, music.c_str());
    ASSERT_EQ(storedMusic(1), music);

    applyToEveryPage("Cartoon/cartoon grass");
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{4}));
    EXPECT_EQ(MTGetMenuPageCount(menu.store), 1);
    applyToEveryPage("Classic/film strip");
    ASSERT_EQ(menu.FrameCounts(), (std::vector<int>{3, 1}));
    MDPageHandle back = lastPage();
    EXPECT_EQ(MDGetTextItemCount(back), textsBefore + 1) << "its text is back";
    EXPECT_EQ(pageMusic(back), music);
    EXPECT_EQ(storedMusic(1), music) << "the disc's page has its music again";
    WCHAR folder[1024] = {};
    MDGetTemplatePath(back, folder, 1024);
    EXPECT_EQ(std::u16string(folder), TemplateFolder("Classic/film strip"));
    int state[3] = {};
    MDGetButtonState(back, state);
    EXPECT_EQ((std::vector<int>{state[0], state[1], state[2]}), (std::vector<int>{1, 1, 0}));

    TLRemoveTitle(menu.list, -1);
    EXPECT_EQ(MTGetMenuPageCount(menu.store), 1);
    menu.AddTitles(1);
    EXPECT_EQ(pageMusic(lastPage()), music) << "back with its title too";

    applyToEveryPage("Cartoon/cartoon grass");
    MGSetTitleList(menu.host, menu.list);
    applyToEveryPage("Classic/film strip");
    ASSERT_EQ(menu.FrameCounts(), (std::vector<int>{3, 1}));
    EXPECT_EQ(pageMusic(lastPage()), u"") << "a new start";
    EXPECT_EQ(MDGetTextItemCount(lastPage()), textsBefore);
}

// A host that holds no title list keeps its pages while the list changes
// (a project load fills the list, then the pages come from its menu XML);
// given the list again, its frames match the titles.
TEST(PageHost, AHostWithoutItsTitleListKeepsItsPages)
{
    Menu menu;
    menu.AddTitles(13);
    const std::u16string written = menu.Xml();
    MGSetTitleList(menu.host, nullptr);
    while (TLGetTitleCount(menu.list) > 0)
        TLRemoveTitle(menu.list, -1);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6, 1}));
    for (int i = 0; i < 13; ++i)
        TLInsertTitle(menu.list, -1);
    ASSERT_EQ(MGSetXmlText(menu.host, written.c_str()), 1);
    MGSetTitleList(menu.host, menu.list);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6, 1}));
    EXPECT_EQ(menu.StoreTitleButtons(), (std::vector<int>{6, 6, 1}));
    // Held again, the list's changes reach the pages.
    TLRemoveTitle(menu.list, -1);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6}));
    MGSetTitleList(menu.host, nullptr);
    TLInsertTitle(menu.list, -1);
    MGSetTitleList(menu.host, menu.list);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6, 1}));
}

// A caption typed on page two is in the menu XML; read back as a project
// load does it (the titles made afresh while the host holds no list, then
// the XML, then the list again), it stays on its title button.
TEST(PageHost, ACaptionTypedOnPageTwoComesBackWithTheMenu)
{
    Menu menu;
    menu.AddTitles(8);
    MGNextMenuPage(menu.host);
    MGSetMDFocus(menu.host, 6, 1);  // after the page's title, frame 0's caption
    MDSetTextContent(MGGetCurrentPage(menu.host), u"Beach day");
    auto typed = Titles(7, 8);
    typed[0] = "Beach day";
    ASSERT_EQ(CaptionsOfPages(menu), (std::vector<std::vector<std::string>>{Titles(1, 6), typed}));
    const std::u16string written = menu.Xml();

    Menu reopened;
    MGSetTitleList(reopened.host, nullptr);
    for (int i = 0; i < 8; ++i)
        TLInsertTitle(reopened.list, -1);
    ASSERT_EQ(MGSetXmlText(reopened.host, written.c_str()), 1);
    MGSetTitleList(reopened.host, reopened.list);
    EXPECT_EQ(CaptionsOfPages(reopened), (std::vector<std::vector<std::string>>{Titles(1, 6), typed}));
    // The title keeps it when the titles before it go.
    TLRemoveTitle(reopened.list, 0);
    EXPECT_EQ(CaptionsOfPages(reopened)[0].back(), "Beach day");
}

// The menu's title of every page, first to last, as the user typed it;
// "-" where it reads the template's own word.
std::vector<std::string> TitlesOfPages(Menu& menu)
{
    while (MGPrevMenuPage(menu.host)) {
    }
    std::vector<std::string> titles;
    do {
        WCHAR own[128] = {u'?'};
        const int typed = MDGetTemplateText(MGGetCurrentPage(menu.host), 0, own, 128);
        titles.push_back(typed == 0 ? "-" : win::ToUtf8(own));
    } while (MGNextMenuPage(menu.host));
    return titles;
}

std::vector<QByteArray> StorePictures(Menu& menu)
{
    std::vector<QByteArray> pictures;
    for (int p = 0; p < MTGetMenuPageCount(menu.store); ++p) {
        const BITMAPINFOHEADER* h = MTGetMenuPagePicture(MTGetMenuPage(menu.store, p));
        pictures.push_back(h ? QByteArray(reinterpret_cast<const char*>(h), int(h->biSize + h->biSizeImage))
                             : QByteArray());
    }
    return pictures;
}

// The menu's title typed on a page is that page's: the page shows it and
// its picture for the disc has it, the other pages and their pictures stay
// as they were; emptied or given back the template's word, so it is on that
// page alone. A page added later starts with the title of the page before it.
TEST(PageHost, EachPageKeepsTheTitleTypedOnIt)
{
    Menu menu;
    menu.AddTitles(13);
    auto type = [&](int page, const char16_t* text) {
        while (MGPrevMenuPage(menu.host)) {
        }
        for (int p = 0; p < page; ++p)
            MGNextMenuPage(menu.host);
        MGSetMDFocus(menu.host, 6, 0);  // the page's title, the first text
        MDSetTextContent(MGGetCurrentPage(menu.host), text);
    };
    const struct {
        const char* step;
        int page;
        const char16_t* typed;
        std::vector<std::string> titles;
    } steps[] = {
        {"typed on the first page", 0, u"Walk Disc B", {"Walk Disc B", "-", "-"}},
        {"typed on the second page", 1, u"Holidays", {"Walk Disc B", "Holidays", "-"}},
        {"emptied on the last page", 2, u"", {"Walk Disc B", "Holidays", ""}},
        {"the template's word on the second page", 1, u"My Movies", {"Walk Disc B", "-", ""}},
        {"typed on the last page", 2, u"Beach", {"Walk Disc B", "-", "Beach"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        const std::vector<QByteArray> before = StorePictures(menu);
        type(s.page, s.typed);
        EXPECT_EQ(TitlesOfPages(menu), s.titles);
        const std::vector<QByteArray> after = StorePictures(menu);
        ASSERT_EQ(after.size(), 3u);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(after[p] != before[p], p == s.page) << "the disc's page " << p;
    }
    menu.AddTitles(6);
    EXPECT_EQ(TitlesOfPages(menu), (std::vector<std::string>{"Walk Disc B", "-", "Beach", "Beach"}))
        << "a page added later";
}

// The menu's title removed on one page goes from that page only, and a
// text the user added there is not taken for it; typed on another page it
// shows there, and the first page stays without.
TEST(PageHost, TheTitleRemovedOnOnePageGoesFromThatPage)
{
    Menu menu;
    menu.AddTitles(13);
    auto shownTexts = [&](int page) {
        while (MGPrevMenuPage(menu.host)) {
        }
        for (int p = 0; p < page; ++p)
            MGNextMenuPage(menu.host);
        return MDGetTextItemCount(MGGetCurrentPage(menu.host));
    };
    const int texts = shownTexts(1);
    shownTexts(0);
    MDPageHandle first = MGGetCurrentPage(menu.host);
    MDAddTextItem(first);
    MDSetTextContent(first, u"Summer");
    MGSetMDFocus(menu.host, 6, 0);
    ASSERT_EQ(MDRemoveCurrentTextItem(first), 0);
    EXPECT_EQ(TitlesOfPages(menu), (std::vector<std::string>{"", "-", "-"}))
        << "no page took the added text for its title";
    EXPECT_EQ(shownTexts(0), texts) << "the title gone, the added text there";
    EXPECT_EQ(shownTexts(1), texts) << "the second page keeps its title";

    MGSetMDFocus(menu.host, 6, 0);
    MDSetTextContent(MGGetCurrentPage(menu.host), u"Walk Disc B");
    EXPECT_EQ(TitlesOfPages(menu), (std::vector<std::string>{"", "Walk Disc B", "-"}));
    EXPECT_EQ(shownTexts(0), texts) << "the first page stays without its title";
}

// The free texts a page shows (its title first, then the template's other
// texts and the user's), each with its place on the page.
std::vector<std::pair<std::string, QString>> ShownFreeTexts(MDPageHandle page)
{
    std::u16string xml(size_t(MDGetXmlText(page, nullptr, 0)), u'\0');
    MDGetXmlText(page, xml.data(), int(xml.size()));
    QXmlStreamReader reader(QString::fromUtf16(xml.c_str()));
    std::vector<std::pair<std::string, QString>> texts;
    QString content, rect;
    bool shown = false;
    while (!reader.atEnd() && reader.name() != QStringLiteral("QZMenuPageTemplate")) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QStringLiteral("TextContent"))
            content = reader.readElementText();
        else if (reader.isStartElement() && reader.name() == QStringLiteral("TextRect"))
            rect = reader.readElementText();
        else if (reader.isStartElement() && reader.name() == QStringLiteral("IsVisible"))
            shown = reader.readElementText() == QStringLiteral("1");
        else if (reader.isEndElement() && reader.name() == QStringLiteral("Text") && shown)
            texts.emplace_back(content.toStdString(), rect);
    }
    return texts;
}

std::vector<std::vector<std::string>> FreeTextsOfPages(Menu& menu)
{
    while (MGPrevMenuPage(menu.host)) {
    }
    std::vector<std::vector<std::string>> pages;
    do {
        pages.emplace_back();
        for (const auto& text : ShownFreeTexts(MGGetCurrentPage(menu.host)))
            pages.back().push_back(text.first);
    } while (MGNextMenuPage(menu.host));
    return pages;
}

// Trying another template loses nothing the user typed or added. On a
// two-page menu of the film strip template (a title and a subheading), the
// sea template (a title only) shows on each page what was typed into either
// text there and the text added; the film strip chosen again shows every
// page as it was,
// the subheading left as the template has it back in its place, and the
// disc's pages are the ones of before.
TEST(PageHost, TryingATemplateLosesNothingTyped)
{
    using Texts = std::vector<std::vector<std::string>>;
    const std::string film = "Feature Presentation", showing = "now showing";
    struct Typing {
        int page;
        int text;  // the page's free text; -1 adds one
        const char16_t* typed;
    };
    const Typing subheading[] = {{0, 1, u"Tonight only"}};
    const Typing titleAndAdded[] = {{1, 0, u"Our Summer"}, {0, -1, u"Credits"}};
    const struct {
        const char* name;
        std::span<const Typing> typing;
        Texts sea;
        Texts back;
    } cases[] = {
        {"nothing typed", {}, {{"Seaside"}, {"Seaside"}}, {{film, showing}, {film, showing}}},
        {"the subheading typed on the first page", subheading, {{"Seaside", "Tonight only"}, {"Seaside"}},
         {{film, "Tonight only"}, {film, showing}}},
        {"the title typed on the second page, a text added on the first", titleAndAdded,
         {{"Seaside", "Credits"}, {"Our Summer"}}, {{film, showing, "Credits"}, {"Our Summer", showing}}},
    };
    auto choose = [](Menu& menu, const char* folder) {
        while (MGPrevMenuPage(menu.host)) {
        }
        do
            ASSERT_EQ(MDSetTemplatePath(MGGetCurrentPage(menu.host), TemplateFolder(folder).c_str()), 1);
        while (MGNextMenuPage(menu.host));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Menu menu("Classic/film strip");
        menu.AddTitles(5);
        ASSERT_EQ(menu.FrameCounts(), (std::vector<int>{3, 2}));
        for (const Typing& t : c.typing) {
            while (MGPrevMenuPage(menu.host)) {
            }
            for (int p = 0; p < t.page; ++p)
                MGNextMenuPage(menu.host);
            MDPageHandle page = MGGetCurrentPage(menu.host);
            if (t.text < 0)
                MDAddTextItem(page);
            else
                MGSetMDFocus(menu.host, 6, t.text);
            MDSetTextContent(page, t.typed);
        }
        const std::vector<QByteArray> before = StorePictures(menu);
        while (MGPrevMenuPage(menu.host)) {
        }
        const auto placesBefore = ShownFreeTexts(MGGetCurrentPage(menu.host));

        choose(menu, "Landscape/sea1");
        EXPECT_EQ(FreeTextsOfPages(menu), c.sea) << "on the sea template";
        choose(menu, "Classic/film strip");
        EXPECT_EQ(FreeTextsOfPages(menu), c.back) << "the film strip again";
        while (MGPrevMenuPage(menu.host)) {
        }
        EXPECT_EQ(ShownFreeTexts(MGGetCurrentPage(menu.host)), placesBefore) << "every text in its place";
        EXPECT_EQ(StorePictures(menu), before) << "the disc's pages as before";
    }
}

// A menu read back gives every page the title it was saved with: typed on
// some pages, different from page to page, or the template's word.
TEST(PageHost, AMenuReadBackKeepsEachPagesTitle)
{
    const struct {
        const char* name;
        std::vector<const char16_t*> typed;  // per page; null: the template's word
        std::vector<std::string> titles;
    } cases[] = {
        {"different on every page", {u"New Heading X", u"Walk Disc B", u"Beach"}, {"New Heading X", "Walk Disc B", "Beach"}},
        {"typed on a later page only", {nullptr, u"Beach", nullptr}, {"-", "Beach", "-"}},
        {"typed nowhere", {nullptr, nullptr, nullptr}, {"-", "-", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Menu menu;
        menu.AddTitles(13);
        for (size_t p = 0; p < c.typed.size(); ++p) {
            while (MGPrevMenuPage(menu.host)) {
            }
            for (size_t q = 0; q < p; ++q)
                MGNextMenuPage(menu.host);
            if (c.typed[p]) {
                MGSetMDFocus(menu.host, 6, 0);
                MDSetTextContent(MGGetCurrentPage(menu.host), c.typed[p]);
            }
        }
        ASSERT_EQ(TitlesOfPages(menu), c.titles);
        const std::u16string xml = menu.Xml();
        Menu reopened;
        MGSetTitleList(reopened.host, nullptr);
        for (int i = 0; i < 13; ++i)
            TLInsertTitle(reopened.list, -1);
        ASSERT_EQ(MGSetXmlText(reopened.host, xml.c_str()), 1);
        MGSetTitleList(reopened.host, reopened.list);
        EXPECT_EQ(TitlesOfPages(reopened), c.titles);
        EXPECT_EQ(reopened.Xml(), xml) << "written again as it was read";
    }
}

TEST(PageHost, ThumbnailsFollowTheirTitles)
{
    Menu menu;
    menu.AddTitles(8);
    TLSetTitleThumbnailPath(menu.list, 7, u"/thumbs/seven.png");
    TLSetTitleThumbnail(menu.list, 7, MDGetPagePix(MGGetCurrentPage(menu.host)),
                        reinterpret_cast<const uint8_t*>(MDGetPagePix(MGGetCurrentPage(menu.host))) + 40);
    MGNextMenuPage(menu.host);
    WCHAR path[MAX_PATH + 1] = {};
    ASSERT_EQ(MDGetThumbnailPath(MGGetCurrentPage(menu.host), 1, path), 0);
    EXPECT_EQ(std::u16string(path), u"/thumbs/seven.png");
}

TEST(PageHost, MoreTitlesThanThumbnailSlots)
{
    Menu menu;
    menu.AddTitles(3);
    for (int slot = 0; slot < TL_THUMBNAIL_SLOTS; ++slot)
        TLSetTitleThumbnailPath(menu.list, slot, win::Format("/thumbs/%d.png", slot).c_str());
    menu.AddTitles(22);
    EXPECT_EQ(menu.FrameCounts(), (std::vector<int>{6, 6, 6, 6, 1}));
    // Title 19 has a slot; title 20 and beyond have none and show no path.
    while (MGPrevMenuPage(menu.host)) {
    }
    for (int i = 0; i < 3; ++i)
        MGNextMenuPage(menu.host);
    WCHAR path[MAX_PATH + 1] = {};
    MDGetThumbnailPath(MGGetCurrentPage(menu.host), 1, path);
    EXPECT_EQ(std::u16string(path), u"/thumbs/19.png");
    MDGetThumbnailPath(MGGetCurrentPage(menu.host), 2, path);
    EXPECT_EQ(std::u16string(path), u"");
    const std::u16string xml = menu.Xml();
    EXPECT_EQ(TLSetMenuXml(menu.list, xml.c_str()), 1);
}

TEST(PageHost, NameChangesChangeNothing)
{
    Menu menu;
    menu.AddTitles(2);
    const std::u16string before = menu.Xml();
    TLSetTitleName(menu.list, 0, u"Renamed");
    EXPECT_TRUE(menu.Xml() == before);
}

TEST(PageHost, BindingAStoreWritesNothingUntilAChange)
{
    Menu menu;
    menu.AddTitles(7);
    HMENUDATA fresh = MTCreateMenuData();
    MGSetMenuData(menu.host, fresh);
    EXPECT_EQ(MTGetMenuPageCount(fresh), 0);
    menu.AddTitles(1);
    EXPECT_EQ(MTGetMenuPageCount(fresh), 2);
    EXPECT_EQ(MTGetTitleButtonCount(MTGetMenuPage(fresh, 1)), 2);
    MTReleaseMenuData(fresh);
}

TEST(PageHost, MenuXmlReadBackAndWrittenAgainIsTheSame)
{
    Menu menu;
    menu.AddTitles(13);
    MDPageHandle first = MGGetCurrentPage(menu.host);
    MDSetBackgndAudio(first, u"/music/theme.mp3");
    MDAddTextItem(first);
    MDSetTextContent(first, u"Summer & friends <2024>");

    const int bound = MGGetXmlText(menu.host, nullptr, 0);
    int sum = 0;
    MGPrevMenuPage(menu.host);
    do
        sum += MDGetXmlText(MGGetCurrentPage(menu.host), nullptr, 0);
    while (MGNextMenuPage(menu.host));
    EXPECT_EQ(bound, 4 * sum);
    const std::u16string written = menu.Xml();
    EXPECT_EQ(MGGetXmlText(menu.host, std::u16string(size_t(bound), u' ').data(), bound),
              int(written.size()) + 1);
    EXPECT_EQ(win::ToUtf8(written).find("<Menus>"), win::ToUtf8(written).find('>') + 1);

    Menu loaded;
    ASSERT_EQ(MGSetXmlText(loaded.host, written.c_str()), 1);
    EXPECT_EQ(loaded.FrameCounts(), (std::vector<int>{6, 6, 1}));
    EXPECT_EQ(loaded.StoreTitleButtons(), (std::vector<int>{6, 6, 1}));
    WCHAR audio[64] = {};
    MTGetMenuPageAudio(MTGetMenuPage(loaded.store, 0), audio, 64);
    EXPECT_EQ(std::u16string(audio), u"/music/theme.mp3");
    const std::u16string again = loaded.Xml();
    EXPECT_TRUE(again == written) << "the text read back writes out the same";
}

TEST(PageHost, MenuXmlRefusals)
{
    Menu menu;
    menu.AddTitles(7);
    const std::u16string before = menu.Xml();
    EXPECT_EQ(MGSetXmlText(menu.host, u"<Menu><Menu/></Menu>"), 0);
    EXPECT_EQ(MGSetXmlText(menu.host, u"<Menus><Menu>"), 0);
    EXPECT_EQ(MGSetXmlText(menu.host, nullptr), 0);
    EXPECT_TRUE(menu.Xml() == before);
    EXPECT_NE(testsupport::readFile(qzlog::FilePath()).find("SetMenuXml failed with error[4]"),
              std::string::npos);
    EXPECT_EQ(MGGetXmlText(nullptr, nullptr, 0), -1);
}

TEST(PageHost, ShippedTemplatePicturesWithThreeTitles)
{
    // The first page of each shipped template with three titles, saved for a person to look at.
    const std::filesystem::path out = std::filesystem::current_path() / "page-pictures";
    std::filesystem::create_directories(out);
    for (const char* name : {"Cartoon/cartoon grass", "Landscape/sea1", "Classic/film strip"}) {
        Menu menu(name);
        menu.AddTitles(3);
        const BITMAPINFOHEADER* picture = MTGetMenuPagePicture(MTGetMenuPage(menu.store, 0));
        ASSERT_NE(picture, nullptr) << name;
        ASSERT_EQ(picture->biBitCount, 32);
        const int height = std::abs(picture->biHeight);
        QImage image(reinterpret_cast<const uchar*>(picture) + picture->biSize, picture->biWidth, height,
                     picture->biWidth * 4, QImage::Format_ARGB32);
        image = image.mirrored(false, picture->biHeight > 0);
        std::string file = name;
        std::replace(file.begin(), file.end(), '/', '-');
        std::replace(file.begin(), file.end(), ' ', '_');
        ASSERT_TRUE(image.save(QString::fromStdString((out / (file + ".png")).string())));
        // Background everywhere, the thumbnails inside their frames.
        EXPECT_EQ(qAlpha(image.pixel(5, 5)), 255) << name;
        double pos[4];
        MDGetFramePos(MGGetCurrentPage(menu.host), 0, pos);
        // A fifth of the way into the frame, beside the title's number.
        const QRgb middle = image.pixel(int((pos[0] * 0.8 + pos[2] * 0.2) * 768), int((pos[1] + pos[3]) / 2 * 576));
        const QColor expected = Thumbnail(0).pixelColor(5, 5);
        EXPECT_NEAR(qRed(middle), expected.red(), 40) << name;
        EXPECT_NEAR(qGreen(middle), expected.green(), 40) << name;
    }
}

} // namespace

namespace {

TEST(PageHost, AwkwardTextsNeverCostAPage)
{
    Menu menu;
    menu.AddTitles(13);
    MDPageHandle first = MGGetCurrentPage(menu.host);
    MDAddTextItem(first);
    const char16_t awkward[] = {u'A', 0x01, u'B', 0xD800, u'C', 0xFFFE, u'D', 0};
    MDSetTextContent(first, awkward);
    const std::u16string written = menu.Xml();
    Menu loaded;
    ASSERT_EQ(MGSetXmlText(loaded.host, written.c_str()), 1);
    EXPECT_EQ(loaded.FrameCounts(), (std::vector<int>{6, 6, 1})) << "every page is saved";
    while (MGPrevMenuPage(loaded.host)) {
    }
    EXPECT_EQ(MDGetTextItemCount(MGGetCurrentPage(loaded.host)), MDGetTextItemCount(first));
}

} // namespace
