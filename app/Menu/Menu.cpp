#include "Menu.h"

#include "DibImage.h"
#include "ImageProcLib.h"
#include "LaneReader.h"
#include "MenuTemplates.h"
#include "PageGlass.h"
#include "PhotoView.h"
#include "PlayerLib.h"
#include "WinText.h"

#include "Controls.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>

namespace {

// The title preview's pictures: small (the disc's shape within this), at the
// NTSC rate, for the preview only.
constexpr int kPreviewWidth = 360;
constexpr int kPreviewHeight = 240;
constexpr double kPreviewRate = 30000.0 / 1001.0;
constexpr int kPreviewSampleRate = 48000;
constexpr int kPreviewChannels = 2;
constexpr int kPreviewMode = 0;

// A thumbnail-path slot that names nothing (the title list takes no empty path).
constexpr const char16_t* kNoThumbnailPath = u" ";

// The disc's menus are shown 4:3 (the job encodes them so whatever shape the
// titles have): the designer and the preview show the page in that shape,
// as large as the panel allows and in its middle.
constexpr int kScreenWide = 4;
constexpr int kScreenHigh = 3;

RECT ScreenInPanel(const vcl::TWinControl& panel)
{
    const int width = panel.Width(), height = panel.Height();
    const int w = std::min(width, (height * kScreenWide + kScreenHigh / 2) / kScreenHigh);
    const int h = std::min(height, (width * kScreenHigh + kScreenWide / 2) / kScreenWide);
    const int left = (width - w) / 2, top = (height - h) / 2;
    return RECT{left, top, left + w, top + h};
}

bool FileExists(const std::u16string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(win::ToUtf8(path), error);
}

std::u16string UpperExtension(const std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || path.find(u'/', dot) != std::u16string::npos)
        return {};
    return QString::fromStdU16String(path.substr(dot + 1)).toUpper().toStdU16String();
}

std::u16string SlotPath(TLHANDLE titles, int slot)
{
    WCHAR buffer[MAX_PATH + 1] = {};
    if (slot >= 0 && slot < TL_THUMBNAIL_SLOTS)
        TLGetTitleThumbnailPath(titles, slot, buffer);
    return buffer;
}

} // namespace

// ---- life -------------------------------------------------------------------

TMenu::TMenu(HWND notifyWindow, TRKCustomPhotoView* templateView, vcl::TWinControl* playerHost)
    : templateView_(templateView), notifyWindow_(notifyWindow), playerHost_(playerHost),
      templatesFolder_((QCoreApplication::applicationDirPath() + "/templates/").toStdU16String())
{
    host_ = MGCreatePageHost();
    titles_ = TLCreate();
    store_ = MTCreateMenuData();
    page_ = nullptr;
    MGSetTitleList(host_, titles_);
    MGSetMenuData(host_, store_);
    CreatePlayer();
}

TMenu::~TMenu()
{
    if (preview_)
        MPDestroy(preview_);
    preview_ = nullptr;
    if (titles_)
        TLRlease(titles_);
    titles_ = nullptr;
    if (host_)
        MGDestroyPageHost(host_);
    host_ = nullptr;
    page_ = nullptr;
    if (player_) {
        TPlayerLib& lib = PlayerLib();
        ::VPStop(lib, player_);
        ::VPDestroy(lib, player_);
        player_ = nullptr;
        playerView_ = nullptr;
    }
    DestroyPreviewSources();
    // The page host and the preview keep references of their own, released
    // above; this one is ours.
    if (store_)
        MTReleaseMenuData(store_);
    store_ = nullptr;
}

void TMenu::CreatePlayer()
{
    TPlayerLib& lib = PlayerLib();
    try {
        LoadPlayerLibrary(lib);
    } catch (const std::exception&) {
        return; // no player: the title preview is not offered
    }
    player_ = ::VPCreate(lib);
    if (!player_)
        return;
    if (playerHost_) {
        const RECT rect{0, 0, playerHost_->ClientWidth(), playerHost_->ClientHeight()};
        playerView_ = ::VPCreateView(lib, player_, playerHost_->Handle(), &rect, nullptr, kViewStretch);
    }
    ::VPSetCallBack(lib, player_, notifyWindow_);
}

