// The skinned tree view: a wrapped QTreeWidget (its items are the nodes)
// with a single border in a colour of its own, transparency over the
// parent, a settable item height, check boxes that report clicks instead of
// toggling, and expansion by a single click. Its items are drawn by the
// platform's look, which a custom-draw handler may give another brush and
// font; the current item of the focused tree wears a focus frame that reads
// on any colour. It keeps the tree view's own options and events: buttons,
// lines and the root's, expansion of the selected node alone, tips for
// cut-off texts, right-click selection, the delayed change event, sorting,
// label editing, and the events around a change of the selection,
// expansion, collapse, addition and deletion.
#pragma once
#include "Bevel.h"
#include "Controls.h"
#include "ImageList.h"
#include "XMLReader.h"

#include <QTreeWidget>
#include <functional>

using TTreeNode = QTreeWidgetItem;
class TTreeWidget;
class TTreeItemDelegate;
class TRKCustomTreeView;

// A node the view makes: sorting compares nodes as the view does. A
// handler of OnCreateNodeClass may have the view make nodes of a class of
// its own, derived from this one.
class TTreeNodeItem : public QTreeWidgetItem {
public:
    TTreeNodeItem() = default;
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    friend class TRKCustomTreeView;
    TRKCustomTreeView* view_ = nullptr;  // the view that made it (none for a node made elsewhere)
};

// What the view makes its nodes with: the node class, as a maker of nodes.
using TTreeNodeClass = std::function<TTreeNodeItem*()>;

class TRKCustomTreeView : public vcl::TWinControl {
    Q_OBJECT
public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    // With MultiSelect: Ctrl+click adds or takes away a node
    // (msControlSelect), Shift+click selects the nodes from the current one
    // (msShiftSelect), only those shown (msVisibleOnly, else the nodes
    // inside collapsed ones too), and only siblings of each other
    // (msSiblingOnly).
    enum TMultiSelectStyle { msControlSelect = 1, msShiftSelect = 2, msVisibleOnly = 4, msSiblingOnly = 8 };
    Q_DECLARE_FLAGS(TMultiSelectStyles, TMultiSelectStyle)
    Q_FLAG(TMultiSelectStyles)
    using TTVCheckItemEvent = std::function<void(QObject* sender, TTreeNode* node, bool checked)>;
    // Before an item is drawn: the handler may set DrawCanvas's brush
    // colour (the item's background, in place of the selection's) and font,
    // or draw the item itself and clear defaultDraw.
    using TTVCustomDrawItemEvent = std::function<void(TRKCustomTreeView* sender, TTreeNode* node,
                                                      vcl::TCustomDrawState state, bool& defaultDraw)>;
    // At every stage of an item's painting (before and after it); before
    // it, paintImages false leaves its pictures out.
    using TTVAdvancedCustomDrawItemEvent =
        std::function<void(TRKCustomTreeView* sender, TTreeNode* node, vcl::TCustomDrawState state,
                           vcl::TCustomDrawStage stage, bool& paintImages, bool& defaultDraw)>;
    // Before the nodes are painted (the rectangle is the client area);
    // defaultDraw false paints none of them.
    using TTVCustomDrawEvent = std::function<void(TRKCustomTreeView* sender, const QRect& rect, bool& defaultDraw)>;
    // At every stage of the control's painting: before and after its
    // background is erased (defaultDraw false before: not erased), before
    // and after its nodes are painted.
    using TTVAdvancedCustomDrawEvent = std::function<void(TRKCustomTreeView* sender, const QRect& rect,
                                                          vcl::TCustomDrawStage stage, bool& defaultDraw)>;
    using TTVCreateNodeClassEvent = std::function<void(TRKCustomTreeView* sender, TTreeNodeClass& nodeClass)>;
    using TTVChangedEvent = std::function<void(QObject* sender, TTreeNode* node)>;
    using TTVChangingEvent = std::function<void(QObject* sender, TTreeNode* node, bool& allowChange)>;
    using TTVExpandedEvent = std::function<void(QObject* sender, TTreeNode* node)>;
    using TTVExpandingEvent = std::function<void(QObject* sender, TTreeNode* node, bool& allowExpansion)>;
    using TTVCollapsingEvent = std::function<void(QObject* sender, TTreeNode* node, bool& allowCollapse)>;
    using TTVCompareEvent =
        std::function<void(QObject* sender, TTreeNode* node1, TTreeNode* node2, int data, int& compare)>;
    using TTVEditingEvent = std::function<void(QObject* sender, TTreeNode* node, bool& allowEdit)>;
    using TTVEditedEvent = std::function<void(QObject* sender, TTreeNode* node, QString& text)>;
    enum TSortType { stNone, stData, stText, stBoth };
    Q_ENUM(TSortType)

