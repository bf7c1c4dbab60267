// The main window's DVD menu page: the designer, the template lists, the
// text items, the background and title pictures, and each page's music.
#include "MainForm.h"

#include "DecoderLib.h"
#include "GuiWindows.h"
#include "Hints.h"
#include "Menu.h"
#include "PhotoView.h"
#include "PreviewControls.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKSkinButton.h"
#include "RKSpinEdit.h"
#include "SettingsRoutines.h"
#include "SysConfigs.h"
#include "MessageBoxes.h"
#include "WinSystem.h"
#include "WinText.h"
#include "WindowTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>

#include <filesystem>

namespace {

constexpr char16_t kNoMusic[] = u"...";

// The menu may hold at most this many megabytes of music.
constexpr int kMenuMusicLimitMB = 1025;

// The output page's video quality: the rate the music counts at.
int QualityRate(int item)
{
    switch (item) {
    case 1:
        return 7520;
    case 2:
        return 10112;
    default:
        return 5120;
    }
}

bool FileExists(const std::u16string& file)
{
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(QString::fromStdU16String(file).toStdString(), ec);
}

// A colour as the colour field names it, "#RRGGBB".
QString ColourName(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)).name().toUpper();
}

// One row of the designer's selection table: the list the kind shows.
struct DesignerList {
    int kind;
    int listMode;
    int thumb;
    const char* section;
    const char* key;
    int combo;
};
constexpr DesignerList kDesignerLists[] = {{mkBackground, mlTemplates, 95, "main", "preview", 0},
                                           {mkFrame, mlFrames, 90, "main", "frame0_image", 1},
                                           {mkPrevButton, mlPrevButtons, 55, "buttons", "prevbtn", 2},
                                           {mkPlayButton, mlPlayButtons, 55, "buttons", "playbtn", 2},
                                           {mkNextButton, mlNextButtons, 55, "buttons", "nextbtn", 2}};

// Sets what the control shows with its OnChange held back: the program
// showing an item is no change the user made.
template <class TControlType, class TSet>
void WithoutOnChange(TControlType* control, TSet set)
{
    auto change = control->OnChange;
    control->OnChange = nullptr;
    set(*control);
    control->OnChange = change;
}

} // namespace

// ---- making ----

void TMainForm::CreateMenu()
{
    if (Menu)
        return;
    auto* templates = Control<TRKPhotoView>("pvMenu");
    Menu = new TMenu(Handle(), templates, Control<TRKPanel>("pnlTitlePlay"));
    // One title per titleset; the storyboard always holds the first one.
    Menu->InsertTitle(-1);
    if (pnlPrevPlay) {
        Menu->CreatePreviewer(pnlPrevPlay, Handle());
        PlaceInTabChainBefore(MPGetPreviwerHwnd(Menu->Previewer()), "MenuTrack");
    }
    const std::u16string folder = Menu->TemplatesFolder() + TMenu::kDefaultTemplate;
    std::error_code ec;
    if (std::filesystem::is_directory(QString::fromStdU16String(folder).toStdString(), ec))
        Menu->SetTemplatePath(folder);
    if (!ChooseFile)
        ChooseFile = [this](const QString& filter) {
            return OpenFileDialog(this, {}, filter).toStdU16String();
        };
    if (!ShowInfoKey)
        ShowInfoKey = [this](const char16_t* key) {
            ShowWindowMessage(this, LangText(key, QString::fromUtf16(key)), MB_ICONINFORMATION);
        };
    if (!ChooseColour)
        ChooseColour = [this](COLORREF& colour) {
            const QColor chosen = QColorDialog::getColor(
                QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)), this);
            if (!chosen.isValid())
                return false;
            colour = RGB(chosen.red(), chosen.green(), chosen.blue());
            return true;
        };
    ShowTextColour(0);
    ConnectMenuPage();
    ConnectMenuPreview();
}

void TMainForm::DestroyMenu()
{
    delete Menu;
    Menu = nullptr;
}