void TMenu::CreatePreviewer(vcl::TWinControl* panel, HWND notifyWindow)
{
    if (!panel || preview_)
        return;
    const RECT screen = ScreenInPanel(*panel);
    preview_ = MPCreate(panel->Handle(), screen.left, screen.top, screen.right, screen.bottom);
    MPRegisterMsgHwnd(preview_, notifyWindow);
}

void TMenu::CreateDesigner(vcl::TWinControl* panel, HWND notifyWindow)
{
    if (!panel)
        return;
    MGRegisterMsgHwnd(host_, notifyWindow);
    const RECT screen = ScreenInPanel(*panel);
    MGCreateMDWindow(host_, panel->Handle(), screen.left, screen.top, screen.right, screen.bottom);
    Repaint();
}

// ---- pages ------------------------------------------------------------------

MDPageHandle TMenu::CurrentPage() const
{
    return host_ ? MGGetCurrentPage(host_) : nullptr;
}

MDPageHandle TMenu::Page()
{
    page_ = CurrentPage();
    return page_;
}

void TMenu::Repaint()
{
    if (host_)
        MGUpdateMDWindow(host_);
}

bool TMenu::NextPage()
{
    if (!host_)
        return false;
    const bool turned = MGNextMenuPage(host_) != 0;
    Page();
    return turned;
}

bool TMenu::PrevPage()
{
    if (!host_)
        return false;
    const bool turned = MGPrevMenuPage(host_) != 0;
    Page();
    return turned;
}

std::array<int, 3> TMenu::GetButtonState() const
{
    std::array<int, 3> state{};
    if (host_)
        MGGetButtonState(host_, state.data());
    return state;
}

int TMenu::GetFocusedTitleIndex() const
{
    return host_ ? MGGetCurFrameTotalIndex(host_) : -1;
}

void TMenu::SetFocus(int kind)
{
    if (host_)
        MGSetMDFocus(host_, kind, 0);
}

// ---- templates ----------------------------------------------------------------

void TMenu::SetTemplatesFolder(const std::u16string& folder)
{
    templatesFolder_ = folder;
    if (!templatesFolder_.empty() && templatesFolder_.back() != u'/')
        templatesFolder_ += u'/';
}

bool TMenu::SetTemplatePath(const std::u16string& folder)
{
    MDPageHandle page = Page();
    return page && MDSetTemplatePath(page, folder.c_str()) != -1;
}

void TMenu::ApplyTemplate(int kind)
{
    if (!templateView_)
        return;
    const std::vector<TRKPhotoItem*> selected = templateView_->SelectedPhotos();
    if (selected.empty())
        return;
    const std::u16string picture = selected.front()->FileName();
    MDPageHandle page = Page();
    if (!page)
        return;
    bool applied = false;
    if (kind == 0 && listMode_ == mlTemplates) {
        applied = SetTemplateOfEveryPage(menutemplates::FolderOf(picture));
    } else if (kind == 1 && listMode_ == mlFrames) {
        applied = MDSetFrameImage(page, -1, picture.c_str()) != -1;
    } else if (kind == 2) {
        if (listMode_ >= mlPrevButtons && listMode_ <= mlNextButtons)
            MDSetButtonImage(page, listMode_ - mlPrevButtons, picture.c_str());
        applied = true;
    }
    if (applied)
        Repaint();
}

// A menu has one look: the template goes to every page, first to last (a
// page shown takes its frames from the later pages when the template holds
// more), and the page the user was on stays current. Each page keeps the
// title (and the template's other texts) typed on it, or takes the new
// template's own words where nothing was typed.
bool TMenu::SetTemplateOfEveryPage(const std::u16string& folder)
{
    int current = 0;
    while (PrevPage())
        ++current;
    bool applied = true;
    do {
        MDPageHandle page = Page();
        applied = page && MDSetTemplatePath(page, folder.c_str()) != -1 && applied;
    } while (NextPage());
    while (PrevPage()) {
    }
    for (int i = 0; i < current && NextPage(); ++i) {
    }
    return applied;
}

