// Groups of a list view (shown while GroupView is on) and work areas.
#pragma once
#include "Classes.h"
#include "ListViewTypes.h"

#include <QObject>
#include <QRect>

using TListGroupStateSet = uint32_t;  // bits (1 << TListGroupState)
// These are bit positions, not masks: lgsCollapsed is 2 and is stored as 1 << 2 = 4, so several
// states can be set together.
enum TListGroupState {
    lgsNormal, lgsHidden, lgsCollapsed, lgsNoHeader, lgsCollapsible, lgsFocused, lgsSelected, lgsSubseted,
    lgsSubSetLinkFocused
};

class TRKListGroups;

// A group's texts, images, alignments and state bits. The plain setters share the private Set, so
// an unchanged value has no effect and a real change reaches the view. The id has a setter of its
// own because it must stay unique and the member items must follow it.
class TRKListGroup : public vcl::TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Header READ Header WRITE SetHeader)
    Q_PROPERTY(QString Footer READ Footer WRITE SetFooter)
    Q_PROPERTY(int GroupID READ GroupID WRITE SetGroupID)
    Q_PROPERTY(QString Subtitle READ Subtitle WRITE SetSubtitle)
    Q_PROPERTY(QString Task READ Task WRITE SetTask)
    Q_PROPERTY(QString TopDescription READ TopDescription WRITE SetTopDescription)
    Q_PROPERTY(QString BottomDescription READ BottomDescription WRITE SetBottomDescription)
    Q_PROPERTY(int TitleImage READ TitleImage WRITE SetTitleImage)
    Q_PROPERTY(int ExtendedImage READ ExtendedImage WRITE SetExtendedImage)
    Q_PROPERTY(QString SubsetTitle READ SubsetTitle WRITE SetSubsetTitle)

public:
    // The collection must be a TRKListGroups or null: it is cast without a check. A group without
    // a collection gets id 0.
    explicit TRKListGroup(vcl::TCollection* collection);
    ~TRKListGroup() override;
    TRKListGroups* Groups() const;

    QString Header() const { return header_; }
    void SetHeader(const QString& v) { Set(header_, v); }
    QString Footer() const { return footer_; }
    void SetFooter(const QString& v) { Set(footer_, v); }
    int GroupID() const { return id_; }
    // Does nothing if a group already has this id; otherwise the member items are changed to the
    // new id as well.
    void SetGroupID(int id);
    TListGroupStateSet State() const { return state_; }
    // Replaces the whole set of bits. To add a state, pass State() with the new bit added.
    void SetState(TListGroupStateSet s) { Set(state_, s); }
    int HeaderAlign() const { return headerAlign_; }
    void SetHeaderAlign(int a) { Set(headerAlign_, a); }
    int FooterAlign() const { return footerAlign_; }
    void SetFooterAlign(int a) { Set(footerAlign_, a); }
    QString Subtitle() const { return subtitle_; }
    void SetSubtitle(const QString& v) { Set(subtitle_, v); }
    QString Task() const { return task_; }
    void SetTask(const QString& v) { Set(task_, v); }
    QString TopDescription() const { return topDescription_; }
    void SetTopDescription(const QString& v) { Set(topDescription_, v); }
    QString BottomDescription() const { return bottomDescription_; }
    void SetBottomDescription(const QString& v) { Set(bottomDescription_, v); }
    int TitleImage() const { return titleImage_; }
    void SetTitleImage(int v) { Set(titleImage_, v); }
    int ExtendedImage() const { return extendedImage_; }
    void SetExtendedImage(int v) { Set(extendedImage_, v); }
    QString SubsetTitle() const { return subsetTitle_; }
    void SetSubsetTitle(const QString& v) { Set(subsetTitle_, v); }
    // Tests a single bit: a state of 4 or 12 reads as collapsed, the initial 1 does not.
    bool Collapsed() const { return (state_ & (1u << lgsCollapsed)) != 0; }
    bool Hidden() const { return (state_ & (1u << lgsHidden)) != 0; }
    QString DisplayName() const;
    // Works through the setters, so each value that differs notifies the view. The id is left
    // alone, since two groups of one collection may not share it.
    void Assign(const TRKListGroup& source);

private:
    template <typename T>
    void Set(T& field, const T& value)
    {
        // The value is stored before Changed runs, so a view that reads the group in response sees
        // the new one.
        if (field == value)
            return;
        field = value;
        Changed();
    }
    // Does nothing while the group has no collection or the collection has no view.
    void Changed();

    QString header_, footer_;
    int id_ = 0;
    TListGroupStateSet state_ = 1u << lgsNormal;
    int headerAlign_ = 0, footerAlign_ = 0;
    QString subtitle_, task_, topDescription_, bottomDescription_;
    int titleImage_ = -1, extendedImage_ = -1;
    QString subsetTitle_;
};

class TRKListGroups : public vcl::TCollection {
    Q_OBJECT
public:
    explicit TRKListGroups(TRKCustomListView* view);
    TRKCustomListView* Owner() const { return view_; }
    TRKListGroup* Items(int index) const { return static_cast<TRKListGroup*>(vcl::TCollection::Items(index)); }
    TRKListGroup* Add() { return static_cast<TRKListGroup*>(vcl::TCollection::Add()); }
    // The first group in collection order with this id, or null.
    TRKListGroup* FindID(int id) const;
    // The smallest non-negative id no group has.
    int FreeID() const;

private:
    // Not owned. It may be null; changes to the groups are then reported to no one.
    TRKCustomListView* view_;
};

// A named, coloured rectangle kept as a collection item. Its fields are plain data, so writing
// them notifies no one.
class TRKWorkArea : public vcl::TCollectionItem {
    Q_OBJECT
public:
    explicit TRKWorkArea(vcl::TCollection* collection) : vcl::TCollectionItem(collection) {}
    QRect Rect;
    QString DisplayName;
    vcl::TColor Color = vcl::clWindowText;
};