void TMainForm::ConnectMenuPage()
{
    auto click = [this](const char* name, void (TMainForm::*handler)()) {
        if (auto* c = Control<vcl::TControl>(name)) {
            if (auto* b = dynamic_cast<TRKSkinButton*>(c))
                b->OnClick = [this, handler](QObject*) { (this->*handler)(); };
            else if (auto* b = dynamic_cast<TRKButton*>(c))
                b->OnClick = [this, handler](QObject*) { (this->*handler)(); };
            else if (auto* l = dynamic_cast<TRKLabel*>(c))
                l->OnClick = [this, handler](QObject*) { (this->*handler)(); };
        }
    };
    click("btnAddtext", &TMainForm::btnAddtextClick);
    click("btnPrevMenuPage", &TMainForm::btnPrevMenuPageClick);
    click("btnNextMenuPage", &TMainForm::btnNextMenuPageClick);
    click("btnChangeMusic", &TMainForm::btnChangeMusicClick);
    click("btnclearMusic", &TMainForm::btnclearMusicClick);
    click("btnMusicPlay", &TMainForm::btnMusicPlayClick);
    click("btnMusicStop", &TMainForm::btnMusicstopClick);
    click("btnAddPicture", &TMainForm::btnAddPictureClick);
    click("btnAddThumb", &TMainForm::btnAddThumbClick);
    click("lbldownloadmenu", &TMainForm::lbldownloadmenuClick);
    click("btnDownload", &TMainForm::btnDownloadClick);
    click("RKSkinButton1", &TMainForm::RKSkinButton1Click);
    const struct {
        const char* name;
        int style;
    } styles[] = {{"btnBold", 0}, {"btnItalic", 1}, {"btnUnderline", 2}, {"btnStrikeout", 3}};
    for (const auto& s : styles)
        if (auto* b = Control<TRKSkinButton>(s.name))
            b->OnClick = [this, b, style = s.style](QObject*) { ToggleTextStyle(b, style); };
    if (auto* c = Control<TRKComboBox>("cbTemplates"))
        c->OnChange = [this](QObject*) { cbTemplatesChange(); };
    if (auto* c = Control<TRKComboBox>("cmbFontName"))
        c->OnChange = [this](QObject*) { cmbFontNameChange(); };
    if (auto* c = Control<TRKButtonEdit>("ceFontColor"))
        c->OnButtonClick = [this](QObject*) { ceFontColorChange(); };
    if (auto* e = Control<TRKEdit>("edtSlideText"))
        e->OnChange = [this](QObject*) { edtSlideTextChange(); };
    if (auto* e = Control<TRKSpinEdit>("ComFontSize"))
        e->OnChange = [this](QObject*) { ComFontSizeChange(); };
    // A double click on a thumbnail applies it.
    if (auto* v = Control<TRKPhotoView>("pvMenu"); v && v->ItemView())
        connect(v->ItemView(), &QAbstractItemView::doubleClicked, this, [this] { pvMenuDblClick(); });
}

// ---- the page ----

int TMainForm::MenuTemplateKind() const
{
    return Menu ? Menu->ListMode() : 0;
}

void TMainForm::OpenMenuPage()
{
    if (!Menu)
        return;
    while (Menu->PrevPage()) {
    }
    UpdateMenuPageButtons();
    if (btnMenu && btnMenu->Tag != 1) {
        if (pnlMenu) {
            Menu->CreateDesigner(pnlMenu, Handle());
            PlaceInTabChainBefore(MGGetMDHwnd(Menu->PageHost()), "btnPrevMenuPage");
        }
        btnMenu->Tag = 1;
        designerMade_ = true;
        cbTemplatesChange();
    }
    FollowTurnedPage();
    // The music field and its buttons speak for the page shown (the first),
    // whatever page the menu was left on: titlesets added or removed since
    // may have brought or taken pages. A page's music whose file is gone is
    // no music.
    ShowPageMusic();
    const std::u16string current = Menu->GetCurrentPageMusic();
    if (!current.empty() && !FileExists(current))
        btnclearMusicClick();
}

void TMainForm::UpdateMenuPageButtons()
{
    if (!Menu)
        return;
    const std::array<int, 3> state = Menu->GetButtonState();
    const std::pair<const char*, bool> buttons[] = {{"btnPrevMenuPage", state[0] != 0},
                                                    {"btnNextMenuPage", state[2] != 0}};
    // A button that greys while it has the focus hands it on as Tab would:
    // to the other page button when that has just come back.
    for (const bool enable : {true, false})
        for (const auto& [name, on] : buttons)
            if (auto* b = Control<TRKSkinButton>(name); b && on == enable)
                b->SetEnabled(on);
}