void TMenu::LoadTemplateList(TRKCustomPhotoView* view, const QString& section, const QString& key)
{
    if (!view)
        return;
    view->Photos()->Clear();
    const std::vector<std::u16string> files = menutemplates::FindTemplateFiles(templatesFolder_);
    view->LockRedraw();
    for (const std::u16string& file : files)
        view->Photos()->AddFile(QString(),
                                menutemplates::TemplatePicture(file, section.toStdU16String(), key.toStdU16String()));
    view->UnlockRedraw();
}

void TMenu::SetThumbSize(TRKCustomPhotoView* view, int width, int height)
{
    if (!view)
        return;
    view->SetCustomThumbWidth(width);
    view->SetCustomThumbHeight(height);
}

// ---- texts ------------------------------------------------------------------

void TMenu::AddText()
{
    if (MDPageHandle page = Page())
        MDAddTextItem(page);
    Repaint();
}

void TMenu::SetTextContent(const std::u16string& text)
{
    MDSetTextContent(Page(), text.c_str());
    Repaint();
}

void TMenu::SetTextColor(COLORREF colour)
{
    MDSetTextColor(Page(), colour);
    Repaint();
}

void TMenu::SetTextFont(const std::u16string& name)
{
    if (name.empty())
        return;
    MDSetTextFont(Page(), name.c_str());
    Repaint();
}

void TMenu::SetTextFontSize(int size)
{
    if (size <= 0)
        return;
    MDSetTextFontSize(Page(), size);
    Repaint();
}

void TMenu::SetTextStyle(int style, int value)
{
    MDSetTextStyle(Page(), style, value);
    Repaint();
}

MDTextItemInfo TMenu::GetCurrentTextItem() const
{
    MDTextItemInfo info{};
    if (MDPageHandle page = CurrentPage())
        MDGetCurrentTextItem(page, &info);
    return info;
}

bool TMenu::HasCurrentTextItem() const
{
    MDTextItemInfo info{};
    info.fontSize = -1;  // the page leaves the record as it is without a chosen text
    if (MDPageHandle page = CurrentPage())
        MDGetCurrentTextItem(page, &info);
    return info.fontSize >= 0;
}

int TMenu::GetFontCount()
{
    return MDGetSupportFontCount();
}

std::u16string TMenu::GetFontName(int index)
{
    WCHAR name[33] = {};
    if (MDGetSupportFontName(index, name) != 0)
        return {};
    return name;
}

// ---- background and music -------------------------------------------------------

void TMenu::SetBackground(const std::u16string& picture)
{
    if (picture.empty())
        return;
    MDSetBackgndPicture(Page(), picture.c_str());
    Repaint();
}

void TMenu::SetPageMusic(const std::u16string& file)
{
    MDSetBackgndAudio(Page(), file.c_str());
}

std::u16string TMenu::GetCurrentPageMusic() const
{
    WCHAR path[512] = {};
    if (MDPageHandle page = CurrentPage())
        MDGetBackgndAudio(page, path, 512);
    path[511] = 0;
    return path;
}

std::u16string TMenu::GetPageMusic(int page) const
{
    WCHAR path[512] = {};
    if (HMENUPAGE p = store_ ? MTGetMenuPage(store_, page) : nullptr)
        MTGetMenuPageAudio(p, path, 512);
    path[511] = 0;
    return path;
}

// ---- titles -----------------------------------------------------------------

void TMenu::InsertTitle(int index)
{
    if (titles_)
        TLInsertTitle(titles_, index);
}

void TMenu::RemoveTitle(int index)
{
    if (!titles_)
        return;
    // The slots are numbered by title: the later titles' slots move up with
    // their titles, and the last one is freed.
    if (index >= 0 && index < TL_THUMBNAIL_SLOTS) {
        for (int slot = index; slot + 1 < TL_THUMBNAIL_SLOTS; ++slot) {
            const std::u16string next = SlotPath(titles_, slot + 1);
            TLSetTitleThumbnailPath(titles_, slot, next.empty() ? kNoThumbnailPath : next.c_str());
        }
        TLSetTitleThumbnailPath(titles_, TL_THUMBNAIL_SLOTS - 1, kNoThumbnailPath);
    }
    TLRemoveTitle(titles_, index);
    Repaint();
}