    explicit TRKCustomTreeView(vcl::TComponent* owner);
    ~TRKCustomTreeView() override;

    QTreeWidget* Tree() const;
    // Nodes: a new last child of parent (a root node for none), at its
    // sorted place while SortType sorts; OnAddition tells of it.
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    // Deletes a node and its children; OnDeletion tells of each, children first.
    void Delete(TTreeNode* node);
    TTreeNode* Selected() const;
    // The nodes as lines of text, a tab for each level below the first.
    QStringList ItemLines() const;
    // Makes the nodes again from such lines (empty lines are skipped).
    void SetItemLines(const QStringList& lines);
    // Sorts the children of every node: by OnCompare when it is set (with
    // data 0), else by text.
    void AlphaSort();
    // A node's data (stData sorting hands it to OnCompare).
    static intptr_t NodeData(const TTreeNode* node);
    static void SetNodeData(TTreeNode* node, intptr_t data);

    // Buttons before nodes with children, lines between the nodes, and the
    // root nodes' buttons and lines.
    bool ShowButtons() const { return showButtons_; }
    void SetShowButtons(bool on);
    bool ShowLines() const { return showLines_; }
    void SetShowLines(bool on);
    bool ShowRoot() const { return showRoot_; }
    void SetShowRoot(bool on);
    // Selecting a node expands it and collapses the one selected before
    // (unless it holds the new one).
    bool AutoExpand = false;
    // A node whose text is cut off shows it whole in a tip.
    bool ToolTips = true;
    // A right click selects the node under it.
    bool RightClickSelect = false;
    // Milliseconds between a change of the selection and OnChange.
    int ChangeDelay() const { return changeDelay_; }
    void SetChangeDelay(int ms);
    TSortType SortType() const { return sortType_; }
    void SetSortType(TSortType type);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool on);
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool on);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool on);
    TMultiSelectStyles MultiSelectStyle() const { return multiSelectStyle_; }
    void SetMultiSelectStyle(TMultiSelectStyles style) { multiSelectStyle_ = style; }
    // The selected nodes in the tree's order.
    QList<TTreeNode*> Selections() const;
    // Labels are edited by a slow second click or F2 unless ReadOnly.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool on);
    int Indent() const;
    void SetIndent(int pixels);

    // The bevel round the border (bkNone: none).
    vcl::TBevel::TBevelEdges BevelEdges() const { return bevel_.Edges; }
    void SetBevelEdges(vcl::TBevel::TBevelEdges edges) { bevel_.Edges = edges; BevelChanged(); }
    vcl::TBevel::TBevelCut BevelInner() const { return bevel_.Inner; }
    void SetBevelInner(vcl::TBevel::TBevelCut cut) { bevel_.Inner = cut; BevelChanged(); }
    vcl::TBevel::TBevelCut BevelOuter() const { return bevel_.Outer; }
    void SetBevelOuter(vcl::TBevel::TBevelCut cut) { bevel_.Outer = cut; BevelChanged(); }
    vcl::TBevel::TBevelKind BevelKind() const { return bevel_.Kind; }
    void SetBevelKind(vcl::TBevel::TBevelKind kind) { bevel_.Kind = kind; BevelChanged(); }
    int BevelWidth() const { return bevel_.Width; }
    void SetBevelWidth(int width) { bevel_.Width = std::max(1, width); BevelChanged(); }

    vcl::TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(vcl::TColor c);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle b);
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
    TTVCustomDrawEvent OnCustomDraw;
    TTVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
    TTVCustomDrawItemEvent OnCustomDrawItem;
    TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;
    TTVCreateNodeClassEvent OnCreateNodeClass;
    // The canvas of the custom-draw handlers while they run (on the tree's
    // viewport; the item's painting for the item stages).
    vcl::TCanvas& DrawCanvas() { return drawCanvas_; }
    // Runs the control's custom-draw handlers for a stage; false when
    // they leave out the control's own drawing.
    bool CustomDraw(const QRect& rect, vcl::TCustomDrawStage stage);
    // The same for an item.
    bool CustomDrawItem(TTreeNode* node, vcl::TCustomDrawState state, vcl::TCustomDrawStage stage,
                        bool& paintImages);
    // How the node is to be drawn now: selected, focused (the current item
    // of the focused tree), hot, disabled.
    vcl::TCustomDrawState DrawStateOf(const TTreeNode* node, bool hot) const;
    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnAddition;
    TTVExpandedEvent OnDeletion;
    TTVCompareEvent OnCompare;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;
    TTVExpandedEvent OnGetImageIndex;
    TTVExpandedEvent OnGetSelectedIndex;

