// The program's main window: every page of the workflow (sources and
// storyboard, transitions, DVD menu, preview, output) on one skinned form.
// The class is shared by several areas; each keeps its members in its own
// section below and its method bodies in MainForm<Area>.cpp.
#pragma once
#include "SkinForm.h"
#include "MainMessages.h"
#include "SourceFiles.h"
#include "SourcesCache.h"
#include "BurnInfo.h"
#include "ProjectFiles.h"
#include "ProjectFlow.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QTimer;
class QEvent;
class QMouseEvent;
class TFileSourcesList;
class TMediaTaskMgr;
class TProcessForm;
class TRKButton;
class TRKButtonEdit;
class TimelineDocument;
class TRKComboBox;
class TRKEdit;
class TRKGaugeBar;
class TRKGroupBox;
class TRKImage;
class TRKLabel;
class TRKPanel;
class TRKPhotoView;
class TRKRadioButton;
class TRKSkinButton;
class TRKSpinEdit;
class TRKToolBar;
class TRKCustomTreeView;
class TRKTreeView;
class QTreeWidgetItem;
class TRKVideoTrackBar;
class TRKCustomPhotoView;

// Pieces the main window owns once they are built; until then their
// pointers stay null and every use checks them.
class TClipShelf;
struct TSourcePictures;
class TMenu;
class TimelineDocument;
class TimelineTrack;
class TimelineClip;
class TimelineWindow;
class TVideoPlayer;
class TFileDrop;
class TPreviewControls;
class TMediaTask;

// The project file extension, matched exactly.
inline constexpr char16_t kProjectExtension[] = u".rlp";
// True when the file name's extension (after the last dot of the last path
// element) is exactly kProjectExtension.
bool IsProjectFileName(const std::u16string& fileName);

// The pages of the window (CurrentPage).
enum TMainPage : int { mpEdit = 0, mpEffect = 1, mpMenu = 3, mpOutput = 4, mpPreview = 5 };

class TMainForm : public TSkinForm {
    Q_OBJECT
public:
    explicit TMainForm(vcl::TComponent* owner = nullptr);
    ~TMainForm() override;

    // The window's control of that name made by its form file (null when
    // the form file has none of that class).
    template <typename T>
    T* Control(const char* name) const
    {
        return dynamic_cast<T*>(const_cast<TMainForm*>(this)->FindComponent(QString::fromLatin1(name)));
    }
    // A menu command (main menu or pop-up menu) by its name.
    QAction* MenuItem(const QString& name) const;
    QMenu* PopupMenu(const QString& name) const;

    // ---- shell ----
public:
    int CurrentPage = mpEdit;
    QString SavedCaption;
    bool Closing = false;
    std::u16string ThumbnailFolder;

    void ShowPage(int page, bool stop);
    void HighlightPageButton(int page);
    void ShowInfoPanel(int kind, int sub);
    void ShowOverlayPicture(int kind);
    void SetSourceListMode(bool on);
    // True when every titleset's timeline has a length; else tells the user,
    // returns to the edit page and gives the first empty one's index.
    bool CheckTitlesetsNotEmpty(int& firstEmpty);
    bool StoryboardHasContent();
    // Before the menu, preview or output page: every titleset must hold
    // clips (else the first empty one is selected and false answered); the
    // preview stops and the title thumbnails are built.
    bool LeaveEditPage();
    void SetPositionTimer(int timerId, bool on);
    bool PositionTimerRunning(int timerId) const;
    void SetThumbnailSize(TRKCustomPhotoView* view, int width, int height);
    // The window's size follows pnlEditView and gbDVDVolume.
    void RefitWindow();
    // Start-up continuation (timer message 4097).
    void ContinueStartup();
    // True once the start-up continuation has run to its end.
    bool StartupDone() const { return startupDone_; }
    // Saves the source list and frees what the window owns; runs once.
    void FinishWindow();
    bool Finished() const { return finished_; }
    // The close caption button as the start-up and the close question use it.
    bool CloseButtonEnabled() const;
    void SetCloseButtonEnabled(bool on);
    // The first command-line argument the start-up continuation looks at.
    void SetStartupArgument(const std::u16string& argument) { startupArgument_ = argument; }
    // Whether the configured product opens this argument as a project.
    static bool OpensAsProject(const std::u16string& fullName, const std::u16string& argument);
    // Hands the address to the desktop; tests replace it.
    std::function<void(const std::u16string& address)> OpenAddress;
    // Opens a local file with the desktop's viewer (false when nothing
    // could); tests replace it.
    std::function<bool(const QString& path)> OpenDocument;
    // Answers the save question on close (IDYES, IDNO, IDCANCEL); tests
    // replace it.
    std::function<int()> AskSaveOnClose;
    // Shows the titleset message; tests replace it.
    std::function<void(const QString& text)> ShowInfoMessage;

