// The main window's source list: loading files (the open dialog and files
// dropped on the window), probing them and making their thumbnails, the
// information panel of the selected source, removing sources, the source
// cache, and dragging sources to a timeline.
#include "MainForm.h"

#include "ClipShelfWrapper.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "DiscBurnSequence.h"
#include "DragDrop.h"
#include "ErrorInfo.h"
#include "MediaTask.h"
#include "MessageBoxes.h"
#include "PhotoView.h"
#include "Process.h"
#include "Properties.h"
#include "RKComboBox.h"
#include "QZLogFile.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "SnapshotFiles.h"
#include "SourceFiles.h"
#include "SysConfigs.h"
#include "TextRoutines.h"
#include "WindowTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <set>

namespace {

QString Utf16(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// The open dialog is given the text under this same key, so files dropped or loaded here are
// tested against the filter the dialog offers.
std::u16string VideoFilter()
{
    return LangText(u"VF_VideoFilter", {}).toStdU16String();
}

// Keeps the extension: "clips/a.mpg" gives "a.mpg". AddFileToLibrary uses the stem instead, where
// it names a thumbnail.
std::u16string NameOf(const std::u16string& path)
{
    return std::filesystem::path(path).filename().u16string();
}

// The source list's mouse and keys: a drag of the selection starts once the
// left button has moved the drag distance (a press alone still selects);
// Delete removes the selected sources.
class TSourceListInput : public QObject {
public:
    // The parent owns this object, so it is deleted along with the list it watches. The form is
    // only referred to.
    TSourceListInput(TMainForm* form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    // Returning true keeps an event from the list, and false lets the list handle it as well.
    // Presses and releases pass through, so the list's own selecting goes on working.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The key is consumed even when nothing is selected; RemoveSelectedSources then returns
        // without a change.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            form_->RemoveSelectedSources();
            return true;
        }
        if (e->type() == QEvent::MouseButtonDblClick && watched == form_->pvReelpress->ItemView()->viewport()) {
            // A double click plays the source under the pointer.
            auto* m = static_cast<QMouseEvent*>(e);
            // indexAt expects coordinates of the items' viewport, which is why the test above lets
            // only that widget's events in. The same filter also sits on other widgets.
            const QModelIndex index = form_->pvReelpress->ItemView()->indexAt(m->position().toPoint());
            if (m->button() == Qt::LeftButton && index.isValid()) {
                // The source must be selected first, because pvReelpressDblClick takes no index
                // and plays the first selected one. The model row serves directly as the source's
                // index.
                form_->SelectSourceItem(index.row());
                form_->pvReelpressDblClick();
                return true;
            }
        }
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) {
                // Both the click test at the release and the drag test during a move measure from
                // this point.
                pressAt_ = m->position().toPoint();
                pressOnEmpty_ = OnEmptySpace(watched, pressAt_);
            }
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // A click on the list's empty space chooses nothing: the list
            // drops its choice, and the window shows that nothing is chosen.
            // A band drawn from there over items is no click.
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint at = m->position().toPoint();
            // The distance is the horizontal and vertical moves added up. With a drag distance of
            // 10, a release 6 right and 3 down of the press (9) is still a click, while 6 and 4
            // (10) is not.
            if (m->button() == Qt::LeftButton && pressOnEmpty_ && OnEmptySpace(watched, at) &&
                (at - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
                // The selection has to be cleared before the click handler runs, since that
                // handler reads it to choose what to show. Clearing alone would not refresh the
                // window: the OnSelectItem handler ignores items that lose their selection.
                form_->pvReelpress->ClearSelection();
                form_->pvReelpressClick();
            }
            // Reset at each release, whether or not it counted as a click, so that one press can
            // clear the choice no more than once.
            pressOnEmpty_ = false;
        } else if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The button state is read from buttons(), because a move event has no button of its
            // own that caused it. Without a selection there is nothing to drag and the move goes
            // on to the list.
            if ((m->buttons() & Qt::LeftButton) && !form_->SelectedSourceIndexes().empty() &&
                (m->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
                form_->StartSourceDrag();
                return true;
            }
        }
        return false;
    }

private:
    // A point of the items' viewport where no item lies.
    bool OnEmptySpace(QObject* watched, QPoint at) const
    {
        // The viewport test comes first because a point of another widget would be looked up in
        // the wrong coordinates.
        QAbstractItemView* view = form_->pvReelpress->ItemView();
        return watched == view->viewport() && !view->indexAt(at).isValid();
    }

