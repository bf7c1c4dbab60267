// Shared pieces of the main window's tests: a temporary home with the XDG
// folders pointing into it, the program folder's skin and language, a
// settings file of the test's own, and a shown main window with its
// start-up run to the end.
#pragma once
#include "DataProcessLib.h"
#include "MainTestKeys.h"
#include "DecoderLib.h"
#include "GuiWindows.h"
#include "MainForm.h"
#include "Menu.h"
#include "PhotoView.h"
#include "Phrasery.h"
#include "PlayerLib.h"
#include "PlayerTestHooks.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKEdit.h"
#include "RKGroupBox.h"
#include "SkinEngine.h"
#include "SteadyPicture.h"
#include "SysConfigs.h"
#include "TestSupport.h"
#include "TypeInto.h"
#include "WinText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace maintest {

// HOME and the XDG folders inside a temporary folder for the object's life.
class TempHome {
public:
    TempHome()
    {
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                              "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
            if (const char* old = std::getenv(v))
                saved_.emplace_back(v, old);
        Set("HOME", home());
        Set("XDG_CONFIG_HOME", home() / ".config");
        Set("XDG_CACHE_HOME", home() / ".cache");
        Set("XDG_STATE_HOME", home() / ".local/state");
        Set("XDG_DATA_HOME", home() / ".local/share");
        Set("XDG_DOCUMENTS_DIR", home() / "Documents");
        std::filesystem::create_directories(home() / "run");
        std::filesystem::permissions(home() / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        Set("XDG_RUNTIME_DIR", home() / "run");
    }
    ~TempHome()
    {
        for (auto& [k, v] : saved_)
            setenv(k.c_str(), v.c_str(), 1);
    }
    std::filesystem::path home() const { return dir_.path() / "home"; }

private:
    static void Set(const char* name, const std::filesystem::path& p) { setenv(name, p.c_str(), 1); }
    testsupport::TempDir dir_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

inline std::filesystem::path ProgramFolder()
{
    return testsupport::programDir();
}

inline void UseProgramSkinAndLanguage()
{
    const QString skin = QString::fromStdString((ProgramFolder() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != skin)
        SkinEngine().SetSkinPath(skin);
    for (const char16_t* f : {u"Controls", u"Pictures", u"SkinForm"})
        SkinEngine().LoadSkinFile(f);
    const std::u16string pattern = win::ToUtf16((ProgramFolder() / "Languages" / "*.dat").string());
    MLInit(reinterpret_cast<const WCHAR*>(pattern.c_str()));
    MLLoadLanguageResByName(reinterpret_cast<const WCHAR*>(u"English"));
}

// The English text of a key.
inline QString English(const char16_t* key)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(MLGetText(reinterpret_cast<const WCHAR*>(key))));
}

// The list's loader thread is done with every item: its thumbnail is made,
// or it could not be (a picture of a failed load stays as it is).
inline bool ThumbnailsDone(const TRKPhotoView* list)
{
    for (int i = 0; i < list->Photos()->Count(); ++i)
        if (!list->Photos()->Item(i)->Built && !list->Photos()->Item(i)->LoadFailed)
            return false;
    return true;
}

inline ::testing::AssertionResult MatchesReference(const QImage& image, const char* name)
{
    return testsupport::matchesReferencePicture(image, QString(REEL_MAIN_TEST_DATA "/%1.png").arg(name),
                                                "REEL_WRITE_MAIN_REFERENCES");
}

// The output page's top as a user meets it choosing an image: the volume
// label with the hint for a refused "é", the image kind, and the image
// field with its folder button and "Open folder" (the space labels below,
// which tell this machine's free space, are left out).
inline QImage ImageOptionsLook(TMainForm& form)
{
    form.Perform(WM_NCACTIVATE, TRUE, 0);
    form.ShowPage(mpOutput, true);
    QTest::mouseClick(form.rbISO->Button(), Qt::LeftButton);
    form.edtISOFileName->SetText(QStringLiteral("/home/viewer/Videos/2026-05-01-101500.iso"));
    form.edtLV->Field()->setFocus();
    form.edtLV->Field()->end(false);
    QTest::sendKeyEvent(QTest::Click, form.edtLV->Field(), Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    QWidget* page = form.Control<QWidget>("pnlBurnerView");
    const QRect rows(0, 0, page->width(), form.gbISOOptions->y() + 60);
    return page->grab(rows).toImage();
}

// The titleset tree with Titleset2 chosen, side by side: left alone (the
// focus on the page button), reached by Tab, and with its selection
// cleared by Ctrl+Space (focused, not selected). Real keys throughout.
inline QImage TitlesetTreeLooks(TMainForm& form)
{
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return {};
    form.acAddSlideExecute();
    form.btnEdit->setFocus();
    QWidget* tree = form.Control<QWidget>("tvStoryBoard");
    const QImage alone = testsupport::steadyGrab(tree);
    if (!TabTo(QStringLiteral("tvStoryBoard")))
        return {};
    const QImage focused = testsupport::steadyGrab(tree);
    Press(Qt::Key_Space, Qt::ControlModifier);
    const QImage unselected = testsupport::steadyGrab(tree);
    QImage all(alone.width() * 3, alone.height(), QImage::Format_ARGB32);
    all.setDevicePixelRatio(alone.devicePixelRatio());
    QPainter p(&all);
    const int w = alone.width() / alone.devicePixelRatio();
    p.drawImage(0, 0, alone);
    p.drawImage(w, 0, focused);
    p.drawImage(2 * w, 0, unselected);
    return all;
}

// The stops whose focus showed little or nothing, each given the focus as a
// user gives it, one under the other: the image field with the keys back on
// it after its dialog, the field's button, the menu music's field and the
// template list (the menu area's frame has pictures of its own).
inline QImage FocusLooks(TMainForm& form)
{
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return {};
    std::vector<QImage> looks;
    form.ShowPage(mpOutput, true);
    QTest::mouseClick(form.rbISO->Button(), Qt::LeftButton);
    form.edtISOFileName->SetText(QStringLiteral("/home/viewer/Videos/2026-05-01-101500.iso"));
    form.ChooseSaveFile = [](const QString&, const QString&, const QString&) { return QString(); };
    if (!TabTo(QStringLiteral("edtISOFileName")))
        return {};
    Press(Qt::Key_Down, Qt::AltModifier);
    looks.push_back(testsupport::steadyGrab(form.edtISOFileName));
    PressTab();
    looks.push_back(testsupport::steadyGrab(form.edtISOFileName));

    const std::u16string templates =
        QString::fromStdString((ProgramFolder() / "templates").string() + "/").toStdU16String();
    form.Menu->SetTemplatesFolder(templates);
    form.Menu->SetTemplatePath(templates + TMenu::kDefaultTemplate);
    form.ShowPage(mpMenu, true);
    form.OpenMenuPage();
    // The template thumbnails come from the list's loader thread.
    auto* list = form.Control<TRKPhotoView>("pvMenu");
    const auto thumbnailsDone = [list] { return list->Photos()->Count() > 0 && ThumbnailsDone(list); };
    for (const char* stop : {"edtMusic", "pvMenu"}) {
        if (!TabTo(QString::fromLatin1(stop)))
            return {};
        if (!testsupport::pumpUntil(thumbnailsDone, std::chrono::seconds(30)))
            return {};
        looks.push_back(testsupport::steadyGrab(form.Control<QWidget>(stop)));
    }
    int width = 0, height = 0;
    const qreal ratio = looks.front().devicePixelRatio();
    for (const QImage& l : looks) {
        width = std::max(width, l.width());
        height += l.height() + int(4 * ratio);
    }
    QImage all(width, height, QImage::Format_ARGB32);
    all.setDevicePixelRatio(ratio);
    all.fill(QColor(0x2B, 0x2F, 0x36));
    QPainter p(&all);
    qreal y = 0;
    for (const QImage& l : looks) {
        p.drawImage(QPointF(0, y), l);
        y += l.height() / ratio + 4;
    }
    return all;
}

// A menu background of the page's 768 x 576 pixels: white, with a black
// square of 240 pixels in its middle, square on the disc's 4:3 screen.
inline std::filesystem::path SquareBackground(const std::filesystem::path& folder)
{
    QImage picture(768, 576, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(264, 168, 240, 240, Qt::black);
    const auto file = folder / "square.png";
    picture.save(QString::fromStdString(file.string()));
    return file;
}

// The box of the dark pixels in the middle of a picture (a fifth of it
// left out on every side, where a page's buttons are), in the picture's own
// (device) pixels.
inline QRect DarkBox(const QImage& shot)
{
    QRect box;
    for (int y = shot.height() / 5; y < shot.height() * 4 / 5; ++y)
        for (int x = shot.width() / 5; x < shot.width() * 4 / 5; ++x)
            if (qGray(shot.pixel(x, y)) < 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The disc's aspect chosen on the output page by a click (16:9 or 4:3), then
// back to the edit page by its button.
inline void ChooseDiscAspect(TMainForm& form, bool wide)
{
    form.ShowPage(mpOutput, true);
    QApplication::processEvents();
    TRKRadioButton* button = wide ? form.rb169 : form.rb43;
    QTest::mouseClick(button->Button(), Qt::LeftButton);
    ASSERT_TRUE(button->Checked());
    QTest::mouseClick(form.btnEdit, Qt::LeftButton, {}, form.btnEdit->rect().center());
    ASSERT_EQ(form.CurrentPage, mpEdit);
}

// A click on the menu preview's picture in the middle of a button's
// rectangle (fractions of the page, as the menu data holds it).
inline void ClickMenuPreview(TMainForm& form, const MTRect& r)
{
    QWidget* picture = form.MenuPicture();
    const QPoint at(int((r.left + r.right) / 2 * picture->width()), int((r.top + r.bottom) / 2 * picture->height()));
    QTest::mouseMove(picture, at);
    QTest::mouseClick(picture, Qt::LeftButton, {}, at);
}

// Title button `title` (counted over the whole menu) clicked in the menu
// preview, the pages turned there with the page buttons from the page
// shown (shownPage); the page that holds the title, -1 when none does.
inline int ClickMenuPreviewTitle(TMainForm& form, int title, int shownPage)
{
    HMENUDATA data = form.Menu->MenuData();
    auto button = [&](int page, auto&& read) {
        HMENUPAGE p = MTGetMenuPage(data, page);
        const auto answer = p ? read(p) : decltype(read(p))();
        if (p)
            MTReleaseMenuPage(p);
        return answer;
    };
    int page = 0, index = title;
    for (int count; page < MTGetMenuPageCount(data) &&
                    index >= (count = button(page, [](HMENUPAGE p) { return int(MTGetTitleButtonCount(p)); }));
         ++page)
        index -= count;
    if (page >= MTGetMenuPageCount(data))
        return -1;
    for (int at = shownPage; at != page; at += at < page ? 1 : -1) {
        const int kind = at < page ? 2 : 0;
        ClickMenuPreview(form, button(at, [kind](HMENUPAGE p) {
                             MTNavButton nav{};
                             MTGetNavButton(p, kind, &nav);
                             return nav.rect;
                         }));
        QApplication::processEvents();
    }
    ClickMenuPreview(form, button(page, [index](HMENUPAGE p) {
                         MTRect r{};
                         MTGetTitleButton(p, index, &r.left, &r.top, &r.right, &r.bottom);
                         return r;
                     }));
    return page;
}

// Double-clicks the menu page's template list item whose picture lies in
// the folder, as the user picks a template; false when none does.
inline bool PickMenuTemplate(TMainForm& form, const QString& folder)
{
    auto* view = form.Control<TRKPhotoView>("pvMenu");
    TRKPhotoItem* item = nullptr;
    for (int i = 0; view && i < view->Photos()->Count() && !item; ++i)
        if (QString::fromStdU16String(view->Photos()->Item(i)->FileName()).contains(folder))
            item = view->Photos()->Item(i);
    if (!item)
        return false;
    const QRect r = view->ItemRect(view->RowOf(item), drBounds);
    QWidget* port = view->ItemView()->viewport();
    const QPoint at = port->mapFrom(view, r.center());
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return true;
}

// The sea template's captions (four titles) as a user types them: the
// first, third and fourth long, the second short, each typed in the text
// panel after a click on it in the menu area; the captions where the
// template centres them, under their frames.
struct TypedCaption {
    int x, y;
    const char* typed;
};
inline constexpr TypedCaption kTypedCaptions[] = {{232, 264, "A Long Caption Under The First Frame"},
                                                  {536, 264, "Zoo"},
                                                  {232, 476, "Another Long Caption At The Right Edge"},
                                                  {536, 476, "Fourth Title With A Long Name"}};

// The menu page with kTypedCaptions typed on the sea template the menu
// starts with, as the menu area shows it; empty when a step failed.
inline QImage TypedCaptionsLook(TMainForm& form)
{
    const std::u16string templates =
        QString::fromStdString((ProgramFolder() / "templates").string() + "/").toStdU16String();
    form.Menu->SetTemplatesFolder(templates);
    if (!form.Menu->SetTemplatePath(templates + TMenu::kDefaultTemplate))
        return {};
    while (form.TitlesetCount() < 4)
        form.acAddSlideExecute();
    while (form.Menu->TitleCount() < form.TitlesetCount())
        form.Menu->InsertTitle(-1);
    form.ShowPage(mpMenu, true);
    form.OpenMenuPage();
    QApplication::processEvents();
    QWidget* area = gui::WidgetOf(MGGetMDHwnd(form.Menu->PageHost()));
    auto* content = form.Control<TRKEdit>("edtSlideText");
    if (!area || !content)
        return {};
    for (const TypedCaption& c : kTypedCaptions) {
        const QString before = content->isVisible() ? content->Text() : QString();
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(c.x * area->width() / 768, c.y * area->height() / 576));
        if (!testsupport::pumpUntil([&] { return content->isVisible() && content->Text() != before; }))
            return {};
        testsupport::typeInto(content, QString::fromLatin1(c.typed));
    }
    return testsupport::steadyGrab(area);
}

// A main window over fresh settings in a temporary home, shown and started.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = SysConfig;
        const auto ini = home.home() / "reelpress.ini";
        std::ofstream(ini) << "[System]\nFullName=Norvale Reelpress Studio\nname=Reelpress\n";
        SysConfig.Init(win::ToUtf16(ini.string()));
        UseProgramSkinAndLanguage();
        form = std::make_unique<TMainForm>();
        if (!programBoxes) {
            form->ShowInfoMessage = [this](const QString& text) { messages << text; };
            form->AskSaveOnClose = [this] {
                ++saveQuestions;
                return saveAnswer;
            };
        }
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->StartupDone(); }, std::chrono::seconds(5)));
    }
    void TearDown() override
    {
        form.reset();
        SysConfig = saved;
    }
    template <typename T>
    T* C(const char* name) const
    {
        T* c = form->Control<T>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    TempHome home;
    TConfig saved;
    // The window's own message boxes (shown, not recorded in messages).
    bool programBoxes = false;
    std::unique_ptr<TMainForm> form;
    QStringList messages;
    int saveQuestions = 0;
    int saveAnswer = 2;  // IDCANCEL
};

// The main window with the media libraries bound, as the program binds them
// at start, and a silent player.
class MediaWindowTest : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        LoadDataProcessLibrary();
        LoadPlayerLibrary();
        LoadDecoderLibrary(DecMgrLib());
        DecInitialize(DecMgrLib());
    }
    void SetUp() override
    {
        VPTestForceSilent(TRUE);
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        VPTestForceSilent(FALSE);
    }
};

} // namespace maintest