// While the page host holds no title list, the list's changes do not reach
// it; it takes the titles once it holds the list again.
void TMenu::BeginProjectLoad()
{
    if (!titles_ || !host_)
        return;
    MGSetTitleList(host_, nullptr);
    while (TitleCount() > 0)
        RemoveTitle(TitleCount() - 1);
}

void TMenu::EndProjectLoad(int count, const std::u16string& menuXml)
{
    if (!titles_ || !host_)
        return;
    if (menuXml.empty()) {
        MGSetTitleList(host_, titles_);
        while (TitleCount() < count)
            InsertTitle(-1);
    } else {
        while (TitleCount() < count)
            InsertTitle(-1);
        MGSetXmlText(host_, reinterpret_cast<const WCHAR*>(menuXml.c_str()));
        TLSetMenuXml(titles_, reinterpret_cast<const WCHAR*>(menuXml.c_str()));
        MGSetTitleList(host_, titles_);
    }
    Repaint();
}

int TMenu::TitleCount() const
{
    return titles_ ? TLGetTitleCount(titles_) : 0;
}

bool TMenu::SetTitleThumbnail(int index, const std::u16string& picture)
{
    if (!titles_ || index < 0 || index >= TLGetTitleCount(titles_))
        return false;
    std::u16string file = picture;
    const std::u16string chosen = SlotPath(titles_, index);
    if (FileExists(chosen))
        file = chosen;
    if (UpperExtension(file) == u"BMP") {
        TBmpFileImage bitmap;
        if (!bitmap.LoadFromFile(file))
            return false;
        return TLSetTitleThumbnail(titles_, index, reinterpret_cast<const BITMAPINFOHEADER*>(bitmap.Header()),
                                   bitmap.Bits()) == 0;
    }
    try {
        TDibImage image;
        if (!image.Load(file) || !image.GetBitmapInfo() || !image.GetBits())
            return false;
        return TLSetTitleThumbnail(titles_, index, image.GetBitmapInfo(), image.GetBits()) == 0;
    } catch (const std::exception&) {
        return false; // the picture library is not there
    }
}

// ---- preview ------------------------------------------------------------------

void TMenu::SetPreviewMenuData()
{
    if (store_ && preview_)
        MPSetMenuData(preview_, store_);
}

bool TMenu::PreviewTitle(TimelineDocument* document, double length, DWORD aspectCode)
{
    if (!document || !player_)
        return false;
    TPlayerLib& lib = PlayerLib();
    // The player lets go of the sources it plays before they are replaced.
    ::VPSetSource(lib, player_, nullptr, nullptr);
    DestroyPreviewSources();
    const SIZE size = TitlePreviewSize(RECT{0, 0, kPreviewWidth, kPreviewHeight}, aspectCode);
    video_ = MTDVideoCreate(document, size.cx, size.cy, kPreviewRate, kPreviewMode);
    if (video_)
        MTDVideoSetAspect(video_, aspectCode);
    audio_ = MTDAudioCreate(document, kPreviewSampleRate, kPreviewChannels);
    if (!video_ && !audio_)
        return false;
    ::VPSetSource(lib, player_, video_, audio_);
    ::VPSetPlayTime(lib, player_, 0, length);
    return true;
}

void TMenu::PlayPreview()
{
    if (player_)
        ::VPPlay(PlayerLib(), player_);
}

void TMenu::PausePreview()
{
    if (player_)
        ::VPPause(PlayerLib(), player_);
}

void TMenu::ResumePreview()
{
    if (player_)
        ::VPResume(PlayerLib(), player_);
}

void TMenu::StopPreview()
{
    if (!player_)
        return;
    TPlayerLib& lib = PlayerLib();
    ::VPStop(lib, player_);
    // What the stopped title posted and the window has not handled yet (its
    // end, say) must not act on the title or menu that comes next.
    if (notifyWindow_)
        ProcessPendingMessages(notifyWindow_, WM_QZPLAYER_NOTIFY, true);
    // The sources go: the player must not keep pointers to them.
    ::VPSetSource(lib, player_, nullptr, nullptr);
    DestroyPreviewSources();
}

void TMenu::DestroyPreviewSources()
{
    if (video_)
        MTDVideoDestroy(video_);
    if (audio_)
        MTDAudioDestroy(audio_);
    video_ = nullptr;
    audio_ = nullptr;
}