    TMainForm* form_;
    QPoint pressAt_;
    // True from a left press on empty space until the next button release.
    bool pressOnEmpty_ = false;
};

} // namespace

// ---- the list and its controls ----

void TMainForm::BindSourceList()
{
    // Row n of the list and entry n of ClipShelf describe the same source. Code that adds or
    // removes on one side must do the same on the other, as the indexes are used for both without
    // translation.
    ClipShelf = new TClipShelf();
    // Held as a callable, so that acLoadFilesExecute knows nothing of the dialog. An empty result
    // means that nothing was chosen.
    ChooseSourceFiles = [this] {
        std::vector<std::u16string> files;
        for (const QString& f : OpenFilesDialog(this, {}, LangText(u"VF_VideoFilter", {})))
            files.push_back(f.toStdU16String());
        return files;
    };
    // Modal: LoadSourceFiles waits here until the user closes the list.
    ShowFailedFiles = [this](const QStringList& failed) {
        TErrorInfoForm list(this, failed, LangText(u"INF_Decoder_FailedList", {}));
        list.ShowModal();
    };
    setAcceptDrops(true);
    // Files dropped on the list reach the window's drop (the library's rule).
    pvReelpress->SetAcceptDropFiles(false);
    // TSourceListInput starts the drags instead, through StartSourceDrag, which hands over file
    // paths.
    pvReelpress->SetCanDragPhoto(false);
    auto* input = new TSourceListInput(this, pvReelpress);
    // Mouse events arrive at a scroll area's viewport and keys at the view that has the focus, so
    // one filter is put on both. The inner viewport is added only when it is a different widget
    // from the one already watched.
    pvReelpress->Viewport()->installEventFilter(input);
    pvReelpress->ItemView()->installEventFilter(input);
    if (pvReelpress->ItemView()->viewport() != pvReelpress->Viewport())
        pvReelpress->ItemView()->viewport()->installEventFilter(input);
    // A right click, the menu key and Shift+F10 reach the list as its
    // context pop-up request.
    pvReelpress->OnContextPopup = [this](QObject*, POINT at, bool& handled) {
        handled = true;
        PopUpListMenu(pvReelpress, QStringLiteral("pmPhotoView"), at);
    };
    // Connected to aboutToShow, so the items are enabled or greyed from the selection as it is at
    // each opening.
    if (QMenu* menu = PopupMenu(QStringLiteral("pmPhotoView")))
        connect(menu, &QMenu::aboutToShow, this, [this] { pmPhotoViewPopup(); });
    cbExplorer->OnSelect = [this](QObject*) { cbExplorerChange(); };
    // An item's hint is its whole name, which its label may show cut.
    pvReelpress->OnInfoTip = [](QObject*, TRKListItem*, QString&) {};
    pvReelpress->OnClick = [this](QObject* s) { pvReelpressClick(s); };
    // Selecting by keyboard thus updates the panels as a click does. Notices of deselection are
    // dropped, so code that clears the selection has to refresh the panels itself, as
    // RemoveSelectedSources does.
    pvReelpress->OnSelectItem = [this](QObject* s, TRKListItem*, bool selected) {
        if (selected)
            pvReelpressClick(s);
    };
    // Ties a button, looked up by its name, to one of the form's handlers. A name with no control
    // behind it is passed over, so a layout without that button still works.
    auto bind = [this](const char* name, void (TMainForm::*handler)(QObject*)) {
        if (auto* b = Control<vcl::TControl>(name))
            b->OnClick = [this, handler](QObject* s) { (this->*handler)(s); };
    };
    bind("btnLoadFile", &TMainForm::acLoadFilesExecute);
    bind("btnRmvVidFile", &TMainForm::acRemovePhotoExecute);
    bind("btnClearall", &TMainForm::acClearPhotoExecute);
    bind("btnFileInfo", &TMainForm::acPhotoFileInfoExecute);
    if (QAction* a = MenuItem(QStringLiteral("miPhotoViewProperty")))
        connect(a, &QAction::triggered, this, [this] { acPhotoFileInfoExecute(); });
    if (QAction* a = MenuItem(QStringLiteral("miPlayFile")))
        connect(a, &QAction::triggered, this, [this] {
            // The click handler goes first, so the panels and the preview kind fit the source
            // before it starts to play.
            pvReelpressClick();
            pvReelpressDblClick();
        });
    if (QAction* a = MenuItem(QStringLiteral("miLoadFiles")))
        connect(a, &QAction::triggered, this, [this] { acLoadFilesExecute(); });
    if (QAction* a = MenuItem(QStringLiteral("miRemovePhotoView")))
        connect(a, &QAction::triggered, this, [this] { acRemovePhotoExecute(); });
    if (QAction* a = MenuItem(QStringLiteral("miClearPhotoView")))
        connect(a, &QAction::triggered, this, [this] { acClearPhotoExecute(); });
}