protected:
    void Paint() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TTreeWidget;
    friend class TTreeItemDelegate;
    friend class TTreeNodeItem;
    // From the wrapped tree.
    bool AllowChange(TTreeNode* node);
    void CurrentChanged(TTreeNode* current, TTreeNode* previous);
    void NodeExpanded(TTreeNode* node);
    void NodeCollapsed(TTreeNode* node);
    bool AllowEdit(TTreeNode* node);
    void FireChange();
    int Compare(TTreeNode* a, TTreeNode* b) const;
    void ApplyEditTriggers();
    void ApplySelectionLook();
    bool ViewportMouse(vcl::Message& m);
    void ViewportMouseAfter(vcl::Message& m);
    // The nodes a click with those keys selects beside or in place of the
    // selection, after the style (the anchor is the node current before).
    void ClickSelect(TTreeNode* anchor, TTreeNode* node, Qt::KeyboardModifiers keys);
    TTreeNodeItem* CreateNode(const QString& text);
    void BevelChanged();
    // The frame's width (BorderStyle, Ctl3D); the tree lies inside it, the
    // bevel and the base's BorderWidth.
    int FrameWidth() const;
    void PlaceTree();
    void ApplyColours();
    TTreeWidget* tree_;
    TTreeItemDelegate* delegate_;
    vcl::TColor borderColor_ = vcl::clWindowFrame;
    TBorderStyle borderStyle_ = bsSingle;
    bool checkboxes_ = false;
    int itemHeight_ = -1;
    bool showButtons_ = true;
    bool showLines_ = true;
    bool showRoot_ = true;
    int changeDelay_ = 0;
    TSortType sortType_ = stNone;
    bool hideSelection_ = true;
    bool hotTrack_ = false;
    bool multiSelect_ = false;
    TMultiSelectStyles multiSelectStyle_ = msControlSelect;
    vcl::TBevel bevel_;
    bool readOnly_ = false;
    bool rowSelect_ = false;
    bool reverting_ = false;  // a refused expansion or collapse goes back
    class QTimer* changeTimer_ = nullptr;
    void ImagesChanged();
    vcl::TImageLink images_, stateImages_;
    vcl::TCanvas drawCanvas_;
    friend class TTreeItemDelegate;
};

// Publishes the tree view for form files; the nodes come as the lines of
// "Items" (a tab for each level below the first).
class TRKTreeView : public TRKCustomTreeView, public formkit::IXmlCustomProperties {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(int BorderColor READ BorderColorProp WRITE SetBorderColorProp)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool Checkboxes READ Checkboxes WRITE SetCheckboxes)
    Q_PROPERTY(bool ClickExpand MEMBER ClickExpand)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool AutoExpand MEMBER AutoExpand)
    Q_PROPERTY(int ChangeDelay READ ChangeDelay WRITE SetChangeDelay)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(TMultiSelectStyles MultiSelectStyle READ MultiSelectStyle WRITE SetMultiSelectStyle)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool RightClickSelect MEMBER RightClickSelect)
    Q_PROPERTY(bool RowSelect READ RowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool ShowButtons READ ShowButtons WRITE SetShowButtons)
    Q_PROPERTY(bool ShowLines READ ShowLines WRITE SetShowLines)
    Q_PROPERTY(bool ShowRoot READ ShowRoot WRITE SetShowRoot)
    Q_PROPERTY(TSortType SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(bool ToolTips MEMBER ToolTips)
    Q_PROPERTY(vcl::TBevel::TBevelEdges BevelEdges READ BevelEdges WRITE SetBevelEdges)
    Q_PROPERTY(vcl::TBevel::TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(vcl::TBevel::TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(vcl::TBevel::TBevelKind BevelKind READ BevelKind WRITE SetBevelKind)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(vcl::TImageList* Images READ Images WRITE SetImages)
    Q_PROPERTY(vcl::TImageList* StateImages READ StateImages WRITE SetStateImages)
    Q_PROPERTY(QStringList Items READ ItemLines WRITE SetItemLines STORED false)

public:
    explicit TRKTreeView(vcl::TComponent* owner);
    int BorderColorProp() const { return int(BorderColor()); }
    void SetBorderColorProp(int c) { SetBorderColor(vcl::TColor(c)); }
    void DefineProperties(formkit::TXmlFiler& filer) override;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TRKCustomTreeView::TMultiSelectStyles)
