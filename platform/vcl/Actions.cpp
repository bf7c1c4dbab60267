/*
 * Ties actions to the controls that show them. Action and link hold bare pointers to each other,
 * so each side unhooks itself when it is destroyed or changed. A setter that alters an action
 * calls Change, which walks the registered links, and a control's link passes it on to the
 * control's ActionChange. List actions also hand items and images straight to their list links.
 */
#include "Actions.h"

#include "Controls.h"

#include <algorithm>

namespace vcl {

// ---- links -------------------------------------------------------------------------

TBasicActionLink::~TBasicActionLink()
{
    // The action keeps a bare pointer to this link; left registered, it would be called by the
    // next Change after it is gone.
    if (action_)
        action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* action)
{
    if (action == action_)
        return;
    // Leaves the old action while action_ still points to it; afterwards the link could no longer
    // reach it to unregister.
    if (action_)
        action_->UnRegisterChanges(this);
    action_ = action;
    if (action_)
        action_->RegisterChanges(this);
}

std::unique_ptr<TControlActionLink> TControlActionLink::Make(TControl* client)
{
    return std::make_unique<TControlActionLink>(client);
}

void TControlActionLink::Change()
{
    if (client_ && Action())
        client_->ActionChange(Action(), false);
}

void TListActionLink::SetAction(TBasicAction* action)
{
    TControlActionLink::SetAction(action);
    // A null action or one of another type fails the cast, so clearing the link adds no items.
    if (auto* list = dynamic_cast<TStaticListAction*>(action))
        for (int i = 0; i < list->Count(); ++i)
            AddItem(list->Item(i));
}

bool TListActionLink::IsImagesLinked() const
{
    return dynamic_cast<TCustomListAction*>(Action()) != nullptr;
}

bool TListActionLink::IsItemIndexLinked() const
{
    return dynamic_cast<TCustomListAction*>(Action()) != nullptr;
}

// ---- actions -----------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* owner) : TComponentObject(owner)
{
    PublishEvent(this, "OnExecute", &OnExecute);
}

TBasicAction::~TBasicAction()
{
    // The controls let go of an action that goes.
    const auto clients = clients_;
    // Walks a copy, since every link that lets go erases itself from clients_.
    for (TBasicActionLink* link : clients) {
        // A link with a client is cleared through the control's own SetAction, so that the control
        // lets go too; others are cleared directly.
        if (auto* control = dynamic_cast<TControlActionLink*>(link); control && control->Client())
            control->Client()->SetAction(nullptr);
        else
            link->SetAction(nullptr);
    }
}

bool TBasicAction::Execute()
{
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link)
{
    // A link is listed once however often it registers, so one change reaches it once.
    if (std::find(clients_.begin(), clients_.end(), link) == clients_.end())
        clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
}

void TBasicAction::Change()
{
    const auto clients = clients_;  // a control may let go meanwhile
    // Looks each link up again in the live list: if the first of two links unregisters the second,
    // the second is skipped rather than called through a stale pointer. Links added meanwhile wait
    // for the next change.
    for (TBasicActionLink* link : clients)
        if (std::find(clients_.begin(), clients_.end(), link) != clients_.end())
            link->Change();
}

TCustomAction::TCustomAction(TComponent* owner) : TBasicAction(owner) {}

template <typename T>
void TCustomAction::Set(T& field, const T& value)
{
    // An equal value stops here, so a control that writes the same value back during Change starts
    // no second round.
    if (field == value)
        return;
    field = value;
    Change();
}

void TCustomAction::SetCaption(const QString& text) { Set(caption_, text); }
void TCustomAction::SetEnabled(bool on) { Set(enabled_, on); }
void TCustomAction::SetHint(const QString& text) { Set(hint_, text); }
void TCustomAction::SetVisible(bool on) { Set(visible_, on); }
void TCustomAction::SetImageIndex(int index) { Set(imageIndex_, index); }

TAction::TAction(TComponent* owner) : TCustomAction(owner) {}

TCustomListAction::TCustomListAction(TComponent* owner) : TCustomAction(owner) {}

void TCustomListAction::SetItemIndex(int index)
{
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    Change();
}

void TCustomListAction::SetImages(TImageList* images)
{
    images_.Set(this, images, [this] { Change(); });
    // List links get the image list itself before the general Change. Unlike SetItemIndex, setting
    // the same list again is passed on too.
    for (TBasicActionLink* link : Clients())
        if (auto* list = dynamic_cast<TListActionLink*>(link); list && list->IsImagesLinked())
            list->SetImages(images);
    Change();
}

TStaticListAction::TStaticListAction(TComponent* owner)
    : TCustomListAction(owner), items_(new TCollection(TCollection::Of<TListControlItem>(), this))
{
}

TListControlItem* TStaticListAction::Item(int index) const
{
    // An index out of range, such as -1 for no item, gives null.
    return index >= 0 && index < items_->Count() ? static_cast<TListControlItem*>(items_->Items(index)) : nullptr;
}

TListControlItem* TStaticListAction::AddItem(const QString& caption, int imageIndex, qlonglong data)
{
    auto* item = static_cast<TListControlItem*>(items_->Add());
    item->SetCaption(caption);
    item->SetImageIndex(imageIndex);
    item->SetData(data);
    // The item is filled in first, since its setters only store and tell no link. Links set later
    // pick it up in TListActionLink::SetAction.
    for (TBasicActionLink* link : Clients())
        if (auto* list = dynamic_cast<TListActionLink*>(link))
            list->AddItem(item);
    return item;
}

void RegisterActionClasses()
{
    RegisterClass<TAction>("TAction");
    RegisterClass<TStaticListAction>("TStaticListAction");
}

} // namespace vcl