// Opens the named menu for a list; at is in the list's own coordinates, and (-1, -1) stands for a
// request from the keyboard. Without such a menu nothing happens.
void TMainForm::PopUpListMenu(TRKPhotoView* list, const QString& menuName, POINT at)
{
    QMenu* menu = PopupMenu(menuName);
    if (!menu)
        return;
    QPoint shown(at.x, at.y);
    // With no pointer position to go by, the menu opens at the centre of the current item. When
    // there is no current item its rectangle is invalid, and a point 4 pixels inside the
    // viewport's corner is used.
    if (at.x == -1 && at.y == -1) {
        QAbstractItemView* view = list->ItemView();
        const QRect item = view->visualRect(view->currentIndex());
        shown = view->viewport()->mapTo(list, item.isValid() ? item.center() : QPoint(4, 4));
    }
    menu->popup(list->mapToGlobal(shown));
}

// Greys the items that need a chosen source. Loading, removing and clearing are left as they are;
// removing with nothing selected is answered by a message in acRemovePhotoExecute.
void TMainForm::pmPhotoViewPopup(QObject*)
{
    const bool selected = !SelectedSourceIndexes().empty();
    for (const char* name : {"miPhotoViewProperty", "miAddtoSlideShow", "miPlayFile"})
        if (QAction* a = MenuItem(QString::fromLatin1(name)))
            a->setEnabled(selected);
}

// Judged by the rows of the list, not by the library's entries. With no library at all the list
// counts as empty, so the start panel is shown.
bool TMainForm::SourceListEmpty() const
{
    return ClipShelf == nullptr || pvReelpress->Photos()->Count() == 0;
}

bool TMainForm::IsSourceLoaded(const std::u16string& path) const
{
    return ClipShelf && ClipShelf->IsLoaded(path);
}

