// The main window's storyboard: the titleset tree with one timeline window
// per titleset, the timelines' callbacks (clip selection, drops of files),
// adding sources to the current titleset, the clip edit round trip and the
// title thumbnails handed to the menu.
#include "MainForm.h"

#include "ClipShelfWrapper.h"
#include "FieldText.h"
#include "GuiDraw.h"
#include "GuiWindows.h"
#include "Menu.h"
#include "MediaTaskMgr.h"
#include "MessageBoxes.h"
#include "PhotoView.h"
#include "Process.h"
#include "QZLogFile.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKCheckBox.h"
#include "RKSkinButton.h"
#include "RKTreeView.h"
#include "SourceFiles.h"
#include "StoryboardClips.h"
#include "SettingsRoutines.h"
#include "SysConfigs.h"
#include "TextRoutines.h"
#include "VideoEditForm.h"
#include "WinSystem.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <filesystem>

namespace {

// Sent whole to each new timeline by CreateTitlesetTimeline. The call passes only a pointer, so
// the number of entries and their order have to stay as the layout command reads them.
constexpr int32_t kTimelineLayout[17] = {100, 36, 32, 24, 8, 18, 8, 22, 0, 36, 15, -1, 0, 3, 0, 0, 0};

// Rounds to the nearest second: 2.4 gives 2 and 2.5 gives 3. The clamp comes first because
// converting a negative double to an unsigned integer is undefined, so a negative length shows as
// zero.
QString LengthText(double seconds)
{
    return QString::fromStdString(FormatSecondsHMSPadded(uint32_t(std::max(0.0, seconds) + 0.5)));
}

// Uses the error_code form of exists, so a path that cannot be queried (no access, a drive that is
// gone) counts as not there instead of throwing. A folder counts as there.
bool FileThere(const std::u16string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

// A label the form does not have is skipped silently, so callers need no check of their own.
void SetLabel(TMainForm* form, const char* name, const QString& text)
{
    if (auto* l = form->Control<TRKLabel>(name))
        l->SetCaption(text);
}

// Hands the picture file to the clip as a bitmap of its own; false when the
// file cannot be read.
bool SetClipPicture(TimelineClip* clip, const std::filesystem::path& file)
{
    const QImage picture = LoadPictureFile(file);
    if (picture.isNull())
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, picture.width(), picture.height());
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The painter is a temporary that ends with this statement, so drawing is finished before the
    // bitmap is taken out of the DC below.
    gui::DcPainter(dc)->drawImage(0, 0, picture);
    // The bitmap has to leave the DC before it is handed on and deleted: GDI does not delete a
    // bitmap that is still selected into a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    TCSetHBitmap(clip, bitmap);
    DeleteObject(bitmap);
    return true;
}

} // namespace

// ---- the tree ----

void TMainForm::BindStoryboard()
{
    // The picture query reads this folder to find transition pictures, so it is set before the
    // query callback is registered at the end.
    ProgramFolder = win::ProgramPath().parent_path();
    // Kept as a replaceable function. acDelSlideExecute goes on only when the answer is IDYES, and
    // an unset function counts as a No.
    AskRemoveTitleset = [this] {
        return ShowMessageBoxText(this, LangText(u"INF_DelSlideshow", {}).toStdString(),
                                  LangText(u"Info_Title", {}).toStdString(), MB_YESNO | MB_ICONQUESTION);
    };
    // No is the answer a stray Enter gives: the clips have no way back.
    AskRemoveAllClips = [this] {
        return ShowMessageBoxText(this, LangText(u"INF_ClearSlideClips", {}).toStdString(),
                                  LangText(u"Info_Title", {}).toStdString(),
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    };
    QTreeWidget* tree = tvStoryBoard->Tree();
    // Only stops the user from folding the tree; expandAll in ResetStoryboardTree still opens it,
    // and it then stays open.
    tree->setItemsExpandable(false);
    tvStoryBoard->OnCustomDrawItem = [this](TRKCustomTreeView* sender, TTreeNode* node, vcl::TCustomDrawState state,
                                            bool& defaultDraw) {
        tvStoryBoardCustomDrawItem(sender, node, state, defaultDraw);
    };
    // The root has no parent and is ignored. For the other nodes the position under the root is
    // the titleset index, the same index used for Timelines and for the menu's titles, so the
    // three have to stay in step.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        if (current && current->parent())
            TitlesetChanged(current->parent()->indexOfChild(current));
    });
    // The release that ends a double click would stop the play it started.
    connect(tree, &QTreeWidget::itemPressed, this, [this] { storyboardDoubleClick_ = false; });
    // A double click arrives as press, click, double click and then one more click on release. The
    // flag set by the double click swallows that last one, and the next press clears it.
    connect(tree, &QTreeWidget::itemClicked, this, [this] {
        if (!storyboardDoubleClick_)
            tvStoryBoardClick();
    });
    // The flag is raised before the handler runs, so it already stands when the closing release
    // comes in.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        storyboardDoubleClick_ = true;
        tvStoryBoardDblClick();
    });
    // Without this policy Qt does not emit customContextMenuRequested, and the handler below would
    // not run.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& at) {
        // The entry's state is worked out each time the menu opens, since the count changes; the
        // last titleset cannot be removed.
        if (QAction* remove = MenuItem(QStringLiteral("NRemoveSlideShow")))
            remove->setEnabled(TitlesetCount() > 1);
        // For a scrolling view Qt gives this position in viewport coordinates, so it is mapped
        // through the viewport and not through the tree itself.
        if (QMenu* menu = PopupMenu(QStringLiteral("pmTvStb")))
            menu->popup(tree->viewport()->mapToGlobal(at));
    });
    // Looks a control up by name and routes its click to a member function. A name the form does
    // not have is passed over without a message, so a misspelt name shows only as a dead button.
    auto bind = [this](const char* name, void (TMainForm::*handler)(QObject*)) {
        if (auto* b = Control<vcl::TControl>(name))
            b->OnClick = [this, handler](QObject* s) { (this->*handler)(s); };
    };
    bind("btnAddSlide", &TMainForm::acAddSlideExecute);
    bind("btnDelSlide", &TMainForm::acDelSlideExecute);
    bind("btnAddSShow", &TMainForm::acAddSShowExecute);
    bind("btnAddall", &TMainForm::acAddAllSShowExecute);
    bind("btnClipEdit", &TMainForm::btnClipEditClick);
    // The menu page's Edit Button edits the clip chosen on the storyboard too.
    bind("btnEditBtn", &TMainForm::btnClipEditClick);
    bind("btnRemoveSlide", &TMainForm::btnRemoveSlideClick);
    bind("btnClearSlide", &TMainForm::btnClearSlideClick);
    bind("btnPreviewslide", &TMainForm::acPlaySildeExecute);
    bind("btnPreSlide", &TMainForm::acPlaySildeExecute);
    // The same routing for menu entries, but the handler gets a null sender, so handlers shared by
    // buttons and menu entries must not use the sender unchecked.
    auto item = [this](const char* name, void (TMainForm::*handler)(QObject*)) {
        if (QAction* a = MenuItem(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(nullptr); });
    };
    item("miAddtoSlideShow", &TMainForm::acAddSShowExecute);
    item("miAddAlltoSlideShow", &TMainForm::acAddAllSShowExecute);
    item("NAddSlideShow", &TMainForm::acAddSlideExecute);
    item("NRemoveSlideShow", &TMainForm::acDelSlideExecute);
    item("NPlaySideShow", &TMainForm::acPlaySildeExecute);
    item("NEditClip", &TMainForm::btnClipEditClick);
    item("NRemoveClip", &TMainForm::btnRemoveSlideClick);
    item("NClearClip", &TMainForm::btnClearSlideClick);
    // Registered with the form as user data and not tied to a timeline. DestroyTimelines takes it
    // away again.
    SetTimelineQueryCallback(&TMainForm::TimelineQueryCallback, this);
}