    Q_INVOKABLE void acEditExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acEffectExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acMenuExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acPreviewExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acBurnerExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acOptionsExecute(QObject* sender = nullptr);
    Q_INVOKABLE void miAboutClick(QObject* sender = nullptr);
    Q_INVOKABLE void miexitClick(QObject* sender = nullptr);
    Q_INVOKABLE void miOnlineClick(QObject* sender = nullptr);
    Q_INVOKABLE void miContentClick(QObject* sender = nullptr);
    Q_INVOKABLE void miProducePageClick(QObject* sender = nullptr);
    Q_INVOKABLE void miSupportClick(QObject* sender = nullptr);
    Q_INVOKABLE void miUpdateClick(QObject* sender = nullptr);
    Q_INVOKABLE void btnHelpClick(QObject* sender = nullptr);
    Q_INVOKABLE void FormMouseDown(QObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);

    // The page buttons, page panels, information panels and overlays.
    TRKToolBar* tbMenu = nullptr;
    TRKButton *btnEdit = nullptr, *btnEffect = nullptr, *btnMenu = nullptr, *btnPreview = nullptr,
              *btnBurn = nullptr;
    TRKPanel *pnlEditView = nullptr, *pnlMenuView = nullptr, *pnlPreview = nullptr, *pnlBurnerView = nullptr;
    TRKPanel *pnlStart = nullptr, *pnlClipEditInfo = nullptr, *pnlEffectInfo = nullptr, *pnlLeadInfo = nullptr,
             *pnlSlideEditInfo = nullptr, *pnlVideoInfo = nullptr, *pnlSubTipsInfo = nullptr,
             *pnlSubVideoInfo = nullptr;
    TRKImage *imgSlide = nullptr, *imgTrans = nullptr, *imgVideo = nullptr, *imgClip = nullptr;
    TRKComboBox* cbExplorer = nullptr;
    TRKLabel* lblSlideInfo = nullptr;

    // ---- messages ----
public:
    // Sets every text of the window from the current language.
    void ApplyLanguageTexts();
    // One message or timer tick of the window (the ids of MainMessages.h).
    void WndProc(vcl::Message& m) override;
    void TimerTick(UINT_PTR id);
    // The disc check's waiting window (messages 2805 and 2806).
    void ShowDiscCheck();
    void FreeDiscCheck();
    TProcessForm* DiscCheckForm() const { return discCheck_; }

    // ---- sources ----
public:
    TMediaTaskMgr* MediaTasks() const { return mediaTasks_.get(); }
    TFileSourcesList* SourcesCache() const { return sourcesCache_.get(); }
    TClipShelf* ClipShelf = nullptr;
    TRKPhotoView* pvReelpress = nullptr;
    TRKButton* btnLoadFile = nullptr;
    TRKPanel* pnlVideoPlayer = nullptr;
    // True when the source list holds no item (no clip shelf: empty).
    bool SourceListEmpty() const;
    // Fills the source list from the source cache (start-up); true when
    // anything came back.
    bool RestoreSourceList();
    void SelectSourceItem(int index);