void TMainForm::cbTemplatesChange()
{
    auto* view = Control<TRKPhotoView>("pvMenu");
    auto* combo = Control<TRKComboBox>("cbTemplates");
    if (!Menu || !view || !combo)
        return;
    view->Clear();
    switch (combo->ItemIndex()) {
    case 0:
        TMenu::SetThumbSize(view, 95, 95);
        Menu->LoadTemplateList(view, QStringLiteral("main"), QStringLiteral("preview"));
        Menu->SetFocus(mkPage);
        break;
    case 1:
        TMenu::SetThumbSize(view, 90, 90);
        Menu->LoadTemplateList(view, QStringLiteral("main"), QStringLiteral("frame0_image"));
        Menu->SetFocus(mkFrame);
        break;
    case 2: {
        TMenu::SetThumbSize(view, 55, 55);
        const int mode = Menu->ListMode();
        const char* key = mode == mlPrevButtons ? "prevbtn" : mode == mlNextButtons ? "nextbtn" : "playbtn";
        Menu->LoadTemplateList(view, QStringLiteral("buttons"), QString::fromLatin1(key));
        Menu->SetFocus(mkPlayButton);
        break;
    }
    case 3:
        Menu->SetFocus(mkText);
        break;
    default:
        break;
    }
    if (auto* b = Control<TRKButton>("btnAddThumb"))
        b->SetEnabled(combo->ItemIndex() == 1);
}

void TMainForm::DesignerNotify(vcl::Message& m)
{
    // A text double-clicked, or Return on it in the menu area: its content is edited.
    if (m.wParam == 1 && m.lParam == mkText) {
        EditMenuText();
        return;
    }
    if (m.wParam == 2)
        DesignerItemChosen(int(m.lParam));
}

void TMainForm::DesignerItemChosen(int kind)
{
    auto* view = Control<TRKPhotoView>("pvMenu");
    auto* combo = Control<TRKComboBox>("cbTemplates");
    if (!Menu || !view || !combo)
        return;
    bool skipped = false;
    const DesignerList* list = nullptr;
    for (const DesignerList& l : kDesignerLists)
        if (l.kind == kind)
            list = &l;
    if (list) {
        skipped = Menu->ListMode() == list->listMode;
        if (!skipped) {
            view->Clear();
            Menu->SetListMode(list->listMode);
            TMenu::SetThumbSize(view, list->thumb, list->thumb);
            Menu->LoadTemplateList(view, QString::fromLatin1(list->section), QString::fromLatin1(list->key));
            // Setting the item here runs no template change.
            WithoutOnChange(combo, [&](TRKComboBox& c) { c.SetItemIndex(list->combo); });
            ShowTextPanel(false);
        }
    } else if (kind == mkText) {
        ShowChosenText();
    }
    if (!skipped)
        if (auto* b = Control<TRKButton>("btnAddThumb"))
            b->SetEnabled(combo->ItemIndex() == 1);
}

void TMainForm::ShowTextPanel(bool on)
{
    if (auto* p = Control<TRKPanel>("pnlMenuEdit"))
        p->SetVisible(!on);
    if (auto* p = Control<TRKPanel>("pnlTextEdit"))
        p->SetVisible(on);
}

void TMainForm::ShowChosenText()
{
    if (!Menu)
        return;
    Menu->SetListMode(mlText);
    auto* fonts = Control<TRKComboBox>("cmbFontName");
    const MDTextItemInfo item = Menu->GetCurrentTextItem();
    const QString fontName = QString::fromUtf16(reinterpret_cast<const char16_t*>(item.fontName));
    if (fonts)
        WithoutOnChange(fonts, [&](TRKComboBox& c) {
            c.Items().Clear();
            for (int i = 0; i < TMenu::GetFontCount(); ++i)
                c.Items().Add(QString::fromStdU16String(TMenu::GetFontName(i)));
            // A face the system lacks is still the item's: it is shown as it is.
            if (!fontName.isEmpty() && c.Items().IndexOf(fontName) < 0)
                c.Items().Add(fontName);
            c.SetItemIndex(c.Items().IndexOf(fontName));
        });
    if (auto* e = Control<TRKEdit>("edtSlideText"))
        WithoutOnChange(e, [&](TRKEdit& c) { c.SetText(QString::fromUtf16(reinterpret_cast<const char16_t*>(item.content))); });
    ShowTextColour(COLORREF(item.colour));
    // The style buttons know the item's styles and show them down: a press
    // turns the other way.
    const std::pair<const char*, int> styles[] = {
        {"btnBold", item.bold}, {"btnItalic", item.italic}, {"btnUnderline", item.underline}, {"btnStrikeout", item.strikeout}};
    for (auto [name, on] : styles)
        if (auto* b = Control<TRKSkinButton>(name))
            ShowTextStyle(b, on != 0);
    if (auto* s = Control<TRKSpinEdit>("ComFontSize"); s && item.fontSize > 0)
        WithoutOnChange(s, [&](TRKSpinEdit& c) { c.SetValue(item.fontSize); });
    if (auto* combo = Control<TRKComboBox>("cbTemplates"))
        WithoutOnChange(combo, [](TRKComboBox& c) { c.SetItemIndex(3); });
    ShowTextPanel(true);
}