// Counts the nodes under the root, not the entries of Timelines. While a titleset is being added
// the timeline is created first, so this count is one behind until the node exists.
int TMainForm::TitlesetCount() const
{
    if (!tvStoryBoard || tvStoryBoard->Tree()->topLevelItemCount() == 0)
        return 0;
    return tvStoryBoard->Tree()->topLevelItem(0)->childCount();
}

// An index outside Timelines gives length 0, so labels can be filled without a check while no
// titleset is current.
double TMainForm::TitlesetLength(int index) const
{
    if (index < 0 || index >= int(Timelines.size()))
        return 0;
    return TDGetLength(GetTimelineDoc(Timelines[size_t(index)]));
}

// An index outside Timelines gives null, which callers have to test.
TimelineDocument* TMainForm::TitlesetTimelineDoc(int index) const
{
    if (index < 0 || index >= int(Timelines.size()))
        return nullptr;
    return GetTimelineDoc(Timelines[size_t(index)]);
}

// A titleset for a project's next title: its timeline (its main track
// marked for a menu thumbnail) and its tree node, selected. The menu's
// title is the project load's to add.
int TMainForm::AddTitleset()
{
    // Hides the windows already there, because all timelines fill the same panel and would cover
    // each other.
    for (TimelineWindow* timeline : Timelines)
        ShowWindow(GetTimelineHwnd(timeline), SW_HIDE);
    // Must come before the node is selected: TitlesetChanged ignores an index that has no entry in
    // Timelines yet.
    CreateTitlesetTimeline();
    if (TimelineDocument* doc = TitlesetTimelineDoc(int(Timelines.size()) - 1))
        if (TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0))
            TTSetIsMenuThumbnail(track, -1);
    QTreeWidget* tree = tvStoryBoard->Tree();
    TTreeNode* root = tree->topLevelItem(0);
    // The count is taken before the node is added, hence the 1: with three titlesets present the
    // new one is named Titleset4.
    TTreeNode* node = tvStoryBoard->AddChild(root, QStringLiteral("Titleset%1").arg(1 + TitlesetCount()));
    node->setData(0, Qt::UserRole + 1, 1);  // image index
    // Selecting the node fires currentItemChanged, and through it TitlesetChanged makes the new
    // timeline current and shows it.
    tree->setCurrentItem(node);
    return TitlesetCount() - 1;
}

// The result is a line for the list of files left out, made of the file name and the reason. It is
// empty when the clip was placed, and also when there is no such titleset or no library.
QString TMainForm::PlaceProjectClip(int titleset, const ClipInfo& record)
{
    TimelineDocument* doc = TitlesetTimelineDoc(titleset);
    if (!doc || !ClipShelf)
        return {};
    // The function passed last is how a file not yet in the library gets added. newLibraryIndex
    // then reports that entry and is negative when nothing new came in.
    const TProjectClipResult placed =
        AddProjectClipToTimeline(doc, MediaTasks()->List(), *ClipShelf, record,
                                 LangText(u"VF_VideoFilter", {}).toStdU16String(),
                                 [this](const std::u16string& path) { return AddFileToLibrary(path); });
    // A clip new to the library gets its entry in the video library too.
    if (placed.newLibraryIndex >= 0)
        AddSourceListItem(QString::fromStdU16String(
                              std::filesystem::path(ClipShelf->GetFilePath(placed.newLibraryIndex)).filename().u16string()),
                          ClipShelf->GetThumbnailName(placed.newLibraryIndex));
    // A clip that names no file is no file left out.
    const QString file = QString::fromStdU16String(std::u16string(FieldText(record.szFileName)));
    if (placed.refusal == SourceRefusal::None || file.trimmed().isEmpty())
        return {};
    return file + QStringLiteral(": ") + RefusalText(placed.refusal, placed.probed);
}

