// The skinned tree view: a wrapped QTreeWidget (its items are the nodes)
// with a single border in a colour of its own, transparency over the
// parent, a settable item height, check boxes that report clicks instead of
// toggling, and expansion by a single click. Its items are drawn by the
// platform's look, which a custom-draw handler may give another brush and
// font; the current item of the focused tree wears a focus frame that reads
// on any colour.
#pragma once
#include "Controls.h"
#include "ImageList.h"

#include <QTreeWidget>
#include <functional>

using TTreeNode = QTreeWidgetItem;
class TTreeWidget;
class TTreeItemDelegate;

class TRKCustomTreeView : public vcl::TWinControl {
    Q_OBJECT
public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    using TTVCheckItemEvent = std::function<void(QObject* sender, TTreeNode* node, bool checked)>;
    // Before an item is drawn: the handler may set DrawCanvas's brush
    // colour (the item's background, in place of the selection's) and font,
    // or draw the item itself and clear defaultDraw.
    using TTVCustomDrawItemEvent = std::function<void(TRKCustomTreeView* sender, TTreeNode* node,
                                                      vcl::TCustomDrawState state, bool& defaultDraw)>;

    explicit TRKCustomTreeView(vcl::TComponent* owner);
    ~TRKCustomTreeView() override;

    QTreeWidget* Tree() const;
    // Nodes: a new last child of parent (a root node for none).
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    TTreeNode* Selected() const;

    vcl::TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(vcl::TColor c);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle b);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool on);
    bool Checkboxes() const { return checkboxes_; }
    void SetCheckboxes(bool on);
    bool ClickExpand = false;
    int ItemHeight() const { return itemHeight_; }
    // -1 keeps the control's own height.
    void SetItemHeight(int height);

    // A node's check state: only a node that shows a checked box is checked.
    static bool NodeChecked(const TTreeNode* node);
    static void SetNodeChecked(TTreeNode* node, bool checked);
    // Where a node's check box lies in the viewport (empty without one).
    QRect CheckBoxRect(const TTreeNode* node) const;

    // The pictures of the nodes (not owned): Images by a node's ImageIndex
    // (SelectedIndex while it is selected), StateImages by its StateIndex,
    // left of the picture. A change of a list shows at once; a list that
    // goes is dropped. -1 is no picture.
    vcl::TImageList* Images() const { return images_.List(); }
    void SetImages(vcl::TImageList* list);
    vcl::TImageList* StateImages() const { return stateImages_.List(); }
    void SetStateImages(vcl::TImageList* list);
    static int NodeImageIndex(const TTreeNode* node);
    static void SetNodeImageIndex(TTreeNode* node, int index);
    static int NodeSelectedIndex(const TTreeNode* node);
    static void SetNodeSelectedIndex(TTreeNode* node, int index);
    static int NodeStateIndex(const TTreeNode* node);
    static void SetNodeStateIndex(TTreeNode* node, int index);
    // A node's picture as the tree shows it (state picture first).
    QPixmap NodePicture(const TTreeNode* node, bool selected) const;

    TTVCheckItemEvent OnCheckItem;
    TTVCustomDrawItemEvent OnCustomDrawItem;
    // The canvas of the item being drawn, while OnCustomDrawItem runs.
    vcl::TCanvas& DrawCanvas() { return drawCanvas_; }
    // How the node is to be drawn now: selected, focused (the current item
    // of the focused tree), hot, disabled.
    vcl::TCustomDrawState DrawStateOf(const TTreeNode* node, bool hot) const;

protected:
    void Paint() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool ViewportMouse(vcl::Message& m);
    void ViewportMouseAfter(vcl::Message& m);
    int BorderWidth() const;
    void PlaceTree();
    void ApplyColours();
    TTreeWidget* tree_;
    TTreeItemDelegate* delegate_;
    vcl::TColor borderColor_ = vcl::clWindowFrame;
    TBorderStyle borderStyle_ = bsSingle;
    bool ctl3D_ = true;
    bool checkboxes_ = false;
    int itemHeight_ = -1;
    void ImagesChanged();
    vcl::TImageLink images_, stateImages_;
    vcl::TCanvas drawCanvas_;
    friend class TTreeItemDelegate;
};

class TRKTreeView : public TRKCustomTreeView {
    Q_OBJECT
    Q_PROPERTY(int BorderColor READ BorderColorProp WRITE SetBorderColorProp)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool Checkboxes READ Checkboxes WRITE SetCheckboxes)
    Q_PROPERTY(bool ClickExpand MEMBER ClickExpand)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    explicit TRKTreeView(vcl::TComponent* owner);
    int BorderColorProp() const { return int(BorderColor()); }
    void SetBorderColorProp(int c) { SetBorderColor(vcl::TColor(c)); }
};