// The text panel speaks for the text chosen on the page shown, and only
// for it: after a page turn, or a page shown again (the menu page opened
// anew, a project opened), a text chosen there (its handles shown) has its
// panel, whatever list showed before; with none chosen there the text panel
// gives way to the lists as a choice of the item chosen there would.
void TMainForm::FollowTurnedPage()
{
    if (!Menu)
        return;
    if (Menu->HasCurrentTextItem())
        ShowChosenText();
    else if (Menu->ListMode() == mlText)
        DesignerItemChosen(Menu->GetFocusedTitleIndex() >= 0 ? mkFrame : mkBackground);
}

void TMainForm::pvMenuDblClick()
{
    auto* combo = Control<TRKComboBox>("cbTemplates");
    if (!Menu || !combo || combo->ItemIndex() < 0)
        return;
    Menu->ApplyTemplate(combo->ItemIndex());
    if (Menu->ListMode() == mlTemplates) {
        UpdateMenuPageButtons();
        // Pages the new template has no more need of went with their music;
        // the page shown may be another now.
        RecountMenuMusic();
        ShowPageMusic();
    }
}

// ---- the menu area by keyboard ----

QWidget* TMainForm::MenuArea() const
{
    return Menu ? gui::WidgetOf(MGGetMDHwnd(Menu->PageHost())) : nullptr;
}

void TMainForm::FocusMenuArea()
{
    if (QWidget* area = MenuArea(); area && area->isVisible())
        area->setFocus(Qt::TabFocusReason);
}

bool TMainForm::MenuTextEdited() const
{
    return Menu && Menu->ListMode() == mlText && MenuArea();
}

void TMainForm::EditMenuText()
{
    auto* content = Control<TRKEdit>("edtSlideText");
    if (!content || !content->isVisible())
        return;
    content->Field()->setFocus(Qt::OtherFocusReason);
    content->SelectAll();
}

// ---- text items ----

void TMainForm::btnAddtextClick()
{
    if (Menu)
        Menu->AddText();
}

void TMainForm::edtSlideTextChange()
{
    if (auto* e = Control<TRKEdit>("edtSlideText"); e && Menu)
        Menu->SetTextContent(e->Text().toStdU16String());
}

void TMainForm::cmbFontNameChange()
{
    if (auto* c = Control<TRKComboBox>("cmbFontName"); c && Menu)
        Menu->SetTextFont(c->ComboText().toStdU16String());
}

// The colour field opens the colour dialog at the text's colour.
void TMainForm::ceFontColorChange()
{
    ChooseTextColour();
}

// The hidden colour button: the colour chosen colours its edit too.
void TMainForm::RKSkinButton1Click()
{
    COLORREF colour = 0;
    if (!ChooseTextColour(&colour))
        return;
    if (auto* edit = Control<TRKEdit>("RKEdit1"))
        edit->SetColor(vcl::TColor(colour & 0xFFFFFF));
}

bool TMainForm::ChooseTextColour(COLORREF* chosen)
{
    if (!Menu || !ChooseColour)
        return false;
    COLORREF colour = COLORREF(Menu->GetCurrentTextItem().colour);
    if (!ChooseColour(colour))
        return false;
    ShowTextColour(colour);
    Menu->SetTextColor(colour);
    if (chosen)
        *chosen = colour;
    return true;
}

// The colour field names the colour; the swatch beside it shows it.
void TMainForm::ShowTextColour(COLORREF colour)
{
    if (auto* field = Control<TRKButtonEdit>("ceFontColor"))
        field->SetText(ColourName(colour));
    if (auto* swatch = Control<TRKPanel>("pnlFontColor"))
        swatch->SetColor(vcl::TColor(colour & 0xFFFFFF));
}

void TMainForm::ComFontSizeChange()
{
    auto* s = Control<TRKSpinEdit>("ComFontSize");
    if (!s || !Menu)
        return;
    const QString text = s->Text().trimmed();
    bool number = false;
    const int typed = text.toInt(&number);
    if (number && typed > 200)
        s->SetText(QStringLiteral("200"));
    else if (text.isEmpty())
        s->SetText(QStringLiteral("4"));
    Menu->SetTextFontSize(s->Value());
}