    // The files the open dialog gives (empty when cancelled); tests replace it.
    std::function<std::vector<std::u16string>()> ChooseSourceFiles;
    // Shows the files that failed to load under its heading, each line the
    // file's name and why (FailedFileLine); tests replace it.
    std::function<void(const QStringList& failed)> ShowFailedFiles;
    // "name: reason" for a file that did not load: what the file itself has
    // against it, its kind refused by the video filter (acceptedKind false),
    // or why the decoder library did not take it (WhyNotLoadable).
    static QString FailedFileLine(const std::u16string& file, bool acceptedKind);
    // The language's words for why a file was not taken; a picture too
    // large names its size (`probed`) and the largest the program takes.
    static QString RefusalText(SourceRefusal why, const QZVideoInfo& probed = {});
    Q_INVOKABLE void acLoadFilesExecute(QObject* sender = nullptr);
    // Loads the files into the clip library and the source list, in order;
    // loaded files are skipped, failed ones listed afterwards.
    void LoadSourceFiles(const std::vector<std::u16string>& files);
    // As LoadSourceFiles, with what plays stopped first and the list's last
    // source selected and shown in the source panel afterwards.
    void LoadAndSelectSources(const std::vector<std::u16string>& files);
    // The loading progress window's text for item index (from 0) of count.
    static QString LoadingProgressText(size_t index, size_t count);
    // Probes the file, makes its thumbnail and enters it into the clip
    // library; the new index, -1 when it cannot be decoded, is too short,
    // its pictures are too large or its sound does not reach the disc.
    int AddFileToLibrary(const std::u16string& file);
    bool IsSourceLoaded(const std::u16string& path) const;
    void AddSourceListItem(const QString& caption, const std::u16string& thumbnail);
    void ShowSourceInfo(int index);
    void RemoveSelectedSources();
    Q_INVOKABLE void acRemovePhotoExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acClearPhotoExecute(QObject* sender = nullptr);
    void pvReelpressClick(QObject* sender = nullptr);
    // Plays the selected source in the preview (double click, "Play").
    void pvReelpressDblClick();
    Q_INVOKABLE void acPhotoFileInfoExecute(QObject* sender = nullptr);
    static TSourcePictures CountSourcePictures(const std::u16string& file);
    // The page combo: "Video" runs the edit page, "Effect" the effect page.
    void cbExplorerChange();
    // Files dropped on the window (WM_DROPFILES on this platform: the
    // message's wParam points to the paths).
    void DropFiles(const std::vector<std::u16string>& paths);
    // The selected sources' paths dragged to a timeline.
    void StartSourceDrag();
    // The indexes of the selected source list items, in list order.
    std::vector<int> SelectedSourceIndexes() const;
    // A list's pop-up menu asked for at a point of the list (its own
    // coordinates), or from the keys at (-1, -1): the menu shows there, or
    // at the list's current item.
    void PopUpListMenu(TRKPhotoView* list, const QString& menuName, POINT at);
    // Properties, Add to titleset and Play only with a source selected.
    Q_INVOKABLE void pmPhotoViewPopup(QObject* sender = nullptr);

    // ---- storyboard ----
public:
    int CurrentTitleset = 0;
    void* CurrentTimelineDoc = nullptr;   // read again before each use
    void* CurrentMainTrack = nullptr;     // read again before each use
    void* CurrentClip = nullptr;          // handed over by the timeline engine
    void* CurrentTransClip = nullptr;     // handed over by the timeline engine
    int SelectionKind = 0;                // 0 clip, 1 transition
    TRKTreeView* tvStoryBoard = nullptr;
    TRKPanel* StoryBoardReelpress = nullptr;
    // The titleset count and one titleset's timeline length in seconds
    // (0 while there is no timeline).
    int TitlesetCount() const;
    double TitlesetLength(int index) const;
    // Titleset i's timeline document (null while it has no timeline).
    TimelineDocument* TitlesetTimelineDoc(int index) const;
    // Adds a titleset after the last (its timeline, its tree node, selected)
    // and answers its index.
    int AddTitleset();
    // Places a loaded project's clip record on titleset i's timeline; a clip
    // whose file is left out answers "file: reason" for the load's error
    // window, "" otherwise.
    QString PlaceProjectClip(int titleset, const ClipInfo& record);
    // Fills the tree with "DVD-Video" and "Titleset1", the child selected.
    void ResetStoryboardTree();
    void SelectTitlesetNode(int index);
    void BuildMenuThumbnails();
    // Adds the missing clip files of the document's video tracks to the list
    // (once each); true when it has a video track and none is missing.
    bool CollectMissingClipFiles(TimelineDocument* doc, QStringList& list);
    void DestroyTimelines();
    // Timer 4098: shows and redraws the current titleset's timeline window.
    void ShowCurrentTimeline();
    void FilesDropped(vcl::Message& m);