// Brings the tree back to its root and a single titleset node. Timelines is not touched here, so
// the caller has to bring it in line.
void TMainForm::ResetStoryboardTree()
{
    QTreeWidget* tree = tvStoryBoard->Tree();
    // Clearing and refilling the tree can change its current item. The flag makes TitlesetChanged
    // return at once, so no timeline is switched by a half-built tree.
    switchingTitleset_ = true;
    tree->clear();
    TTreeNode* root = tvStoryBoard->AddChild(nullptr, QStringLiteral("DVD-Video"));
    TTreeNode* first = tvStoryBoard->AddChild(root, QStringLiteral("Titleset1"));
    first->setData(0, Qt::UserRole + 1, 1);  // image index
    tree->expandAll();
    // Lowered before the selection below, so that this one change does reach TitlesetChanged and
    // makes titleset 0 current.
    switchingTitleset_ = false;
    tree->setCurrentItem(first);
}

// Only moves the tree's selection; the timeline follows through currentItemChanged. If the node is
// current already Qt sends no signal and nothing is switched.
void TMainForm::SelectTitlesetNode(int index)
{
    if (index < 0 || index >= TitlesetCount())
        return;
    tvStoryBoard->Tree()->setCurrentItem(tvStoryBoard->Tree()->topLevelItem(0)->child(index));
}

// The one place where the current timeline is swapped: the old window is stopped and hidden, the
// index moves, then the new window is shown and the cached document pointers are renewed.
void TMainForm::TitlesetChanged(int index)
{
    if (switchingTitleset_ || index < 0 || index >= int(Timelines.size()))
        return;
    // Has to run before CurrentTitleset changes, because CurrentTimeline() looks the window up by
    // that index. Afterwards it would hide the new timeline and leave the old one showing.
    if (CurrentTimeline() && index != CurrentTitleset) {
        acStopExecute();
        ShowWindow(GetTimelineHwnd(CurrentTimeline()), SW_HIDE);
    }
    SetPreviewKind(4);
    CurrentTitleset = index;
    // Both pointers belong to clips of the titleset being left; kept, they would let Edit Clip act
    // on a clip of another document.
    CurrentClip = nullptr;
    CurrentTransClip = nullptr;
    ShowWindow(GetTimelineHwnd(CurrentTimeline()), SW_SHOW);
    // Called for its side effect: CurrentTimelineDoc and CurrentMainTrack now follow the new
    // index.
    GetCurrentTimelineDoc();
    SetTimer(Handle(), maintimer::kTimelineShow, maintimer::kTimelineShowMs);
}

// Does not switch titlesets itself. The press has already moved the current item and so run
// TitlesetChanged, which is why the labels below can rely on CurrentTitleset.
void TMainForm::tvStoryBoardClick(QObject*)
{
    TTreeNode* node = tvStoryBoard->Selected();
    if (!node || !node->parent())
        return;
    if (PlayState != 4)
        acStopExecute();
    SetPreviewKind(4);
    RefreshTitlesetLabels();
    SetLabel(this, "lblPlaytimeinfo", QStringLiteral("00:00:00 / 00:00:00"));
    ShowInfoPanel(3, 0);
    ShowOverlayPicture(0);
    HighlightPageButton(mpEdit);
    SetSourceListMode(true);
}

// Qt reports a double click only on a node under the cursor; its first
// click has selected that node.
void TMainForm::tvStoryBoardCustomDrawItem(TRKCustomTreeView* sender, TTreeNode* node, vcl::TCustomDrawState state,
                                           bool& defaultDraw)
{
    // Unselected nodes and the root keep the tree's own colours.
    if (!(state & vcl::cdsSelected) || !node || !node->parent())
        return;
    sender->DrawCanvas().Brush().SetColor(vcl::TColor(7820891));
    sender->DrawCanvas().Font().SetColor(vcl::clBlack);
    // Only the colours are set here; the node itself is still drawn by the tree's default drawing.
    defaultDraw = true;
}

void TMainForm::tvStoryBoardDblClick(QObject*)
{
    TTreeNode* node = tvStoryBoard->Selected();
    if (node && node->parent())
        acPlaySildeExecute();
}

// The name comes from the selected node and the length from CurrentTitleset, so call this only
// once the two agree, that is after TitlesetChanged has run.
void TMainForm::RefreshTitlesetLabels()
{
    TTreeNode* node = tvStoryBoard->Selected();
    const QString name = node ? node->text(0) : QString();
    SetLabel(this, "lblSlidename", name);
    if (lblSlideInfo)
        lblSlideInfo->SetCaption(name);
    SetLabel(this, "lblSlidelength", LengthText(TitlesetLength(CurrentTitleset)));
}

// ---- timelines ----

TimelineWindow* TMainForm::CurrentTimeline() const
{
    // Null for an index out of range, such as the -1 that acDelSlideExecute sets while it rebuilds
    // the tree, and also once DestroyTimelines has emptied the list.
    return CurrentTitleset >= 0 && CurrentTitleset < int(Timelines.size()) ? Timelines[size_t(CurrentTitleset)]
                                                                          : nullptr;
}

// More than a getter: it also renews CurrentTimelineDoc and CurrentMainTrack. Code that reads
// CurrentMainTrack, such as UpdateTitleThumbnail, depends on a call to this beforehand.
TimelineDocument* TMainForm::GetCurrentTimelineDoc()
{
    TimelineDocument* doc = GetTimelineDoc(CurrentTimeline());
    CurrentTimelineDoc = doc;
    CurrentMainTrack = doc ? TDGetTrack(doc, kTrackMainVideo, 0) : nullptr;
    return doc;
}

// Creates a timeline that fills the storyboard panel and appends it to Timelines, where its
// position becomes its titleset index. CurrentTitleset stays as it is; the tree selection moves it
// later.
void TMainForm::CreateTitlesetTimeline()
{
    const TimelineBounds bounds{0, 0, StoryBoardReelpress->Width(), StoryBoardReelpress->Height()};
    const TimelineOptions options{1, 1, 1, 0, -1};
    TimelineWindow* timeline = CreateTimeline(StoryBoardReelpress->Handle(), &bounds, &options, 0);
    // On failure Timelines is left unchanged, and the caller gets no result that says so.
    if (!timeline)
        return;
    InitTimeline(timeline);
    PlaceTimelineInTabChain(timeline);
    Timelines.push_back(timeline);
    SetColors(kColorDropMark, 0xFFCDDDF2);
    const std::u16string caption = LangText(u"INF_TimeLineCaption", {}).toStdU16String();
    SetLanguageText(kTimelineTextCaption, caption.c_str());
    SendTimelineCommand(timeline, kTimelineCommandLayout, 0, kTimelineLayout);
    RegisterTimelineCallbacks(timeline);
    // Renews the pointers for CurrentTitleset, which need not be the timeline just made: with
    // titleset 0 current and the new one at index 1 they still point into titleset 0.
    GetCurrentTimelineDoc();
}

