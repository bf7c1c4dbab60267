// The main window's transitions page: the catalogue's transitions as
// pictures in PVEffect, their preview, and applying them to the transition
// clips of the current titleset (the selected one to the selected clips or
// to all, or random ones to all), by the buttons, the pop-up menu, a double
// click or a drag onto the timeline.
#include "MainForm.h"
#include "DragDrop.h"
#include "Fadeworks.h"
#include "GuiDraw.h"
#include "PhotoView.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKLabel.h"
#include "StoryboardClips.h"
#include "VideoPlayer.h"
#include "WinSystem.h"
#include "WinText.h"
#include "WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>

namespace {

// The transitions and their pictures sit in the folder of the transition
// library (the program folder).
std::filesystem::path ProgramFolder()
{
    return win::ModulePath(reinterpret_cast<const void*>(&TMGetTransID)).parent_path();
}

const WCHAR* Wide(const std::u16string& text)
{
    return reinterpret_cast<const WCHAR*>(text.c_str());
}

// A bitmap of the window layer holding the picture (the caller deletes it).
HBITMAP BitmapOf(const QImage& picture)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, picture.width(), picture.height());
    HGDIOBJ old = SelectObject(dc, bitmap);
    if (QPainter* painter = gui::DcPainter(dc))
        painter->drawImage(0, 0, picture);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// The picture a transition shows, null when neither its own nor the shared
// one can be read.
QImage TransitionPicture(const std::u16string& id)
{
    const std::filesystem::path file = TransitionPictureFile(ProgramFolder(), id);
    return file.empty() ? QImage() : LoadPictureFile(file);
}

// Hands the list view's mouse and context-menu events to the window.
class TransitionListFilter : public QObject {
public:
    TransitionListFilter(QObject* parent, std::function<bool(QEvent*)> handler)
        : QObject(parent), handler_(std::move(handler))
    {
    }
    bool eventFilter(QObject*, QEvent* e) override { return handler_(e); }

private:
    std::function<bool(QEvent*)> handler_;
};

} // namespace