    // One timeline window per titleset, in storyboard order.
    std::vector<TimelineWindow*> Timelines;
    // The thumbnail of the current titleset's first clip.
    std::u16string TitleThumbnailPath;
    // The folder the transitions' pictures are read from (below it,
    // Transitions/Thumbnail); the program's folder unless set.
    std::filesystem::path ProgramFolder;
    // Answer the questions before a titleset goes and before every clip of
    // the current titleset goes (IDYES, IDNO); tests replace them.
    std::function<int()> AskRemoveTitleset;
    std::function<int()> AskRemoveAllClips;
    TimelineWindow* CurrentTimeline() const;
    // Reads the current document and its main track again.
    TimelineDocument* GetCurrentTimelineDoc();
    void CreateTitlesetTimeline();
    void RegisterTimelineCallbacks(TimelineWindow* timeline);
    Q_INVOKABLE void acAddSlideExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acDelSlideExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acAddSShowExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acAddAllSShowExecute(QObject* sender = nullptr);
    Q_INVOKABLE void btnClipEditClick(QObject* sender = nullptr);
    void ShowClipPanel(TimelineClip* clip);
    Q_INVOKABLE void btnRemoveSlideClick(QObject* sender = nullptr);
    Q_INVOKABLE void btnClearSlideClick(QObject* sender = nullptr);
    // The selected tree node became titleset index (hides the old timeline,
    // shows the new one).
    void TitlesetChanged(int index);
    void tvStoryBoardClick(QObject* sender = nullptr);
    // A double click on a node plays the selected titleset.
    void tvStoryBoardDblClick(QObject* sender = nullptr);
    // A selected titleset is drawn in the storyboard's own colour with
    // black text; the root keeps the platform's selection.
    void tvStoryBoardCustomDrawItem(TRKCustomTreeView* sender, QTreeWidgetItem* node, vcl::TCustomDrawState state,
                                    bool& defaultDraw);
    // Hands the current titleset's first clip's thumbnail to the menu.
    void UpdateTitleThumbnail(bool store);
    static intptr_t TimelineEventCallback(void* user, int code, intptr_t value, void* pointer);
    static intptr_t TimelineQueryCallback(void* user, int code, intptr_t value, void* pointer);

    // ---- player ----
public:
    TVideoPlayer* VideoPlayer = nullptr;
    int PreviewKind = 0;   // 0 nothing, 1 source, 2 clip, 3 transition, 4 titleset
    int PlayState = 4;     // 1 playing, 2 paused, 4 stopped
    TRKPanel* pnlTransPlayer = nullptr;
    void StopPreview();
    void StopTransitionPreview();
    void SetPreviewFullScreen(bool on);
    bool PreviewFullScreen() const { return fullScreen_; }
    // The preview kind, for the form and its player controls alike.
    void SetPreviewKind(int kind);
    // The current titleset plays as a whole in the edit page's player.
    Q_INVOKABLE void acPlaySildeExecute(QObject* sender = nullptr);
    void acStopExecute();
    void SetPlayButtons(bool stopped);
    void PlayAudioFile(const std::u16string& fileName);
    void PlayerPositionTick();
    void PlayerNotify(vcl::Message& m);
    void DisplayChanged();
    // The edit page's player controls over VideoPlayer (null with it).
    TPreviewControls* PreviewControls() const { return previewControls_; }
    // A storyboard clip or transition clip of the current titleset plays
    // (the timeline's double click).
    void PlayClip(TimelineClip* clip);
    // A source item plays (the source list's double click).
    void PlaySource(const TMediaTask& item);
    // The current titleset's timeline document (CurrentTimelineDoc).
    TimelineDocument* CurrentDocument() const;
    // Makes the player and its controls (FormCreate) and frees them, the
    // controls first (FinishWindow).
    void CreatePlayer();
    void DestroyPlayer();

private:
    // Keeps PlayState and PreviewKind in step with the controls.
    void SyncPlayState();
    TPreviewControls* previewControls_ = nullptr;

public:

    // ---- transitions ----
public:
    TRKPhotoView* PVEffect = nullptr;
    // Lists the catalogue's transitions, types in order, each with its
    // picture (the shared one when it has none of its own); binds the page's
    // list, buttons and pop-up menu. Runs once, when the window is made.
    void FillTransitionList();
    void PreviewSelectedTransition();
    // The selected list item's identifier, empty when none is selected.
    std::u16string SelectedTransitionId() const;
    // The selected transition onto the timeline's selected transition
    // clips; false (nothing applied) without a selection or a picture.
    bool ApplySelectedTransition();
    // One transition clip gets the selected transition, or a random one;
    // false (the user told) without a clip.
    bool SetClipTransition(TimelineClip* trans, bool random);
    // A transition of the catalogue drawn from the window's generator, each
    // as likely; empty while the catalogue is empty. The timelines' query
    // for a random transition is answered with it.
    std::u16string RandomTransitionId();
    // Restarts the generator (seeded from the clock at start) from a seed.
    void SeedTransitionRandom(uint32_t seed);
    // Runs the drag of a transition from the list; tests replace it.
    std::function<Qt::DropAction(const TFileDrop& drop)> RunTransitionDrag;

    Q_INVOKABLE void PVEffectClick(QObject* sender = nullptr);
    Q_INVOKABLE void PVEffectDblClick(QObject* sender = nullptr);
    Q_INVOKABLE void pmTransPopup(QObject* sender = nullptr);
    Q_INVOKABLE void acAppTransExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acAppAllTransExecute(QObject* sender = nullptr);
    Q_INVOKABLE void acRandomallExecute(QObject* sender = nullptr);

    // ---- menu page ----
public:
    TMenu* Menu = nullptr;
    double MenuMusicLength = 0;
    TRKPanel* pnlMenu = nullptr;
    void StopMenuMusic();
    void UpdateMenuPageButtons();
    // The menu wrapper's template kind (0 while there is no menu wrapper)
    // and the templates combo's item for a kind.
    int MenuTemplateKind() const;
    static int TemplateComboIndex(int kind);
    void DesignerNotify(vcl::Message& m);
    // The panels for the item of that kind chosen in the designer.
    void DesignerItemChosen(int kind);
    // The text panel shows the chosen text's content, font, colour, size and styles.
    void ShowChosenText();
    // The text panel in place of the template lists, or the lists in its place.
    void ShowTextPanel(bool on);
    // After a page turn the panels follow the page shown.
    void FollowTurnedPage();
    // The menu wrapper with its preview on pnlPrevPlay and the default
    // template (InitAfterCreate); freed before the panels (FinishWindow).
    void CreateMenu();
    void DestroyMenu();
    // The page's work when the menu page opens (acMenuExecute).
    void OpenMenuPage();
    // The total length in seconds of the menu pages' music.
    double SumMenuMusic() const;
    // MenuMusicLength counted again from the menu's pages, and the gauge
    // with it: after the music changed, pages went, or a project came.
    void RecountMenuMusic();
    // The file the user picks for the filter (a language key's text);
    // empty when cancelled. Tests replace it.
    std::function<std::u16string(const QString& filter)> ChooseFile;
    // A message by its language key (information icon); tests replace it.
    std::function<void(const char16_t* key)> ShowInfoKey;
    // The text colour's choice (the colour dialog); true when one was chosen.
    std::function<bool(COLORREF& colour)> ChooseColour;
    void cbTemplatesChange();
    void pvMenuDblClick();
    void btnAddtextClick();
    void edtSlideTextChange();
    void cmbFontNameChange();
    void ceFontColorChange();
    void ComFontSizeChange();
    void ToggleTextStyle(TRKSkinButton* button, int style);
    void btnPrevMenuPageClick();
    void btnNextMenuPageClick();
    void btnChangeMusicClick();
    // The change of music after the file dialog: checks and sets the file.
    void ChangeMenuMusic(const std::u16string& file);
    void btnclearMusicClick();
    void btnMusicPlayClick();
    void btnMusicstopClick();
    void btnAddPictureClick();
    void btnAddThumbClick();
    void lbldownloadmenuClick();
    void btnDownloadClick();
    void RKSkinButton1Click();
    // The menu area (the designer's window; null before the page first opens),
    // and the focus given to it.
    QWidget* MenuArea() const;
    void FocusMenuArea();
    // True while the text panel edits a text chosen in the menu area.
    bool MenuTextEdited() const;
    // The chosen text's content field takes the focus, its text selected.
    void EditMenuText();

private:
    void ConnectMenuPage();
    void ShowPageMusic();
    void ShowTextColour(COLORREF colour);
    void ShowTextStyle(TRKSkinButton* button, bool on);
    // The colour dialog at the chosen text's colour; the colour confirmed goes
    // to the text and the colour field (and to *chosen). False when cancelled.
    bool ChooseTextColour(COLORREF* chosen = nullptr);
    // Opens the web page of menus the [HTTP] setting names, or says none is set.
    void OpenMenusPage(const char* key);
    void ShowMusicButton(bool stop);
    bool designerMade_ = false;

public:

    // ---- menu preview ----
public:
    TRKPanel* pnlPrevPlay = nullptr;
    void LeaveMenuTitlePlayback();
    // The menu shows again in place of the title player (with the keyboard's
    // focus when the title was chosen on it by keyboard).
    void ShowMenuInsteadOfTitle();
    // The menu picture of the preview (null without the menu wrapper).
    QWidget* MenuPicture() const;
    // True while a title of the menu preview is shown and Back can bring the menu back.
    bool MenuBackAvailable() const;
    void btnMenuStopClick();
    void btnBackClick();
    void MenuPlayStopped();
    // The end of a title: its controls stand at stopped; a title of the
    // menu preview goes back to the menu's first page as the disc does.
    void MenuTitleEnded();
    void SetMenuNavState(int state);
    void MenuPositionTick();
    void MenuPreviewNotify(vcl::Message& m);
    // Titleset i's timeline document (by default the storyboard's).
    std::function<TimelineDocument*(int index)> TitlesetDocument;
    int MenuTitleIndex = 0;
    // The page's work when the preview page opens (acPreviewExecute).
    void OpenMenuPreviewPage();
    bool PlayMenuTitle(TimelineDocument* doc);
    // The aspect code of the disc's pictures, as the output page chooses it.
    DWORD DiscAspectCode() const;
    // True when every clip file of the document's video tracks exists;
    // else tells the user which are missing.
    bool CollectMissingDocFiles(TimelineDocument* doc);
    void SetMenuButtonsEnabled(bool on);
    // True while a title of the menu preview plays (btnMenuPlay tag 0).
    bool MenuTitlePlaying() const;
    void btnMenuPlayClick();
    void btnMenuPauseClick();
    void btnPrevClick();
    void btnNextClick();
    void MenuTrackTrackButtonDown();
    void MenuTrackChanging();
    void MenuTrackChange();

private:
    void ConnectMenuPreview();
    // The index-th titleset with a length, and the count of those.
    TimelineDocument* MenuTitleDocument(int index) const;
    int MenuTitleCount() const;
    void PlayPreviewPageMusic(int page);
    void CloseMusicOfPreview();
    // The edit page's player, which plays the menu's music, closed: what
    // played there ends as a stop ends it, so that the player no longer
    // counts as playing (its notices are then a menu title's).
    void CloseMusicPlayer();
    void ResetMenuTitleTime();
    bool menuDragging_ = false;
    bool menuPressAborted_ = false;
    int menuAbortedPosition_ = 0;
    int menuStateBeforeDrag_ = 4;
    bool menuKeysBack_ = false;

public:

    // ---- output ----
public:
    TRKGaugeBar* gbDVDVolume = nullptr;
    TRKComboBox *cbDVDType = nullptr, *cbVideoquality = nullptr;
    TRKLabel* lblTimerInfo = nullptr;
    TRKEdit* edtLV = nullptr;
    TRKRadioButton *rbDVD = nullptr, *rbDVDFolder = nullptr, *rbISO = nullptr;
    TRKRadioButton *rbNTSC = nullptr, *rbPAL = nullptr, *rb43 = nullptr, *rb169 = nullptr;
    TRKGroupBox *gbDVDOptions = nullptr, *gbDVDFolder = nullptr, *gbISOOptions = nullptr;
    TRKComboBox* cbDriver = nullptr;
    TRKLabel* lblDirverInfo = nullptr;
    TRKSpinEdit* SEdtBurnTime = nullptr;
    TRKButtonEdit *beDVDOutDir = nullptr, *edtISOFileName = nullptr;
    TRKLabel *lblDVDNeedDisk = nullptr, *lblDVDSpareDisk = nullptr, *lblISONeedDisk = nullptr,
             *lblISOSpareDisk = nullptr;
    TRKButton* btnStart = nullptr;