// Positions of the selected sources in ascending order, whatever order the list reports them in.
// Callers build on this: front() is the topmost selected source, and RemoveSelectedSources walks
// the result backwards.
std::vector<int> TMainForm::SelectedSourceIndexes() const
{
    std::vector<int> indexes;
    for (TRKPhotoItem* photo : pvReelpress->SelectedPhotos())
        indexes.push_back(pvReelpress->Photos()->IndexOf(photo));
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// Call this right after the source has entered ClipShelf, and in the same order, so that the new
// row gets the matching index. The start panel and the list take turns: exactly one of them is set
// visible.
void TMainForm::AddSourceListItem(const QString& caption, const std::u16string& thumbnail)
{
    pvReelpress->Photos()->AddFile(caption, thumbnail);
    pnlStart->SetVisible(SourceListEmpty());
    pvReelpress->SetVisible(!SourceListEmpty());
}

// ---- loading ----

void TMainForm::acLoadFilesExecute(QObject*)
{
    // The close button stays off while the dialog is open and the files load, because loading
    // handles window events in between.
    SetCloseButtonEnabled(false);
    const std::vector<std::u16string> files = ChooseSourceFiles ? ChooseSourceFiles() : std::vector<std::u16string>{};
    if (!files.empty())
        LoadAndSelectSources(files);
    SetCloseButtonEnabled(true);
}

// Files chosen in the dialog or dropped on the window: what plays stops,
// and the last source of the list is selected and described.
void TMainForm::LoadAndSelectSources(const std::vector<std::u16string>& files)
{
    StopPreview();
    // Lets events still waiting after the stop be handled before the probing keeps this thread
    // busy.
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadSourceFiles(files);
    QApplication::restoreOverrideCursor();
    // This looks at the whole list, not at what was just added: if every file was refused but
    // older sources exist, the last of those is selected.
    if (!SourceListEmpty()) {
        ShowInfoPanel(4, 0);
        SelectSourceItem(pvReelpress->Photos()->Count() - 1);
    }
}

// The text holds two "%d", filled one per call from left to right: first the file's number counted
// from 1, then the total. Index 2 of 5 files gives 3 and 5. A translation has to keep that order.
QString TMainForm::LoadingProgressText(size_t index, size_t count)
{
    const std::string text = FillPlaceholder(LangText(u"Info_LoadFiles2", {}).toStdString(), "%d",
                                             std::to_string(index + 1));
    return QString::fromStdString(FillPlaceholder(text, "%d", std::to_string(count)));
}

// Loads the files one by one and goes on past those that fail; their reasons are gathered and
// shown in one list at the end. Files already in the library are passed over without a word. The
// window stays alive only through the processEvents call in the loop.
void TMainForm::LoadSourceFiles(const std::vector<std::u16string>& files)
{
    if (!ClipShelf)
        return;
    auto progressText = [&](size_t i) { return LoadingProgressText(i, files.size()); };
    auto* progress = new TProcessForm(Handle(), progressText(0));
    progress->Show();
    auto* label = dynamic_cast<TRKLabel*>(progress->FindComponent(QStringLiteral("lblinfo")));
    SetCloseButtonEnabled(false);
    // Holds back repainting while rows are added. It must be switched on again before the method
    // ends, or the list would stay frozen on screen.
    pvReelpress->setUpdatesEnabled(false);
    const std::u16string filter = VideoFilter();
    QStringList failed;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::u16string& file = files[i];
        // Asked inside the loop rather than beforehand, so that sources added earlier in the same
        // run are seen too, such as a path that was passed twice.
        if (IsSourceLoaded(file))
            continue;
        if (label)
            label->SetCaption(progressText(i));
        // The probing below blocks this thread, so the new progress text can be painted only here.
        // User input is handled here as well, which is why the close button was disabled.
        QApplication::processEvents();
        // A file outside the filter is refused before any decoder is opened. The flag passed to
        // FailedFileLine records whether the file got past this test.
        if (!IsAcceptedVideoFile(file, filter)) {
            failed << FailedFileLine(file, false);
            continue;
        }
        const int index = AddFileToLibrary(file);
        if (index >= 0) {
            AddSourceListItem(Utf16(NameOf(file)), ClipShelf->GetThumbnailName(index));
        } else {
            WriteLog("Can not Create Decoder!");
            failed << FailedFileLine(file, true);
        }
    }
    pvReelpress->setUpdatesEnabled(true);
    // The progress window goes before the modal list of failures opens; otherwise it would stay up
    // until the user closed that list.
    delete progress;
    if (!failed.isEmpty() && ShowFailedFiles)
        ShowFailedFiles(failed);
    SetCloseButtonEnabled(true);
}

// Builds one line of the failure list, "name: reason". AddFileToLibrary reports no more than -1,
// so the file is examined again here to find the cause. The probed values are kept because the
// text for oversized pictures quotes them.
QString TMainForm::FailedFileLine(const std::u16string& file, bool acceptedKind)
{
    QZVideoInfo probed{};
    const SourceRefusal why = WhyNotLoadable(file, acceptedKind, &probed);
    return Utf16(NameOf(file)) + QStringLiteral(": ") + RefusalText(why, probed);
}