void TMainForm::FillTransitionList()
{
    transitionRandom_.seed(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    RunTransitionDrag = [this](const TFileDrop& drop) { return drop.Execute(PVEffect); };
    if (!PVEffect)
        return;
    // The list's own drag would carry list items; a transition leaves as a
    // timeline transition (PVEffectMouseDown).
    PVEffect->SetCanDragPhoto(false);
    PVEffect->SetMultiSelect(false);
    PVEffect->Viewport()->installEventFilter(
        new TransitionListFilter(PVEffect, [this](QEvent* e) { return TransitionListEvent(e); }));
    // A right click, the menu key and Shift+F10 reach the list as its
    // context pop-up request.
    PVEffect->OnContextPopup = [this](QObject*, POINT at, bool& handled) {
        handled = true;
        PopUpListMenu(PVEffect, QStringLiteral("pmTrans"), at);
    };
    const std::pair<const char*, void (TMainForm::*)(QObject*)> buttons[] = {
        {"btnAppTrans", &TMainForm::acAppTransExecute},
        {"btnAppallTrans", &TMainForm::acAppAllTransExecute},
        {"btnRandomall", &TMainForm::acRandomallExecute}};
    for (const auto& [name, handler] : buttons)
        if (auto* b = Control<TRKButton>(name))
            b->OnClick = [this, h = handler](QObject* sender) { (this->*h)(sender); };
    const std::pair<const char*, void (TMainForm::*)(QObject*)> items[] = {
        {"miApplyTrans", &TMainForm::acAppTransExecute},
        {"miApplyAllTrans", &TMainForm::acAppAllTransExecute},
        {"miRandomAllTrans", &TMainForm::acRandomallExecute}};
    for (const auto& [name, handler] : items)
        if (QAction* a = MenuItem(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, h = handler] { (this->*h)(nullptr); });
    if (QMenu* menu = PopupMenu(QStringLiteral("pmTrans")))
        connect(menu, &QMenu::aboutToShow, this, [this] { pmTransPopup(); });

    PVEffect->Photos()->Clear();
    for (int type = 0; type < TMGetTransTypeCount(); ++type)
        for (int index = 0; index < TMGetTransCount(type); ++index) {
            const char* id = TMGetTransID(type, index);
            if (!id)
                continue;
            const std::u16string name = win::ToUtf16(id);
            PVEffect->Photos()->AddBitmap(QString::fromStdU16String(name), TransitionPicture(name));
            QApplication::processEvents();
        }
}

std::u16string TMainForm::SelectedTransitionId() const
{
    const TRKListItem* item = PVEffect ? PVEffect->Selected() : nullptr;
    return item ? item->Caption().toStdU16String() : std::u16string();
}

void TMainForm::PreviewSelectedTransition()
{
    if (!PVEffect || PVEffect->Items()->Count() == 0)
        return;
    std::u16string id = SelectedTransitionId();
    if (id.empty())
        id = PVEffect->Items()->Item(0)->Caption().toStdU16String();
    if (lblSlideInfo)
        lblSlideInfo->SetCaption(QString::fromStdU16String(id));
    ShowOverlayPicture(1);
    if (VideoPlayer)
        VideoPlayer->PlayTransition(win::ToUtf8(id));
}

TimelineDocument* TMainForm::TransitionDocument()
{
    return GetCurrentTimelineDoc();
}

void TMainForm::RedrawTimeline()
{
    UpdateTimeline(CurrentTimeline());
}

// The buttons follow the list's selection, the document and the timeline's
// selection kind.
void TMainForm::UpdateTransitionButtons()
{
    TimelineDocument* doc = TransitionDocument();
    const bool filled = doc && TDGetLength(doc) > 0;
    const bool selected = !SelectedTransitionId().empty();
    if (auto* b = Control<TRKButton>("btnAppTrans"))
        b->SetEnabled(selected && filled && SelectionKind == 1);
    if (auto* b = Control<TRKButton>("btnAppallTrans"))
        b->SetEnabled(selected && filled);
    if (auto* b = Control<TRKButton>("btnRandomall"))
        b->SetEnabled(filled);
}

bool TMainForm::TransitionListEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        PVEffectMouseDown(static_cast<QMouseEvent*>(e));
        return false;
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!transitionPressed_ || !(m->buttons() & Qt::LeftButton) ||
            (m->position().toPoint() - transitionPress_).manhattanLength() < QApplication::startDragDistance())
            return false;
        transitionPressed_ = false;
        const std::u16string id = SelectedTransitionId();
        if (!id.empty() && RunTransitionDrag)
            RunTransitionDrag(TFileDrop::Transition(id));
        // The press chose the item without a click: the preview and its
        // label follow it now, dropped or not.
        QMetaObject::invokeMethod(this, [this] { PVEffectClick(); }, Qt::QueuedConnection);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool click = transitionPressed_ && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        transitionPressed_ = false;
        if (click)
            QMetaObject::invokeMethod(this, [this] { PVEffectClick(); }, Qt::QueuedConnection);
        return false;
    }
    case QEvent::MouseButtonDblClick:
        QMetaObject::invokeMethod(this, [this] { PVEffectDblClick(); }, Qt::QueuedConnection);
        return false;
    default:
        return false;
    }
}

// A press sets the buttons from the state it finds (after the list has
// taken it); a left press on an item may become a drag onto a timeline.
void TMainForm::PVEffectMouseDown(QMouseEvent* e)
{
    QMetaObject::invokeMethod(this, [this] { UpdateTransitionButtons(); }, Qt::QueuedConnection);
    const QPoint at = e->position().toPoint();
    const QPoint inList = PVEffect->Viewport()->mapTo(PVEffect, at);
    transitionPressed_ = e->button() == Qt::LeftButton && PVEffect->GetItemAt(inList.x(), inList.y()) != nullptr;
    transitionPress_ = at;
}