    // The estimate rate of a quality index (kbit/s; 0 for none) and the
    // disc capacity of a disc type index in MB.
    static int EstimateRate(int quality);
    static int DiscCapacityMB(int discType);
    // The bytes a job of that many seconds at that quality asks the
    // converting window for.
    static int64_t JobBytesNeeded(double seconds, int quality);
    // The sum of the titleset lengths above 0 and the menu music.
    double TotalProgramSeconds() const;
    // The gauge and the time label: the titlesets and the menu's music.
    void RefreshUsageGauge();
    void RefreshSpaceLabels();
    // Runs the click handler of the selected output kind again.
    void RerunOutputKind();
    // True when the temporary folder and the output have room; else shows
    // the reset-path dialog and answers false.
    bool CheckDiskSpace(const std::u16string& outputPath, int kind);
    // The quality items' texts with the minutes a disc of the chosen type holds.
    void ShowQualityNames();
    void StartJob();
    void DiscScribeNotify(vcl::Message& m);
    QString DiscCheckQuestion(LPARAM reason) const;
    QString OutputFolderProblem(const QString& folder, bool make) const;
    QString OutputRoomProblem(const QString& folder, int kind) const;
    bool AcceptOutputFolder(const QString& folder, int kind, bool atStart);
    // The copies the spin edit stands for (1 to 100).
    int Copies() const { return copies_; }

    void rbDVDClick(QObject* sender = nullptr);
    void rbDVDFolderClick(QObject* sender = nullptr);
    void rbISOClick(QObject* sender = nullptr);
    void cbDVDTypeChange(QObject* sender = nullptr);
    void cbVideoqualityDropDown(QObject* sender = nullptr);
    void beDVDOutDirButtonClick(QObject* sender = nullptr);
    void beDVDOutDirChange(QObject* sender = nullptr);
    void btnDVDOutDirClick(QObject* sender = nullptr);
    void edtISOFileNameButtonClick(QObject* sender = nullptr);
    void edtISOFileNameChange(QObject* sender = nullptr);
    void btnISOOutDirClick(QObject* sender = nullptr);
    void edtLVKeyPress(QObject* sender, QChar& key);
    void SEdtBurnTimeChange(QObject* sender = nullptr);
    void btnStartClick(QObject* sender = nullptr);

    // The window's outside world, replaced by tests: a message box (text,
    // caption, MB_ flags; answers IDOK, IDYES ...), the folder dialog (the
    // chosen folder, empty when cancelled), the save and open dialogs
    // (title, filter, start file; the chosen file or empty), the reset-path
    // dialog, the list of missing files, and the converting window.
    std::function<int(const QString& text, const QString& caption, uint32_t flags)> MessageBox;
    std::function<QString(const QString& title, const QString& start)> ChooseFolder;
    std::function<QString(const QString& title, const QString& filter, const QString& start)> ChooseSaveFile;
    std::function<QString(const QString& title, const QString& filter, const QString& start)> ChooseOpenFile;
    std::function<bool(int status, double tempNeedMB, double outputNeedMB)> ResetPathDialog;
    std::function<void(const QStringList& files, const QString& heading)> ShowMissingFiles;
    std::function<bool(std::vector<TimelineDocument*> documents, int64_t bytesNeeded, int copies,
                       const TBurnInfo& info)>
        RunConverter;
    // Asks the running job's window to close, as its own close box does;
    // true when it closes. The main window's close during a job goes here.
    std::function<bool()> CloseJob;
    // True while a job's window is up.
    bool JobRunning() const { return jobRunning_; }