QString TMainForm::RefusalText(SourceRefusal why, const QZVideoInfo& probed)
{
    if (why == SourceRefusal::PictureTooLarge) {
        std::string text = LangText(u"INF_Failed_PictureTooLarge",
                                    QStringLiteral("its pictures are %d × %d pixels; the program takes pictures of "
                                                   "at most %d × %d pixels (that many in any shape, no side over %d)"))
                               .toStdString();
        // The order must match the placeholders: the picture's width and height, then the greatest
        // width and height, then the longest side. Each pass fills the next "%d", so a translation
        // may not rearrange them.
        for (int n : {probed.width, probed.height, kMaxSourceWidth, kMaxSourceHeight, kMaxSourceSide})
            text = FillPlaceholder(text, "%d", std::to_string(n));
        return QString::fromStdString(text);
    }
    // Fixed texts for the refusals that need no numbers. A reason added to the enumeration needs a
    // row here, or it is reported as video that cannot be decoded.
    static const struct {
        SourceRefusal why;
        const char16_t* key;
        const char* text;
    } reasons[] = {
        {SourceRefusal::Missing, u"INF_Failed_Missing", "the file does not exist"},
        {SourceRefusal::NotAFile, u"INF_Failed_NotAFile", "it is not a plain file (a folder, a device or a pipe)"},
        {SourceRefusal::Unreadable, u"INF_Failed_Unreadable", "the file cannot be read (no permission)"},
        {SourceRefusal::Empty, u"INF_Failed_Empty", "the file is empty"},
        {SourceRefusal::NotVideoKind, u"INF_Failed_NotVideoKind", "not a kind of video file the program opens"},
        {SourceRefusal::NotMedia, u"INF_Failed_NotMedia", "not a video file, or a damaged one"},
        {SourceRefusal::NoVideo, u"INF_Failed_NoVideo", "it holds no video stream"},
        {SourceRefusal::TooShort, u"INF_Failed_TooShort", "it lasts less than one second"},
        {SourceRefusal::SoundUndecodable, u"INF_Failed_SoundUndecodable", "its sound cannot be decoded"},
        {SourceRefusal::SoundUnmixable, u"INF_Failed_SoundUnmixable",
         "its sound cannot be converted to the disc's two channels"},
    };
    for (const auto& r : reasons)
        if (r.why == why)
            return LangText(r.key, QString::fromUtf8(r.text));
    return LangText(u"INF_Failed_Undecodable", QStringLiteral("its video cannot be decoded"));
}

// Probes a file and enters it in the library; returns its index there, or -1 when it is refused.
// Only the library is changed: the caller adds the row to the list. After the video decoder is
// open, every outcome runs through the clean-up at the end instead of returning early.
int TMainForm::AddFileToLibrary(const std::u16string& file)
{
    TDecoderLib& dec = DecMgrLib();
    if (!ClipShelf || !DecInitialize(dec))
        return -1;
    VideoDecoder* video = QVDCreate(dec, file, 0, nullptr, nullptr);
    if (!video)
        return -1;
    int index = -1;
    VideoDecoder* processor = nullptr;
    AudioDecoder* audio = nullptr;
    const QZVideoInfo* probed = QVDGetVideoInfo(dec, video);
    if (probed && IsLoadableSource(*probed)) {
        const QZVideoInfo videoInfo = *probed;
        QZAudioInfo audioInfo{};
        // No audio decoder is not yet a refusal. audioInfo then stays all zero, and SoundRefusal
        // decides from the file and the null decoder whether the source may enter.
        audio = QADCreate(dec, file, 0, nullptr, nullptr);
        if (audio)
            if (const QZAudioInfo* a = QADGetAudioInfo(dec, audio))
                audioInfo = *a;
        // Sound that would not reach the disc is refused here, not found
        // missing at the end of a job.
        if (SoundRefusal(file, audio) == SourceRefusal::None) {
            processor = PCCreate(DataProcessLib(), video);
            std::u16string thumbnail;
            std::string why;
            // A failed snapshot does not refuse the source: the user is told why, and the source
            // is entered all the same. The image is named after the file without its extension, so
            // "a.mpg" passes "a".
            if (!SaveFrameImage(std::filesystem::path(file).stem().u16string(), processor, false, thumbnail,
                                why) &&
                ShowInfoMessage)
                ShowInfoMessage(LangText(u"INF_SnapShot_Failed", {}) + "\n" + QString::fromStdString(why));
            index = EnterProbedSource(*ClipShelf, file, thumbnail, videoInfo, audioInfo);
        }
    }
    // The processor was created on top of the video decoder, so it is destroyed before it.
    if (processor)
        PCDestroy(DataProcessLib(), processor);
    QVDDestroy(dec, video);
    if (audio)
        QADDestroy(dec, audio);
    return index;
}