void TMainForm::PVEffectClick(QObject*)
{
    PreviewSelectedTransition();
    SetSourceListMode(false);
    ShowInfoPanel(1, 0);
}

void TMainForm::PVEffectDblClick(QObject*)
{
    UpdateTransitionButtons();
    if (auto* b = Control<TRKButton>("btnAppTrans"); b && b->Enabled())
        acAppTransExecute();
}

void TMainForm::pmTransPopup(QObject*)
{
    TimelineDocument* doc = TransitionDocument();
    const bool filled = doc && TDGetLength(doc) > 0;
    const bool selected = !SelectedTransitionId().empty();
    if (QAction* a = MenuItem(QStringLiteral("miApplyTrans")))
        a->setEnabled(selected && filled);
    if (QAction* a = MenuItem(QStringLiteral("miApplyAllTrans")))
        a->setEnabled(selected && filled);
    if (QAction* a = MenuItem(QStringLiteral("miRandomAllTrans")))
        a->setEnabled(filled);
}

bool TMainForm::ApplySelectedTransition()
{
    TimelineDocument* doc = TransitionDocument();
    const std::u16string id = SelectedTransitionId();
    if (!doc || id.empty())
        return false;
    const QImage picture = TransitionPicture(id);
    if (picture.isNull()) {
        ShowInfoMessage(LangText(u"INF_LoadPictureError", QStringLiteral("The picture of the transition cannot be read.")));
        return false;
    }
    HBITMAP bitmap = BitmapOf(picture);
    TDSetSelTrans(doc, Wide(id), bitmap);
    DeleteObject(bitmap);
    RedrawTimeline();
    return true;
}

void TMainForm::acAppTransExecute(QObject*)
{
    if (SelectionKind == 1 && !SelectedTransitionId().empty())
        ApplySelectedTransition();
}

void TMainForm::acAppAllTransExecute(QObject*)
{
    TimelineDocument* doc = TransitionDocument();
    TimelineTrack* track = doc ? TDGetTrack(doc, kTrackMainVideo, 0) : nullptr;
    if (!track || SelectedTransitionId().empty())
        return;
    for (int i = 0; i < TTGetTransClipCount(track); ++i)
        SetClipTransition(TTGetTransClip(track, i), false);
}

// Only the track's transition clips are drawn for: the clips that carry no
// tail transition have none to change.
void TMainForm::acRandomallExecute(QObject*)
{
    TimelineDocument* doc = TransitionDocument();
    TimelineTrack* track = doc ? TDGetTrack(doc, kTrackMainVideo, 0) : nullptr;
    if (!track)
        return;
    for (int i = 0; i < TTGetTransClipCount(track); ++i)
        if (TimelineClip* trans = TTGetTransClip(track, i); trans && TCGetType(trans) == kClipTransition)
            SetClipTransition(trans, true);
}

bool TMainForm::SetClipTransition(TimelineClip* trans, bool random)
{
    if (!trans) {
        ShowInfoMessage(LangText(u"INF_IsSelectStoryTrans", {}));
        return false;
    }
    const std::u16string id = random ? RandomTransitionId() : SelectedTransitionId();
    TRSetTransID(trans, Wide(id));
    const QImage picture = TransitionPicture(id);
    if (!picture.isNull()) {
        HBITMAP bitmap = BitmapOf(picture);
        TCSetHBitmap(trans, bitmap);
        DeleteObject(bitmap);
    }
    RedrawTimeline();
    return true;
}

std::u16string TMainForm::RandomTransitionId()
{
    // Uniform over the transition list's items.
    TRKPhotoList* list = PVEffect ? PVEffect->Photos() : nullptr;
    if (!list || list->Count() == 0)
        return {};
    return list->Item(int(transitionRandom_() % uint32_t(list->Count())))->Caption().toStdU16String();
}

void TMainForm::SeedTransitionRandom(uint32_t seed)
{
    transitionRandom_.seed(seed);
}
