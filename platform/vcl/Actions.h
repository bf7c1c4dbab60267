// Actions: commands with a caption, an enabled state, a hint and a handler,
// shown and run by the controls linked to them. A control links to an
// action through its Action property (TControl::SetAction); the link the
// control makes (GetActionLinkClass) carries every change of the action to
// the control's ActionChange. A list action also carries items (caption,
// image index, data), an image list and an item index, which linked list
// controls show: a list control's link adds the action's items to it
// (AddItem) and follows a change of the images (SetImages).
#pragma once
#include "Classes.h"
#include "ImageList.h"

#include <memory>
#include <vector>

namespace vcl {

class TBasicAction;
class TControl;

// What ties a control to an action.
class TBasicActionLink {
public:
    TBasicActionLink() = default;
    TBasicActionLink(const TBasicActionLink&) = delete;
    TBasicActionLink& operator=(const TBasicActionLink&) = delete;
    virtual ~TBasicActionLink();
    TBasicAction* Action() const { return action_; }
    virtual void SetAction(TBasicAction* action);
    // The action changed.
    virtual void Change() {}

private:
    TBasicAction* action_ = nullptr;
};

// A control's link: changes go to the control's ActionChange.
class TControlActionLink : public TBasicActionLink {
public:
    explicit TControlActionLink(TControl* client) : client_(client) {}
    static std::unique_ptr<TControlActionLink> Make(TControl* client);
    void Change() override;
    TControl* Client() const { return client_; }

private:
    TControl* client_;
};

class TBasicAction : public TComponentObject {
    Q_OBJECT
public:
    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;
    // Runs OnExecute; false without a handler.
    virtual bool Execute();
    TNotifyEvent OnExecute;

    // The links that hear of changes (a link registers when it is set).
    void RegisterChanges(TBasicActionLink* link);
    void UnRegisterChanges(TBasicActionLink* link);
    const std::vector<TBasicActionLink*>& Clients() const { return clients_; }

protected:
    // Tells every link of a change.
    void Change();

private:
    std::vector<TBasicActionLink*> clients_;
};

class TCustomAction : public TBasicAction {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
public:
    explicit TCustomAction(TComponent* owner);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    QString Hint() const { return hint_; }
    void SetHint(const QString& text);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);

private:
    template <typename T>
    void Set(T& field, const T& value);
    QString caption_;
    bool enabled_ = true;
    QString hint_;
    bool visible_ = true;
    int imageIndex_ = -1;
};

class TAction : public TCustomAction {
    Q_OBJECT
public:
    explicit TAction(TComponent* owner);
};

// One item of a list action.
class TListControlItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(qlonglong Data READ Data WRITE SetData)
public:
    explicit TListControlItem(TCollection* collection) : TCollectionItem(collection) {}
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text) { caption_ = text; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }
    qlonglong Data() const { return data_; }
    void SetData(qlonglong data) { data_ = data; }

private:
    QString caption_;
    int imageIndex_ = -1;
    qlonglong data_ = 0;
};

// A link of a list control to a list action.
class TListActionLink : public TControlActionLink {
public:
    using TControlActionLink::TControlActionLink;
    // Adds the action's items to the control.
    void SetAction(TBasicAction* action) override;
    // Adds one item of the action to the control.
    virtual void AddItem(TListControlItem* item) {}
    // The action's image list changed.
    virtual void SetImages(TImageList* images) {}
    // Whether the action's images and item index reach the control (they do
    // for a list action).
    bool IsImagesLinked() const;
    bool IsItemIndexLinked() const;
};

class TCustomListAction : public TCustomAction {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
    explicit TCustomListAction(TComponent* owner);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // Not owned; a list that goes is dropped.
    TImageList* Images() const { return images_.List(); }
    void SetImages(TImageList* images);
    virtual int Count() const { return 0; }

private:
    int itemIndex_ = -1;
    TImageLink images_;
};

// A list action with a fixed collection of items.
class TStaticListAction : public TCustomListAction {
    Q_OBJECT
    Q_PROPERTY(vcl::TCollection* Items READ Items)
public:
    explicit TStaticListAction(TComponent* owner);
    TCollection* Items() const { return items_; }
    TListControlItem* Item(int index) const;
    // Appends an item; every linked list control adds it too.
    TListControlItem* AddItem(const QString& caption, int imageIndex, qlonglong data);
    int Count() const override { return items_->Count(); }

private:
    TCollection* items_;
};

// Makes form files know TAction and TStaticListAction.
void RegisterActionClasses();

} // namespace vcl
