/*
 * Keeps the groups of a list view and the items that belong to them in step. Items refer to their
 * group by number only, so deleting a group or changing its id walks over the view's items and
 * rewrites that number. New groups take the lowest free id, found by linear search.
 */
#include "ListGroups.h"

#include "RKListView.h"

TRKListGroup::TRKListGroup(vcl::TCollection* collection) : vcl::TCollectionItem(collection)
{
    auto* groups = static_cast<TRKListGroups*>(collection);
    // The new group is already in the collection: look for the first id
    // the others leave free.
    id_ = -1;
    // With ids 0, 1 and 3 taken the new group gets 2. Its own -1 cannot match, since the search
    // starts at 0.
    id_ = groups ? groups->FreeID() : 0;
}

TRKListGroup::~TRKListGroup()
{
    TRKListGroups* groups = Groups();
    if (!groups || !groups->Owner())
        return;
    TRKCustomListView* view = groups->Owner();
    // Without this, a later group that is given the freed id would take over the old members.
    for (TRKListItem* item : view->Items()->List())
        if (item->GroupID() == id_)
            item->SetGroupID(-1);
}

TRKListGroups* TRKListGroup::Groups() const
{
    return static_cast<TRKListGroups*>(Collection());
}

void TRKListGroup::SetGroupID(int id)
{
    // An id that another group has is refused without notice, so ids stay unique.
    if (id == id_ || (Groups() && Groups()->FindID(id)))
        return;
    TRKCustomListView* view = Groups() ? Groups()->Owner() : nullptr;
    std::vector<TRKListItem*> members;
    if (view)
        for (TRKListItem* item : view->Items()->List())
            if (item->GroupID() == id_)
                members.push_back(item);
    // Set before the members are changed, because each member's SetGroupID makes the view react
    // and the new id must already name a group.
    id_ = id;
    for (TRKListItem* item : members)
        item->SetGroupID(id);
    Changed();
}

void TRKListGroup::Changed()
{
    if (Groups() && Groups()->Owner())
        Groups()->Owner()->GroupsChanged();
}

QString TRKListGroup::DisplayName() const
{
    return header_.isEmpty() ? QStringLiteral("TRKListGroup") : header_;
}

void TRKListGroup::Assign(const TRKListGroup& source)
{
    SetHeader(source.header_);
    SetFooter(source.footer_);
    SetState(source.state_);
    SetHeaderAlign(source.headerAlign_);
    SetFooterAlign(source.footerAlign_);
    SetSubtitle(source.subtitle_);
    SetTask(source.task_);
}

TRKListGroups::TRKListGroups(TRKCustomListView* view)
    : vcl::TCollection(vcl::TCollection::Of<TRKListGroup>(), nullptr), view_(view)
{
}

TRKListGroup* TRKListGroups::FindID(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->GroupID() == id)
            return Items(i);
    return nullptr;
}

int TRKListGroups::FreeID() const
{
    for (int id = 0;; ++id)
        if (!FindID(id))
            return id;
}