void TMainForm::ToggleTextStyle(TRKSkinButton* button, int style)
{
    if (!button || !Menu)
        return;
    const bool on = button->Tag == 0;
    Menu->SetTextStyle(style, on ? -1 : 0);
    ShowTextStyle(button, on);
}

// A style button remembers its style in its tag and shows it on by staying down.
void TMainForm::ShowTextStyle(TRKSkinButton* button, bool on)
{
    button->Tag = on ? 1 : 0;
    button->SetDown(on);
}

// ---- pages and music ----

void TMainForm::ShowPageMusic()
{
    auto* music = Control<TRKEdit>("edtMusic");
    if (!music || !Menu)
        return;
    const std::u16string file = Menu->GetCurrentPageMusic();
    music->SetText(file.empty() ? QString::fromUtf16(kNoMusic) : QString::fromStdU16String(file));
    const bool has = music->Text() != QString::fromUtf16(kNoMusic);
    if (auto* b = Control<TRKButton>("btnclearMusic"))
        b->SetEnabled(has);
    if (auto* b = Control<TRKSkinButton>("btnMusicPlay"))
        b->SetEnabled(has);
}

void TMainForm::btnPrevMenuPageClick()
{
    if (!Menu)
        return;
    btnMusicstopClick();
    Menu->PrevPage();
    ShowPageMusic();
    UpdateMenuPageButtons();
    FollowTurnedPage();
}

void TMainForm::btnNextMenuPageClick()
{
    if (!Menu)
        return;
    btnMusicstopClick();
    Menu->NextPage();
    ShowPageMusic();
    UpdateMenuPageButtons();
    FollowTurnedPage();
}

// Every page's music counts, each page once.
double TMainForm::SumMenuMusic() const
{
    if (!Menu || !Menu->MenuData())
        return 0;
    double total = 0;
    for (int i = 0; i < MTGetMenuPageCount(Menu->MenuData()); ++i) {
        const std::u16string file = Menu->GetPageMusic(i);
        if (!file.empty())
            total += TVideoPlayer::GetAudioFileLength(file, nullptr);
    }
    return total;
}

void TMainForm::btnChangeMusicClick()
{
    auto* play = Control<TRKSkinButton>("btnMusicPlay");
    if (!(play && play->Tag == 1))
        CloseMusicPlayer();
    const std::u16string file = ChooseFile ? ChooseFile(LangText(u"VF_AudioFilter", QStringLiteral("Audio files|*.mp3;*.wav;*.ogg;*.m4a;*.wma"))) : std::u16string();
    if (file.empty())
        return;
    btnMusicstopClick();
    ChangeMenuMusic(file);
}

void TMainForm::ChangeMenuMusic(const std::u16string& file)
{
    if (!Menu || IsSwfFile(file) || !FileExists(file))
        return;
    if (auto* music = Control<TRKEdit>("edtMusic")) {
        const std::u16string shown = music->Text().trimmed().toStdU16String();
        if (!shown.empty() && shown != kNoMusic && !FileExists(shown))
            btnclearMusicClick();
    }
    if (!DecInitialize(DecMgrLib()))
        return;
    int audioStreams = 0;
    try {
        if (MediaFileInfo* info = DecGetFileInfo(DecMgrLib(), file, 0)) {
            if (info->titleCount > 0 && info->titles)
                audioStreams = info->titles[0].audioCount;
            DecFreeFileInfo(DecMgrLib(), info);
        }
    } catch (...) {
        audioStreams = 0;
    }
    if (audioStreams < 1) {
        ShowInfoKey(u"Info_MusicError");
        return;
    }
    // The menu's music as it would be: every page's, the current page's
    // replaced by the new file.
    const std::u16string current = Menu->GetCurrentPageMusic();
    const double others =
        SumMenuMusic() - (current.empty() ? 0 : TVideoPlayer::GetAudioFileLength(current, nullptr));
    const double length = others + TVideoPlayer::GetAudioFileLength(file, nullptr);
    auto* quality = cbVideoquality;
    const int rate = QualityRate(quality ? quality->ItemIndex() : 0);
    const int megabytes = int(rate * length / 8 / 1024 + 0.5);
    if (megabytes >= kMenuMusicLimitMB) {
        ShowInfoKey(u"Info_CreateMenuFailed");
        return;
    }
    Menu->SetPageMusic(file);
    RecountMenuMusic();
    // The page has music now: its Remove and Play act on it, whatever
    // length the file tells.
    ShowPageMusic();
}