void TMainForm::RegisterTimelineCallbacks(TimelineWindow* timeline)
{
    // The two callbacks carry different user data: events get their timeline and find the form
    // through MainForm(), queries get the form itself. Swapping them would break the casts in the
    // callbacks.
    SetTimelineEventCallback(timeline, &TMainForm::TimelineEventCallback, timeline);
    SetTimelineQueryCallback(&TMainForm::TimelineQueryCallback, this);
}

void TMainForm::ShowCurrentTimeline()
{
    if (TimelineWindow* timeline = CurrentTimeline()) {
        ShowWindow(GetTimelineHwnd(timeline), SW_SHOW);
        UpdateTimeline(timeline);
    }
}

void TMainForm::DestroyTimelines()
{
    // Callbacks are cut before anything is destroyed, so that no query reaches the form while its
    // timelines go away.
    SetTimelineQueryCallback(nullptr, nullptr);
    std::vector<TimelineWindow*> timelines;
    // Timelines is empty before the first window goes, so CurrentTimeline() and the index lookups
    // give null during the teardown and not a destroyed window.
    timelines.swap(Timelines);
    for (TimelineWindow* timeline : timelines) {
        SetTimelineEventCallback(timeline, nullptr, nullptr);
        DestroyTimeline(timeline);
    }
    // These four point into documents that are gone with their timelines and would otherwise
    // dangle.
    CurrentTimelineDoc = nullptr;
    CurrentMainTrack = nullptr;
    CurrentClip = nullptr;
    CurrentTransClip = nullptr;
}

// ---- adding and removing titlesets ----

void TMainForm::acAddSlideExecute(QObject*)
{
    if (TitlesetCount() >= kMaxTitlesets) {
        if (ShowInfoMessage)
            ShowInfoMessage(LangText(u"INF_NoAddSlideShow", {}));
        return;
    }
    for (TimelineWindow* timeline : Timelines)
        ShowWindow(GetTimelineHwnd(timeline), SW_HIDE);
    // As in AddTitleset the timeline comes before the node, since selecting a node without a
    // timeline does nothing.
    CreateTitlesetTimeline();
    QTreeWidget* tree = tvStoryBoard->Tree();
    TTreeNode* root = tree->topLevelItem(0);
    // Counted before the node is added: with two titlesets present this is 3, and the new node
    // becomes Titleset3.
    const int nodes = 1 + TitlesetCount();
    TTreeNode* node = tvStoryBoard->AddChild(root, QStringLiteral("Titleset%1").arg(nodes));
    node->setData(0, Qt::UserRole + 1, 1);
    tree->setCurrentItem(node);
    // The menu gets its title in the same step, so that it keeps one title for every titleset.
    if (Menu)
        Menu->InsertTitle(-1);
    // A menu page that comes back for the new title brings its music.
    RecountMenuMusic();
    QApplication::processEvents();
    RefreshTitlesetLabels();
    ShowInfoPanel(3, 0);
    ShowOverlayPicture(0);
    SetSourceListMode(true);
    if (auto* b = Control<vcl::TControl>("btnDelSlide"))
        b->SetEnabled(TitlesetCount() > 1);
}

void TMainForm::acDelSlideExecute(QObject*)
{
    auto* button = Control<vcl::TControl>("btnDelSlide");
    TTreeNode* node = tvStoryBoard->Selected();
    // The button's state also guards the menu entry, which comes through this same handler. A
    // greyed button therefore blocks both, and the last titleset stays even if the button was left
    // enabled.
    if (!button || !button->Enabled() || !node || !node->parent() || TitlesetCount() < 2)
        return;
    if (!AskRemoveTitleset || AskRemoveTitleset() != IDYES)
        return;
    // Greyed before processEvents below, so that a second click handled there cannot start another
    // removal. The last line sets the state that fits the new count.
    button->SetEnabled(false);
    if (PlayState == 1 || PlayState == 2)
        acStopExecute();
    QApplication::processEvents();
    // One index serves for the menu title, the timeline and the tree node, so it is read once,
    // before any of the three is removed.
    const int removed = CurrentTitleset;
    if (Menu)
        Menu->RemoveTitle(removed);
    TimelineWindow* gone = Timelines[size_t(removed)];
    // Taken out of the list before the window is destroyed, so that no index leads to it any more.
    Timelines.erase(Timelines.begin() + removed);
    DestroyTimeline(gone);
    CurrentClip = nullptr;
    CurrentTransClip = nullptr;
    ShowClipPanel(nullptr);
    // The tree: the first titleset gives way to the new first one, any other
    // to the one before it; the names follow the positions again.
    TTreeNode* root = node->parent();
    // Removing titleset 0 selects the new 0; removing titleset 2 selects 1. At least one titleset
    // is left, so the result is a valid position.
    const int next = removed == 0 ? 0 : removed - 1;
    // Taking the node out makes Qt choose another current item. With the flag up that choice does
    // not switch timelines while indexes are still shifting.
    switchingTitleset_ = true;
    // takeChild hands the node over to the caller, so it has to be deleted here. The local node
    // pointer must not be used after this.
    delete root->takeChild(removed);
    // After the second of three is removed, the former Titleset3 becomes Titleset2.
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setText(0, QStringLiteral("Titleset%1").arg(i + 1));
    // With -1 CurrentTimeline() is null, so TitlesetChanged does not stop and hide a window found
    // through an index that now means another titleset.
    CurrentTitleset = -1;
    switchingTitleset_ = false;
    tvStoryBoard->Tree()->setCurrentItem(root->child(next));
    // If Qt had already made this node current while the flag was up, setCurrentItem sends no
    // signal. The switch is then made by hand.
    if (CurrentTitleset != next)
        TitlesetChanged(next);
    RefreshTitlesetLabels();
    // The panel under the list shows the titleset chosen now, not a clip of
    // the one removed.
    ShowInfoPanel(3, 0);
    ShowOverlayPicture(0);
    SetLabel(this, "lblPlaytimeinfo", QStringLiteral("00:00:00 / 00:00:00"));
    // A menu page the titles no longer fill went with its music.
    RecountMenuMusic();
    button->SetEnabled(TitlesetCount() > 1);
}