    // ---- project ----
public:
    std::u16string ProjectFileName;
    bool HasProjectFile = false;
    bool ProjectSaved = false;
    bool OpeningProject = false;
    // True when a project was loaded.
    bool OpenProject(const std::u16string& fileName);
    bool ProjectChangedOnOpen();
    bool ProjectChangedOnClose();
    void acLoadProjExecute(QObject* sender = nullptr);
    void acSaveExecute();
    void miSaveProjAsClick(QObject* sender = nullptr);
    // The output page as a project keeps it, and back.
    TProjectOutputSettings OutputSettings() const;
    void SetOutputSettings(const TProjectOutputSettings& settings);
    // While a project's clips are placed the storyboard's timelines are not
    // drawn; let go, the current one is drawn once.
    void HoldTimelines(bool hold);
    // Told after each clip of a project being opened is placed; the
    // benchmark draws the timeline there, as every placed clip once did.
    std::function<void()> ProjectClipPlaced;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // shell
    void FormCreate();
    void InitAfterCreate();
    void SetInitialState();
    void FormShow(QObject* sender);
    void FormClose(QObject* sender, vcl::TCloseAction& action);
    void BindControls();
    void MakeMenus();
    void OpenSettingAddress(const char* key, const char* item);
    // keyboard
    void MakeKeyboardReachable();
    void PlaceTimelineInTabChain(TimelineWindow* timeline);
    void PlaceInTabChainBefore(HWND window, const char* next);
    bool HandleKey(QObject* watched, QKeyEvent* key);
    bool EnterKey(QWidget* focus);
    bool ListKey(QWidget* focus, QKeyEvent* key);
    // sources
    void BindSourceList();
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // storyboard
    void BindStoryboard();
    void RefreshTitlesetLabels();
    intptr_t TimelineEvent(TimelineWindow* timeline, int code, intptr_t value, void* pointer);
    intptr_t DroppedFileClip(const std::u16string& path);
    int dropExpected_ = 0;
    int dropHandled_ = 0;
    QStringList dropFailed_;
    bool switchingTitleset_ = false;
    // The storyboard tree's last press made a double click: its release
    // ends that double click and is no click of its own.
    bool storyboardDoubleClick_ = false;
    // output
    // The live update check (mode 0 at start-up, only when the settings name
    // an update address; 1 from the menu); it never waits for the answer.
    void RunUpdateCheck(int mode);
    void InitOutputPage();
    void FinishOutputPage();
    void BindOutputControls();
    void ShowOutputGroup(TRKGroupBox* shown);
    void FillBurnerList();
    void StartDiscCheck();
    bool FillJobDocuments(std::vector<TimelineDocument*>& documents);
    TBurnInfo MakeBurnInfo() const;
    void OpenOutputFolder(const QString& folder);
    void KeepVolumeLabelChars();
    void ShowVolumeLabelHint();
    QTimer* labelHintTimer_ = nullptr;
    // project
    void BindProjectCommands();
    TProjectWork ProjectWork() const;
    void RunProjectSteps(TProjectInput input);
    bool WriteProject(const std::u16string& path);
    // False, with the user told why, when the file is no project to open.
    bool LoadProjectFile(const std::u16string& path);
    void TellProjectNotOpened(const std::u16string& path, const TLoadedProject& project);
    void ListLoadProblems(const TLoadedProject& project, QStringList missing);
    void SetProjectCaption();
    void ReplaceMissingMenuFiles(QStringList& missing);
    // Tells the titlesets of an opened project that last longer than a
    // disc of the output page's kind holds at its quality.
    void TellTitlesLongerThanTheDisc();

    std::unique_ptr<TMediaTaskMgr> mediaTasks_;
    TSourcesCachePtr sourcesCache_;
    std::vector<QMenu*> menus_;
    std::u16string startupArgument_;
    std::vector<int> positionTimers_;
    TProcessForm* discCheck_ = nullptr;
    bool shownOnce_ = false;
    bool startedUp_ = false;
    bool startupDone_ = false;
    bool finished_ = false;
    bool fullScreen_ = false;

    // transitions
    void PVEffectMouseDown(QMouseEvent* e);
    bool TransitionListEvent(QEvent* e);
    void UpdateTransitionButtons();
    TimelineDocument* TransitionDocument();
    void RedrawTimeline();
    std::mt19937 transitionRandom_;
    QPoint transitionPress_;
    bool transitionPressed_ = false;
    int copies_ = 1;
    bool jobRunning_ = false;
    bool closeAfterJob_ = false;
    TProjectState projectState_;
    std::u16string saveTooLong_;
    QString saveRefusal_;
    bool projectLoaded_ = false;
    // The open project file holds titles the storyboard left out: the work
    // differs from it whatever the work holds (until it is saved).
    bool titlesLeftOut_ = false;
};

// The main window while it exists, else null.
TMainForm* MainForm();