void TMainForm::btnclearMusicClick()
{
    if (!Menu)
        return;
    btnMusicstopClick();
    Menu->SetPageMusic({});
    RecountMenuMusic();
    if (auto* music = Control<TRKEdit>("edtMusic"))
        music->SetText(QString::fromUtf16(kNoMusic));
    if (auto* b = Control<TRKButton>("btnclearMusic"))
        b->SetEnabled(false);
    if (auto* b = Control<TRKSkinButton>("btnMusicPlay"))
        b->SetEnabled(false);
}

void TMainForm::btnMusicPlayClick()
{
    auto* play = Control<TRKSkinButton>("btnMusicPlay");
    auto* music = Control<TRKEdit>("edtMusic");
    if (!play || !music)
        return;
    btnMusicstopClick();
    const std::u16string file = music->Text().trimmed().toStdU16String();
    if (!FileExists(file)) {
        ShowInfoKey(u"INF_NOMusic");
        return;
    }
    // The earlier play goes with what it posted and the window has not
    // handled yet (its end, say): the events let through below must not
    // take that for the end of this play.
    CloseMusicPlayer();
    play->Tag = 1;
    ShowMusicButton(true);
    QApplication::processEvents();
    PlayAudioFile(file);
}

void TMainForm::btnMusicstopClick()
{
    auto* play = Control<TRKSkinButton>("btnMusicPlay");
    if (!play || play->Tag != 1)
        return;
    CloseMusicPlayer();
    play->Tag = 0;
    ShowMusicButton(false);
}

// Play and Stop share one place: the one shown takes over the hint, so the
// hint under the mouse says what a click now does.
void TMainForm::ShowMusicButton(bool stop)
{
    auto* play = Control<TRKSkinButton>("btnMusicPlay");
    auto* stopButton = Control<TRKSkinButton>("btnMusicStop");
    if (!play || !stopButton)
        return;
    TRKSkinButton* shown = stop ? stopButton : play;
    TRKSkinButton* hidden = stop ? play : stopButton;
    vcl::THintManager& hints = vcl::THintManager::Instance();
    const bool hinted = hints.HintControl() == hidden;
    shown->SetVisible(true);
    hidden->SetVisible(false);
    if (hinted) {
        const QPoint at = QCursor::pos();
        hints.HintMouseMessage(shown, POINT{at.x(), at.y()});
    }
}

void TMainForm::StopMenuMusic()
{
    btnMusicstopClick();
}

void TMainForm::CloseMusicPlayer()
{
    if (PlayState == 1 || PlayState == 2)
        acStopExecute();
    else if (VideoPlayer)
        VideoPlayer->Close();
}

void TMainForm::RecountMenuMusic()
{
    MenuMusicLength = SumMenuMusic();
    RefreshUsageGauge();
}

// ---- pictures and links ----

void TMainForm::btnAddPictureClick()
{
    if (!Menu || !ChooseFile)
        return;
    const std::u16string file = ChooseFile(LangText(u"BF_PictureFilter", QStringLiteral("Pictures|*.jpg;*.jpeg;*.png;*.bmp")));
    if (FileExists(file))
        Menu->SetBackground(file);
}

void TMainForm::btnAddThumbClick()
{
    if (!Menu || !ChooseFile)
        return;
    const std::u16string file = ChooseFile(LangText(u"BF_PictureFilter", QStringLiteral("Pictures|*.jpg;*.jpeg;*.png;*.bmp")));
    const int title = Menu->GetFocusedTitleIndex();
    if (!FileExists(file) || title < 0)
        return;
    TLSetTitleThumbnailPath(Menu->TitleList(), title, reinterpret_cast<const WCHAR*>(file.c_str()));
    Menu->SetTitleThumbnail(title, file);
}

void TMainForm::lbldownloadmenuClick()
{
    OpenMenusPage("DownMenusURL");
}

// The hidden Down button: the page of free menus, [HTTP] FreeMenusPage.
void TMainForm::btnDownloadClick()
{
    OpenMenusPage("FreeMenusPage");
}

void TMainForm::OpenMenusPage(const char* key)
{
    const std::u16string address = ReadDescrambledSetting("HTTP", key);
    if (address.empty()) {
        if (ShowInfoKey)
            ShowInfoKey(u"INF_NoMenuAddress");
        return;
    }
    if (OpenAddress)
        OpenAddress(address);
}