// ---- selection and information ----

void TMainForm::ShowSourceInfo(int index)
{
    if (!ClipShelf)
        return;
    const QZVideoInfo info = ClipShelf->GetVideoInfo(index);
    if (auto* e = Control<vcl::TWinControl>("edtFileName"))
        e->setProperty("Text", Utf16(ClipShelf->GetFilePath(index)));
    // A frame rate of zero gives a length of 0 instead of a division by zero. Adding 0.5 before
    // the cut to whole seconds rounds to the nearest: 14.6 becomes 15.1 and shows as 15, 14.4
    // becomes 14.9 and shows as 14.
    const double length = info.frame_rate > 0 ? info.total_frames / info.frame_rate : 0;
    if (auto* l = Control<TRKLabel>("lblLength"))
        l->SetCaption(QString::fromStdString(FormatSecondsHMSPadded(uint32_t(length + 0.5))));
    if (auto* l = Control<TRKLabel>("lblReso"))
        l->SetCaption(QStringLiteral("%1 * %2").arg(info.width).arg(info.height));
}

// Makes one source the only selected one and shows its details. A negative index means the last
// source, which FilesDropped uses after opening a project. If the list has no such item, the
// selection and the panels stay untouched.
void TMainForm::SelectSourceItem(int index)
{
    TRKPhotoList* photos = pvReelpress->Photos();
    if (index < 0)
        index = photos->Count() - 1;
    TRKPhotoItem* photo = photos->Item(index);
    if (!photo)
        return;
    pvReelpress->ClearSelection();
    // The item chosen is the list's one current item too: the keys go on
    // from it, and the focus ring shows on it.
    TRKPhotoRow* row = pvReelpress->RowOf(photo);
    pvReelpress->SetSelected(row);
    pvReelpress->SetItemFocused(row);
    if (row)
        row->MakeVisible(false);
    SetPreviewKind(1);
    if (lblSlideInfo)
        lblSlideInfo->SetCaption(photo->Caption());
    ShowInfoPanel(4, 0);
    ShowSourceInfo(index);
    ShowOverlayPicture(2);
}

// Brings the window in line with the list's selection, and so must run after the selection has
// changed. Three states come out of it: panel (2, 0) for an empty list, (4, 1) for sources with
// none chosen, and (4, 0) with details for a chosen one. Of several selected sources the topmost
// is described.
void TMainForm::pvReelpressClick(QObject*)
{
    // The timeline's selection goes first: its answer (a chosen clip
    // dropped, the panels that showed it put away) comes before the source
    // list's choice is shown, and leaves that choice as it is.
    if (TimelineDocument* doc = GetCurrentTimelineDoc()) {
        TDSelectClear(doc);
        UpdateTimeline(CurrentTimeline());
    }
    const std::vector<int> selected = SelectedSourceIndexes();
    if (selected.empty()) {
        SetPreviewKind(0);
        if (lblSlideInfo)
            lblSlideInfo->SetCaption({});
        ShowOverlayPicture(-1);
        if (SourceListEmpty())
            ShowInfoPanel(2, 0);
        else
            ShowInfoPanel(4, 1);
    } else {
        SetPreviewKind(1);
        const int index = selected.front();
        if (lblSlideInfo)
            lblSlideInfo->SetCaption(pvReelpress->Photos()->Item(index)->Caption());
        ShowInfoPanel(4, 0);
        ShowSourceInfo(index);
        ShowOverlayPicture(2);
    }
}

void TMainForm::pvReelpressDblClick()
{
    const std::vector<int> selected = SelectedSourceIndexes();
    if (selected.empty() || !ClipShelf)
        return;
    // The library's probe gives the length; the player opens the file.
    TMediaTask item(nullptr, 0, ClipShelf->GetFilePath(selected.front()), {}, 0);
    item.VideoInfo = ClipShelf->GetVideoInfo(selected.front());
    PlaySource(item);
}

// ---- removing ----