// ---- clips ----

void TMainForm::acAddSShowExecute(QObject*)
{
    const std::vector<int> selected = SelectedSourceIndexes();
    if (selected.empty()) {
        if (ShowInfoMessage)
            ShowInfoMessage(LangText(u"INF_SelectPhotoViewFile", {}));
        return;
    }
    // Reached only with something selected. Without a library, a task manager or a titleset there
    // is nowhere to put the clips, and the command ends silently.
    if (!ClipShelf || !MediaTasks() || TitlesetCount() == 0)
        return;
    if (PlayState != 4)
        acStopExecute();
    auto* progress = new TProcessForm(Handle(), LangText(u"Info_LoadFiles", {}));
    progress->Show();
    AddLibrarySources(
        GetCurrentTimelineDoc(), MediaTasks()->List(), *ClipShelf, selected, [this] { return RandomTransitionId(); },
        [&](int) {
            // The progress window steps aside for the message and comes back afterwards, because
            // adding goes on with the next source. Here the message appears for each missing file.
            progress->Hide();
            if (ShowInfoMessage)
                ShowInfoMessage(LangText(u"INF_Video_File_Exist", {}));
            progress->Show();
        });
    delete progress;
    UpdateTimeline(CurrentTimeline());
}

void TMainForm::acAddAllSShowExecute(QObject*)
{
    if (!ClipShelf || !MediaTasks() || TitlesetCount() == 0)
        return;
    if (PlayState != 4)
        acStopExecute();
    // The button pressed has the focus back afterwards.
    const vcl::TGreyedWhileBusy greyed{Control<vcl::TControl>("btnAddall"), Control<vcl::TControl>("btnClearall"),
                                       Control<vcl::TControl>("btnRmvVidFile"), Control<vcl::TControl>("btnAddSShow")};
    auto* progress = new TProcessForm(Handle(), LangText(u"Info_LoadFiles", {}));
    progress->Show();
    // Every library index from 0 up to the count, in library order; an empty library gives an
    // empty list.
    std::vector<int> all(size_t(ClipShelf->GetCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    // Missing files are only noted during the run, so a long list brings one message at the end
    // and not one for each file, unlike acAddSShowExecute.
    bool missing = false;
    AddLibrarySources(
        GetCurrentTimelineDoc(), MediaTasks()->List(), *ClipShelf, all, [this] { return RandomTransitionId(); },
        [&](int) { missing = true; });
    // Removed before the message, which then does not compete with the progress window.
    delete progress;
    if (missing && ShowInfoMessage)
        ShowInfoMessage(LangText(u"INF_Video_File_Exist", {}));
    UpdateTimeline(CurrentTimeline());
}

void TMainForm::btnClipEditClick(QObject*)
{
    StopTransitionPreview();
    QThread::msleep(100);
    auto* clip = static_cast<TimelineClip*>(CurrentClip);
    TimelineDocument* doc = GetCurrentTimelineDoc();
    // Only a video clip on a filled timeline can be edited. CurrentClip may also hold a transition
    // or be null, and both end here.
    if (!doc || TDGetLength(doc) <= 0 || !clip || TCGetType(clip) != kClipVideo || !MediaTasks())
        return;
    StopPreview();
    // The dialog shows the clip in the disc's picture shape.
    const SIZE discAspect = rb169 && rb169->Checked() ? SIZE{16, 9} : SIZE{4, 3};
    // The dialog is passed in as a function, so EditTimelineClip can report a missing file or an
    // unchanged clip as a result and the messages stay here.
    const TClipEditResult result = EditTimelineClip(doc, clip, MediaTasks()->List(), [this, discAspect](TMediaTask* item) {
        return ShowClipEditDialog(this, item, discAspect);
    });
    if (result == TClipEditResult::MissingFile) {
        if (ShowInfoMessage)
            ShowInfoMessage(LangText(u"INF_Video_File_Exist", {}));
        return;
    }
    if (result != TClipEditResult::Applied)
        return;
    // Reached only when the edit was applied. The clip's length may have changed, so the panel,
    // the usage gauge and the timeline are all renewed.
    SetLabel(this, "lblClipLength", LengthText(TCGetLength(clip)));
    RefreshUsageGauge();
    UpdateTimeline(CurrentTimeline());
}

// The clip panel tells the clip and offers Edit Clip; without a clip it is
// empty and Edit Clip greyed.
void TMainForm::ShowClipPanel(TimelineClip* clip)
{
    // Label and file name may each be null even for a real clip; the fields are then emptied, so
    // nothing of the previous clip stays visible.
    const WCHAR* label = clip ? TCGetLabel(clip) : nullptr;
    const WCHAR* file = clip ? TCGetFileName(clip) : nullptr;
    SetLabel(this, "lblClipname", label ? QString::fromUtf16(label) : QString());
    SetLabel(this, "lblClipLength", clip ? LengthText(TCGetLength(clip)) : QString());
    if (auto* e = Control<vcl::TWinControl>("edtClipPath"))
        e->setProperty("Text", file ? QString::fromUtf16(file) : QString());
    if (auto* edit = Control<vcl::TControl>("btnClipEdit"))
        edit->SetEnabled(clip != nullptr);
}

// Works on the timeline's own selection, not on CurrentClip, so several selected clips go at once.
void TMainForm::btnRemoveSlideClick(QObject*)
{
    TimelineDocument* doc = GetCurrentTimelineDoc();
    if (!doc || TDGetLength(doc) <= 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDDeleteSelectedClips(doc);
    QApplication::restoreOverrideCursor();
    UpdateTimeline(CurrentTimeline());
}

// Every clip of the titleset goes, once the user has said so.
void TMainForm::btnClearSlideClick(QObject* sender)
{
    TimelineDocument* doc = GetCurrentTimelineDoc();
    if (!doc || TDGetLength(doc) <= 0 || !AskRemoveAllClips || AskRemoveAllClips() != IDYES)
        return;
    // Fetched again because the window handles messages while the question is open, so the pointer
    // from before may no longer be the current document.
    if ((doc = GetCurrentTimelineDoc()))
        TDSelectAllClips(doc);
    // Clearing is selecting all clips and then removing the selection, so both commands share one
    // way of deleting.
    btnRemoveSlideClick(sender);
}

// ---- title thumbnails ----

// Title i of the menu is titleset i of the storyboard: the menu keeps one
// title for every titleset, empty ones included.
void TMainForm::UpdateTitleThumbnail(bool store)
{
    auto* track = static_cast<TimelineTrack*>(CurrentMainTrack);
    // The first clip of the main track stands for the title. CurrentMainTrack is a cached pointer,
    // so the caller must have run GetCurrentTimelineDoc() first.
    TimelineClip* first = track ? TTGetClip(track, 0) : nullptr;
    if (!first || !ClipShelf)
        return;
    const WCHAR* file = TCGetFileName(first);
    // The clip is matched to its library entry by path. A clip without a file name gets index -1,
    // and the check below stops any thumbnail name that is empty or leads to no file.
    const int index = file ? ClipShelf->FindByPath(file) : -1;
    const std::u16string thumbnail = ClipShelf->GetThumbnailName(index);
    if (!FileThere(thumbnail))
        return;
    if (Menu)
        Menu->SetTitleThumbnail(CurrentTitleset, thumbnail);
    // The content and order events store the path; a cleared selection only refreshes the menu's
    // picture.
    if (store)
        TitleThumbnailPath = thumbnail;
}

// Goes through the titlesets twice: first to see whether any filled one is marked, then to give
// every filled one's first thumbnail to the menu, marked or not.
void TMainForm::BuildMenuThumbnails()
{
    bool marked = false;
    for (int i = 0; i < int(Timelines.size()); ++i) {
        TimelineDocument* doc = GetTimelineDoc(Timelines[size_t(i)]);
        // The mark comes from TTSetIsMenuThumbnail with -1, as set by AddTitleset or by the first
        // file dropped on an empty timeline. Once one is found, the remaining tracks are not
        // asked.
        marked = marked || (TDGetLength(doc) > 0 && TTGetIsMenuThumbnail(TDGetTrack(doc, kTrackMainVideo, 0)));
    }
    if (!marked)
        return;
    const QString text = LangText(u"INF_GenGenerating_Menu", {});
    auto* progress = new TProcessForm(Handle(), text);
    progress->Show();
    auto* label = dynamic_cast<TRKLabel*>(progress->FindComponent(QStringLiteral("lblinfo")));
    // The page button pressed (by Space, say) has the focus back afterwards.
    const vcl::TGreyedWhileBusy greyed{btnEdit, btnEffect, btnMenu, btnPreview, btnBurn};
    for (int i = 0; i < int(Timelines.size()); ++i) {
        TimelineDocument* doc = GetTimelineDoc(Timelines[size_t(i)]);
        TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
        // Empty titlesets are skipped without shifting the numbering: i stays the menu title's
        // index, so if titleset 1 is empty, titleset 2 still fills title 2.
        if (!(TDGetLength(doc) > 0))
            continue;
        // Odd indexes show the text with dots and even ones without, which gives a simple sign of
        // progress. The processEvents below lets it be painted.
        if (label)
            label->SetCaption(i % 2 ? text + QStringLiteral("...") : text);
        QApplication::processEvents();
        TimelineClip* first = TTGetClip(track, 0);
        const WCHAR* path = first ? TCGetThumbnailPath(first) : nullptr;
        // Cleared even when the clip has no thumbnail path. With all marks gone the next call
        // returns before it opens a progress window.
        TTSetIsMenuThumbnail(track, 0);
        if (Menu && path)
            Menu->SetTitleThumbnail(i, path);
    }
    delete progress;
}

// ---- the timelines' callbacks ----

intptr_t TMainForm::TimelineEventCallback(void* user, int code, intptr_t value, void* pointer)
{
    // The user data is the timeline, so the form is looked up. While there is no main form the
    // event is dropped with 0.
    TMainForm* form = MainForm();
    return form ? form->TimelineEvent(static_cast<TimelineWindow*>(user), code, value, pointer) : 0;
}

// What value and pointer mean depends on the code: pointer is read as a clip, value as a file
// count for a drop or as a packed position for a right click. Every event is answered with 0.
intptr_t TMainForm::TimelineEvent(TimelineWindow* timeline, int code, intptr_t value, void* pointer)
{
    auto* clip = static_cast<TimelineClip*>(pointer);
    switch (code) {
    case kTimelineEventClipLength:
        if (clip && TCGetType(clip) == kClipTransition)
            SetLabel(this, "lblTransLen", LengthText(TCGetLength(clip)));
        break;
    case kTimelineEventContent:
        // Renews CurrentMainTrack first, because UpdateTitleThumbnail reads the title's first clip
        // from it.
        GetCurrentTimelineDoc();
        UpdateTitleThumbnail(true);
        RefreshUsageGauge();
        break;
    case kTimelineEventOrder:
        GetCurrentTimelineDoc();
        UpdateTitleThumbnail(true);
        break;
    case kTimelineEventSelectionCleared: {
        StopPreview();
        if (lblSlideInfo)
            lblSlideInfo->SetCaption({});
        ShowOverlayPicture(-1);
        // The clip may be gone already (deleted): what it was is known from
        // its selection, a transition clip being the current one of both.
        const bool videoClip = CurrentClip && CurrentClip != CurrentTransClip;
        TimelineDocument* doc = GetCurrentTimelineDoc();
        const bool filled = doc && TDGetLength(doc) > 0;
        if (videoClip) {
            // The panel depends on whether any sources are loaded: 2 with page 0 for an empty
            // source list, otherwise 4 with page 1.
            ShowInfoPanel(SourceListEmpty() ? 2 : 4, SourceListEmpty() ? 0 : 1);
            ShowClipPanel(nullptr);
            CurrentClip = nullptr;
            if (filled)
                UpdateTitleThumbnail(false);
            else
                TitleThumbnailPath.clear();
        } else {
            if (CurrentTransClip) {
                ShowInfoPanel(1, 0);
                CurrentTransClip = nullptr;
            }
            if (filled)
                UpdateTitleThumbnail(false);
        }
        SetLabel(this, "lblPlaytimeinfo", QStringLiteral("00:00:00 / 00:00:00"));
        RefreshUsageGauge();
        break;
    }
    case kTimelineEventDropBegins:
        // Starts the count for one drop: value is the number of files to come, and DroppedFileClip
        // counts each of them until that number is reached.
        dropHandled_ = 0;
        dropExpected_ = int(value);
        break;
    case kTimelineEventClipsOnly:
        SelectionKind = 0;
        break;
    case kTimelineEventRightClick: {
        TimelineDocument* doc = GetCurrentTimelineDoc();
        if (!doc || TDGetLength(doc) <= 0)
            break;
        // The menu entries act on CurrentClip, so the clip under the cursor becomes current first.
        // It may be null when the click hits no clip, and the entries below are then greyed.
        CurrentClip = clip;
        if (QAction* edit = MenuItem(QStringLiteral("NEditClip")))
            edit->setEnabled(clip && TCGetType(clip) == kClipVideo && TCGetClipID(clip) > 0);
        // Remove takes the selected clips away; a transition is no clip of
        // the track and goes only with the clip before it.
        if (QAction* remove = MenuItem(QStringLiteral("NRemoveClip")))
            remove->setEnabled(clip && TCGetType(clip) == kClipVideo);
        // The position is packed with x in the low 16 bits and y in the next 16. A value of
        // 0x00640032 gives x 50 and y 100, and the menu opens at 46, 104 of the panel.
        const int x = int(value & 0xFFFF), y = int((value >> 16) & 0xFFFF);
        if (QMenu* menu = PopupMenu(QStringLiteral("pmSlide")))
            menu->popup(StoryBoardReelpress->mapToGlobal(QPoint(x - 4, y + 4)));
        break;
    }
    case kTimelineEventClipSelected: {
        if (!clip)
            break;
        CurrentClip = clip;
        // Cleared for every selection and set again below for a transition. A transition thus has
        // both pointers equal, which is how the cleared-selection event tells the two kinds apart.
        CurrentTransClip = nullptr;
        StopPreview();
        TTreeNode* node = tvStoryBoard->Selected();
        const QString nodeText = node ? node->text(0) : QString();
        if (TCGetType(clip) == kClipVideo) {
            SelectionKind = 0;
            pvReelpress->ClearSelection();
            const QString label = TCGetLabel(clip) ? QString::fromUtf16(TCGetLabel(clip)) : QString();
            if (lblSlideInfo)
                lblSlideInfo->SetCaption(nodeText + QStringLiteral(" : ") + label);
            ShowClipPanel(clip);
            ShowInfoPanel(0, 0);
            CurrentPage = mpEdit;
            SetPreviewKind(2);
            pnlStart->SetVisible(SourceListEmpty());
            SetSourceListMode(true);
            ShowOverlayPicture(3);
            HighlightPageButton(mpEdit);
        } else {
            SelectionKind = 1;
            CurrentTransClip = clip;
            if (PVEffect)
                PVEffect->ClearSelection();
            const QString id = TRGetTransID(clip) ? QString::fromUtf16(TRGetTransID(clip)) : QString();
            if (lblSlideInfo)
                lblSlideInfo->SetCaption(nodeText + QStringLiteral(" : ") + id);
            SetLabel(this, "lblTransLen", LengthText(TCGetLength(clip)));
            ShowInfoPanel(1, 0);
            CurrentPage = mpEffect;
            SetPreviewKind(3);
            pnlStart->SetVisible(false);
            SetSourceListMode(false);
            ShowOverlayPicture(1);
            HighlightPageButton(mpEffect);
            StopTransitionPreview();
        }
        break;
    }
    case kTimelineEventClipDoubleClick: {
        if (!clip)
            break;
        CurrentClip = clip;
        if (TCGetType(clip) != kClipVideo) {
            // A transition plays in the clip player with the effect list shown.
            SetSourceListMode(true);
            // Comes after SetSourceListMode(true), so these visibilities are the ones that last:
            // the source list gives way to the effect list.
            pvReelpress->SetVisible(false);
            btnLoadFile->SetVisible(false);
            if (PVEffect)
                PVEffect->SetVisible(true);
            TTreeNode* node = tvStoryBoard->Selected();
            const QString label = TCGetLabel(clip) ? QString::fromUtf16(TCGetLabel(clip)) : QString();
            if (lblSlideInfo)
                lblSlideInfo->SetCaption((node ? node->text(0) : QString()) + QStringLiteral(" : ") + label);
        }
        PlayClip(clip);
        // A clip without length leaves the play buttons as they are.
        if (TCGetLength(clip) > 0)
            SetPlayButtons(false);
        break;
    }
    default:
        break;
    }
    (void)timeline;
    return 0;
}

// Answers what the timelines ask of the program: a clip's picture, a random transition, or the
// clip for a dropped file. 0 means no answer, and it is also given when there is no form.
intptr_t TMainForm::TimelineQueryCallback(void* user, int code, intptr_t, void* pointer)
{
    auto* form = static_cast<TMainForm*>(user);
    if (!form)
        return 0;
    switch (code) {
    case kTimelineQueryPicture: {
        auto* clip = static_cast<TimelineClip*>(pointer);
        if (!clip)
            return 0;
        // A video clip is answered with 1 without setting a picture here; only transitions get
        // theirs from a file.
        if (TCGetType(clip) == kClipVideo)
            return 1;
        if (TCGetType(clip) != kClipTransition || !TRGetTransID(clip))
            return 0;
        const std::filesystem::path picture =
            TransitionPictureFile(form->ProgramFolder, TRGetTransID(clip));
        return !picture.empty() && SetClipPicture(clip, picture) ? 1 : 0;
    }
    case kTimelineQueryRandomTransition: {
        std::u16string id = form->RandomTransitionId();
        if (!pointer || id.empty())
            return 0;
        // The buffer holds kTimelineTransIdCapacity units with the closing zero.
        id = id.substr(0, kTimelineTransIdCapacity - 1);
        // The extra 1 copies the closing zero too. An id cut to the capacity less one, plus that
        // zero, fills the buffer exactly and does not run past it.
        std::copy(id.c_str(), id.c_str() + id.size() + 1, static_cast<char16_t*>(pointer));
        return 1;
    }
    case kTimelineQueryDroppedFile:
        // The clip's pointer itself is the answer, carried as an integer.
        return pointer ? form->DroppedFileClip(static_cast<const char16_t*>(pointer)) : 0;
    default:
        return 0;
    }
}

// A file dropped on the current timeline: its clip, or 0 when it is refused.
// After the drop's last file the files that could not be decoded are listed
// once.
intptr_t TMainForm::DroppedFileClip(const std::u16string& path)
{
    if (PlayState != 4)
        StopPreview();
    intptr_t answer = 0;
    const std::u16string filter = LangText(u"VF_VideoFilter", {}).toStdU16String();
    const std::u16string product = SysConfig.ReadString(u"System", u"FullName", u"");
    // Refused only when all three hold: not an accepted video file, a known product name, and not
    // a file that opens as a project. With an unknown product name the file goes on and is judged
    // by decoding.
    const bool refused =
        !IsAcceptedVideoFile(path, filter) && IsKnownProductName(product) && !OpensAsProject(product, path);
    // A refused file brings no message and is not listed, but it must still reach the count at the
    // end.
    if (refused) {
    } else if (!FileThere(path)) {
        if (ShowInfoMessage)
            ShowInfoMessage(LangText(u"INF_Video_File_Exist", {}));
    } else if (ClipShelf && MediaTasks()) {
        int index = ClipShelf->FindByPath(path);
        // Remembered because only a file new to the library gets an entry in the source list
        // further down; one found there is listed already.
        const bool added = index < 0;
        if (added)
            index = AddFileToLibrary(path);
        // Still negative after the attempt to add it, so the file is either a project or one that
        // cannot be decoded.
        if (index < 0) {
            const std::u16string ext = std::filesystem::path(path).extension().u16string();
            // The text is compared as a pattern with a leading star, so a file ending in .abc is
            // tested as "*.abc". The comparison is case-sensitive.
            if (u"*" + ext == LangText(u"ProjectName", {}).toStdU16String()) {
                // Opening a project replaces every timeline, this one too:
                // it runs once the timeline's drop is over.
                QMetaObject::invokeMethod(
                    this,
                    [this, path] {
                        // The path is captured by value, because this runs from the event queue
                        // after DroppedFileClip has returned and its parameter is gone.
                        OpenProject(path);
                        SelectSourceItem(-1);
                    },
                    Qt::QueuedConnection);
            } else {
                WriteLog("Can not Create Decoder!");
                dropFailed_ << FailedFileLine(path, true);
            }
        } else {
            if (added)
                AddSourceListItem(QString::fromStdU16String(std::filesystem::path(path).filename().u16string()),
                                  ClipShelf->GetThumbnailName(index));
            // Also renews CurrentMainTrack, which the marking of the track below uses.
            TimelineDocument* doc = GetCurrentTimelineDoc();
            TimelineClip* clip = MakeSourceClip(MediaTasks()->List(), ClipSourceOf(*ClipShelf, index));
            // The first clip of an empty timeline marks the track, so that BuildMenuThumbnails has
            // work to do. Later files of the same titleset leave the mark alone.
            if (doc && TDGetLength(doc) == 0)
                TTSetIsMenuThumbnail(static_cast<TimelineTrack*>(CurrentMainTrack), -1);
            // The clip is only made here, not put on a track; the timeline that asked gets it as
            // the answer.
            answer = intptr_t(clip);
        }
    }
    // Every path through the method has to reach this count, refused and missing files included.
    // In a drop of three files an early return would leave it at 2, and the list of failures would
    // not be shown.
    if (++dropHandled_ >= dropExpected_) {
        if (!dropFailed_.isEmpty() && ShowFailedFiles)
            ShowFailedFiles(dropFailed_);
        // Emptied even when nothing shows the list, so that the failures of one drop do not turn
        // up in the next.
        dropFailed_.clear();
    }
    return answer;
}

// Appends missing files to the caller's list and returns true only if there is at least one main
// video track and no clip lacks its file. A null document gives false with nothing added to the
// list.
bool TMainForm::CollectMissingClipFiles(TimelineDocument* doc, QStringList& list)
{
    const int tracks = doc ? TDGetTypeTrackCount(doc, kTrackMainVideo) : 0;
    bool none = true;
    for (int t = 0; t < tracks; ++t) {
        TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, t);
        for (int c = 0; track && c < TTGetClipCount(track); ++c) {
            const WCHAR* name = TCGetFileName(TTGetClip(track, c));
            const QString file = name ? QString::fromUtf16(reinterpret_cast<const char16_t*>(name)) : QString();
            // A clip without a file name has nothing that could be missing and does not count
            // against the result.
            if (file.trimmed().isEmpty() || QFileInfo::exists(file))
                continue;
            none = false;
            // A file used by several clips is listed once, also when an earlier call with the same
            // list put it there, but each find still makes the result false.
            if (!list.contains(file))
                list << file;
        }
    }
    return tracks > 0 && none;
}