// The thumbnail files the storyboard's clips show, in every titleset.
static std::set<std::u16string> StoryboardThumbnails(const std::vector<TimelineWindow*>& timelines)
{
    std::set<std::u16string> files;
    for (TimelineWindow* timeline : timelines) {
        TimelineDocument* doc = GetTimelineDoc(timeline);
        for (int t = 0; doc && t < TDGetTypeTrackCount(doc, kTrackMainVideo); ++t) {
            TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, t);
            for (int c = 0; c < TTGetClipCount(track); ++c)
                if (const WCHAR* file = TCGetThumbnailPath(TTGetClip(track, c)))
                    files.insert(file);
        }
    }
    return files;
}

// Removes the selected sources from list and library together and leaves nothing selected. The
// Delete key, the remove button and the clear button all end up here.
void TMainForm::RemoveSelectedSources()
{
    const std::vector<int> selected = SelectedSourceIndexes();
    if (selected.empty() || !ClipShelf)
        return;
    // What plays may be one of the sources about to go, so it is stopped first.
    StopPreview();
    // Only thumbnails inside the program's own thumbnail folder are deleted,
    // and none that a storyboard clip still shows.
    const std::filesystem::path thumbnails(FrameThumbnailFolder());
    const std::set<std::u16string> shown = StoryboardThumbnails(Timelines);
    // From the highest index down, so that a removal does not shift those still to come. With 1
    // and 3 selected, 3 goes first and 1 still names the same source; the other way round, the old
    // 3 would have moved to 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        pvReelpress->Photos()->Delete(*it);
        // RemoveItem is for a source whose thumbnail a clip still shows, so the picture file is
        // left alone. RemoveSource is given the thumbnail folder as the bounds for what it may
        // delete. Both take the index that was just deleted from the list, which keeps the two in
        // step.
        if (shown.count(ClipShelf->GetThumbnailName(*it)))
            ClipShelf->RemoveItem(*it);
        else
            ClipShelf->RemoveSource(*it, thumbnails);
    }
    if (lblSlideInfo)
        lblSlideInfo->SetCaption({});
    if (auto* l = Control<TRKLabel>("lblPlaytimeinfo"))
        l->SetCaption(QStringLiteral("00:00:00 / 00:00:00"));
    ShowOverlayPicture(-1);
    pvReelpress->ClearSelection();
    const bool empty = SourceListEmpty();
    ShowInfoPanel(empty ? 2 : 4, empty ? 0 : 1);
    pnlStart->SetVisible(empty);
    pvReelpress->SetVisible(!empty);
}

// Unlike the Delete key, the button answers an empty selection with a message, and it selects the
// first remaining source afterwards.
void TMainForm::acRemovePhotoExecute(QObject*)
{
    if (SelectedSourceIndexes().empty()) {
        if (ShowInfoMessage)
            ShowInfoMessage(LangText(u"INF_SelectPhotoViewFile", {}));
        return;
    }
    RemoveSelectedSources();
    if (!SourceListEmpty())
        SelectSourceItem(0);
}

// Clearing is removal of everything, so thumbnails that storyboard clips still show are kept here
// too. With an empty list nothing is selected and nothing happens.
void TMainForm::acClearPhotoExecute(QObject*)
{
    pvReelpress->SelectAll();
    RemoveSelectedSources();
}

// ---- properties and the page combo ----

void TMainForm::acPhotoFileInfoExecute(QObject*)
{
    const std::vector<int> selected = SelectedSourceIndexes();
    if (selected.empty() || !ClipShelf)
        return;
    const int index = selected.front();
    const std::u16string file = ClipShelf->GetFilePath(index);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Counting may take a while on a long file, hence the wait cursor. It is put back before the
    // modal window opens, which would otherwise show it too.
    const TSourcePictures pictures = CountSourcePictures(file);
    QApplication::restoreOverrideCursor();
    TPropertiesForm properties(this, ClipShelf->GetAudioInfo(index), ClipShelf->GetVideoInfo(index), Utf16(file),
                               pictures);
    properties.ShowModal();
}

// The pictures of a source as the decoder library counts them; nothing known
// when it cannot read the file (any more).
TSourcePictures TMainForm::CountSourcePictures(const std::u16string& file)
{
    TSourcePictures pictures;
    TDecoderLib& dec = DecMgrLib();
    if (!DecInitialize(dec))
        return pictures;
    if (MediaFileInfo* info = DecGetFileInfo(dec, file, kDecCountPictures)) {
        // Only the first video stream of the first title is counted. A file without one leaves the
        // default values.
        if (info->titleCount > 0 && info->titles[0].videoCount > 0) {
            // A reference into info, so the values are copied out before DecFreeFileInfo releases
            // it.
            const DecPictureFacts& facts = info->titles[0].videoStreams[0].pictures;
            pictures.frames = facts.frames;
            pictures.variableRate = facts.variableRate != 0;
            pictures.averageRate = facts.averageRate;
        }
        DecFreeFileInfo(dec, info);
    }
    return pictures;
}

// Opens the page chosen in the combo and then notes its index in Tag. Any other index, such as -1
// for no choice, changes nothing.
void TMainForm::cbExplorerChange()
{
    if (cbExplorer->ItemIndex() == 0) {
        acEditExecute();
        cbExplorer->Tag = 0;
    } else if (cbExplorer->ItemIndex() == 1) {
        acEffectExecute();
        cbExplorer->Tag = 1;
    }
}

// ---- the source cache ----

bool TMainForm::RestoreSourceList()
{
    if (!ClipShelf || !SourcesCache())
        return false;
    pvReelpress->setUpdatesEnabled(false);
    for (int index : ClipShelf->RestoreFromCache(*SourcesCache()))
        AddSourceListItem(Utf16(NameOf(ClipShelf->GetFilePath(index))), ClipShelf->GetThumbnailName(index));
    pvReelpress->setUpdatesEnabled(true);
    return ClipShelf->GetCount() > 0;
}

// ---- dropping and dragging ----

void TMainForm::dragEnterEvent(QDragEnterEvent* e)
{
    // Anything with URLs is let in at this stage. dropEvent then picks out the local paths, and
    // FilesDropped sorts them by kind.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        TSkinForm::dragEnterEvent(e);
}

void TMainForm::dropEvent(QDropEvent* e)
{
    std::vector<std::u16string> paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdU16String());
    if (paths.empty())
        return TSkinForm::dropEvent(e);
    e->acceptProposedAction();
    DropFiles(paths);
}

// The message carries only the address of the caller's vector. Perform delivers it before
// returning, so the vector is still alive in FilesDropped; a posted message would arrive too late
// for that.
void TMainForm::DropFiles(const std::vector<std::u16string>& paths)
{
    Perform(mainmsg::kDropFiles, WPARAM(&paths), 0);
}

// Takes projects and videos from one drop. Projects are opened at once, in the order given, while
// videos are gathered and loaded after the loop, so they join the sources of the last project
// opened. Files of neither kind are skipped without an entry in the failure list.
void TMainForm::FilesDropped(vcl::Message& m)
{
    m.result = 0;
    const auto* paths = reinterpret_cast<const std::vector<std::u16string>*>(m.wParam);
    if (!paths)
        return;
    // Loading handles window events, so a second drop could otherwise arrive in the middle of this
    // one.
    setAcceptDrops(false);
    SetCloseButtonEnabled(false);
    const std::u16string filter = VideoFilter();
    const std::u16string product = SysConfig.ReadString(u"System", u"FullName", u"");
    std::vector<std::u16string> videos;
    for (const std::u16string& path : *paths) {
        if (OpensAsProject(product, path)) {
            OpenProject(path);
            SelectSourceItem(-1);
        } else if (IsAcceptedVideoFile(path, filter)) {
            videos.push_back(path);
        }
    }
    if (!videos.empty()) {
        pnlStart->SetVisible(false);
        LoadAndSelectSources(videos);
    }
    // The start panel was hidden before loading; it comes back here if every video was refused and
    // the list is still empty.
    if (SourceListEmpty()) {
        ShowInfoPanel(2, 0);
        pnlStart->SetVisible(true);
    }
    setAcceptDrops(true);
    SetCloseButtonEnabled(true);
}

// Hands the selected sources over as file paths in list order, not in the order they were clicked.
// With nothing selected no drag begins.
void TMainForm::StartSourceDrag()
{
    std::vector<std::u16string> paths;
    for (int index : SelectedSourceIndexes())
        paths.push_back(ClipShelf->GetFilePath(index));
    if (!paths.empty())
        TFileDrop::Files(paths).Execute(pvReelpress);
}
