// The skinned page control: a tab bar painted from the skin item
// "TabControl" (page area and tab states), with hot tracking, over a stack
// of tab sheets of which the active one shows.
#pragma once
#include "AccessibleControl.h"
#include "Controls.h"
#include "ImageList.h"
#include "SkinEngine.h"

#include <QPixmap>
#include <QPointer>
#include <functional>
#include <vector>

class QShortcut;
class TSkinItem;
class TRKTabSheet;

class TRKCustomTabControl : public vcl::TCustomControl, public IAccessibleControl, private ISkinListener {
    Q_OBJECT
public:
    enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
    Q_ENUM(TTabPosition)
    enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
    Q_ENUM(TTabStyle)
    using TDrawTabEvent = std::function<void(QObject* sender, int tabIndex, const QRect& rect, bool active)>;
    using TTabChangingEvent = std::function<void(QObject* sender, bool& allowChange)>;

    explicit TRKCustomTabControl(vcl::TComponent* owner);
    ~TRKCustomTabControl() override;

    QString SkinName() const { return skinName_; }
    void SetSkinName(const QString& name);
    TSkinItem* SkinItem() const { return item_; }
    // Frame mode: the tab states in part 0 and the page area in part 1;
    // otherwise the page area in part 0 and the tabs in part 1.
    bool FrameMode() const { return frameMode_; }
    int TabsPartId() const { return frameMode_ ? 0 : 1; }
    int PagePartId() const { return frameMode_ ? 1 : 0; }
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool on);

    int TabCount() const { return int(tabs_.size()); }
    QString TabCaption(int index) const { return tabs_.at(size_t(index)).caption; }
    int TabIndex() const { return tabIndex_; }
    virtual void SetTabIndex(int index);
    int HotTab() const { return hotTab_; }
    TTabPosition TabPosition() const { return tabPosition_; }
    void SetTabPosition(TTabPosition p);
    int TabHeight() const { return tabHeight_; }
    void SetTabHeight(int h);
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int w);
    bool OwnerDraw = false;
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool on);
    // Multi-line rows keep their tabs' own lengths; otherwise each row is
    // stretched to the control's width.
    bool RaggedRight() const { return raggedRight_; }
    void SetRaggedRight(bool on);
    // Multi-line: the rows nearer the pages than the selected tab's row go
    // to the other side of the pages; otherwise the rows turn round so that
    // the selected tab's row lies next to the pages.
    bool ScrollOpposite() const { return scrollOpposite_; }
    void SetScrollOpposite(bool on);
    // Tabs, push buttons, or flat buttons (the selected one pressed); the
    // buttons stand apart, over the pages without a page area.
    TTabStyle Style() const { return style_; }
    void SetStyle(TTabStyle style);
    // The rows of tabs (1 unless MultiLine wraps them).
    int RowCount() const;
    // The tab images (not owned); a tab shows the image of its image index.
    // A change of the list lays the tabs out again; a list that goes is
    // dropped.
    vcl::TImageList* Images() const { return images_.List(); }
    void SetImages(vcl::TImageList* list);
    // The tab under the mouse shows hot: always with a skin item (its hot
    // tab state), with the platform's look only while HotTrack is on.
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool on);

    // Where the pages lie, and each tab's rectangle (client coordinates).
    QRect DisplayRect() const;
    QRect TabRect(int index) const;
    int TabAt(const QPoint& p) const;
    // The band the tabs lie in: what a hot-tab change repaints.
    QRect TabBand() const;
    // The skin state a tab is drawn with (2 active, 1 hot or highlighted,
    // 0 normal).
    int TabStateIndex(int index) const;

    vcl::TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TDrawTabEvent OnDrawTab;

    QAccessible::Role AccessibleRole() const override { return QAccessible::PageTabList; }
    QString AccessibleText() const override;

protected:
    struct Tab {
        QString caption;
        bool highlighted = false;
    };
    // Paints the page area and the tabs.
    virtual void PaintTabs(QPainter& p);
    virtual int GetImageIndex(int tabIndex) const;
    QPixmap TabImage(int tabIndex) const;
    virtual void DrawTab(QPainter& p, int index, const QRect& rect, bool selected);
    void Paint() override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;
    bool CanChange();
    // A change the user made (a click, a key).
    virtual void Change();
    void SelectByUser(int index);
    void SetHotTab(int index);
    // The display rectangle may have moved (rows, style, position).
    virtual void DisplayChanged() {}
    std::vector<Tab> tabs_;
    int tabIndex_ = -1;

private:
    void ReadSkin();
    void OnSkinMessage(vcl::Message& m);
    void OnMouseLeft(vcl::Message& m);
    void OnEraseBkgnd(vcl::Message& m);
    void OnKeyDown(vcl::Message& m);
    void BandChanged();
    int NaturalTabLength(int index) const;
    // A tab's row (in tab order), its place along the band, and where the
    // row shows: on the tabs' side or across the pages (opposite), so many
    // rows away from the pages.
    struct TabPlace {
        int row, along, length;
        bool opposite = false;
        int distance = 0;
    };
    std::vector<TabPlace> Layout() const;
    // How many rows show on the tabs' side and across the pages.
    std::pair<int, int> SideRows() const;
    void DrawButtonFace(QPainter& p, int index, const QRect& rect, bool selected);
    void ImagesChanged();
    bool multiLine_ = false;
    bool raggedRight_ = false;
    bool scrollOpposite_ = false;
    TTabStyle style_ = tsTabs;
    int BandDepth() const;
    QString skinName_ = QStringLiteral("TabControl");
    TSkinItem* item_ = nullptr;
    bool frameMode_ = false;
    int hotTab_ = -1;
    TTabPosition tabPosition_ = tpTop;
    vcl::TImageLink images_;
    bool hotTrack_ = false;
    int tabHeight_ = 0;
    int tabWidth_ = 0;
};

class TRKPageControl : public TRKCustomTabControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QObject* ActivePage READ ActivePageObject WRITE SetActivePageObject)
    Q_PROPERTY(int TabIndex READ TabIndex WRITE SetTabIndex STORED false)
    Q_PROPERTY(TTabPosition TabPosition READ TabPosition WRITE SetTabPosition)
    Q_PROPERTY(int TabHeight READ TabHeight WRITE SetTabHeight)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(bool OwnerDraw MEMBER OwnerDraw)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
    Q_PROPERTY(bool RaggedRight READ RaggedRight WRITE SetRaggedRight)
    Q_PROPERTY(bool ScrollOpposite READ ScrollOpposite WRITE SetScrollOpposite)
    Q_PROPERTY(TTabStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool DockSite READ DockSite WRITE SetDockSite)
    Q_CLASSINFO("Default.HotTrack", "False")
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(QObject* Images READ ImagesObject WRITE SetImagesObject)

public:
    explicit TRKPageControl(vcl::TComponent* owner);
    // Images for the form files (an image list named there).
    QObject* ImagesObject() const { return Images(); }
    void SetImagesObject(QObject* list) { SetImages(qobject_cast<vcl::TImageList*>(list)); }
    ~TRKPageControl() override;

    int PageCount() const { return int(pages_.size()); }
    TRKTabSheet* Pages(int index) const { return pages_.at(size_t(index)); }
    TRKTabSheet* ActivePage() const { return activePage_; }
    void SetActivePage(TRKTabSheet* page);
    // The same for the form files (a sheet named there).
    QObject* ActivePageObject() const;
    void SetActivePageObject(QObject* page);
    void SetTabIndex(int index) override;
    std::function<void(QObject* sender, int tabIndex, int& imageIndex)> OnGetImageIndex;
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page with a tab.
    void SelectNextPage(bool forward);
    // Those keys work while the focus is in the control, or, for a tabbed
    // dialog, wherever the focus is in its window.
    void SetPageKeysWindowWide(bool on);
    // The page of a visible tab, and a page's tab (-1 when it has none).
    TRKTabSheet* PageOfTab(int tabIndex) const;
    int TabOfPage(const TRKTabSheet* page) const;

    void Loaded() override;

    // Docking, while DockSite is on (the class library's docking): a
    // control docked in (CM_DOCKCLIENT, wParam the control) gets a sheet of
    // its own named after its text (up to a line break), with a tab while
    // the control is visible, made active when it is; docked again, its
    // sheet only moves to the end. A control undocked (CM_UNDOCKCLIENT,
    // lParam the control) goes back to its own alignment and its sheet
    // goes; the next page is selected. A press on a docked control's tab
    // drags the control (tab style only); a double click floats it. A
    // control dragged over the page control would take its whole window;
    // one docked here already does not dock again.
    bool DockClient(vcl::TControl* control);
    bool UndockClient(vcl::TControl* control);
    // The sheet a docked control lies on (null when it is not docked here).
    TRKTabSheet* DockedSheet(const vcl::TControl* control) const;

protected:
    void Change() override;
    int GetImageIndex(int tabIndex) const override;
    void resizeEvent(QResizeEvent* e) override;
    void DisplayChanged() override;
    // Makes the page of the current tab the active page.
    virtual void UpdateActivePage();
    void GetSiteInfo(vcl::TControl* client, RECT& influenceRect, POINT mousePos, bool& canDock) override;
    void PositionDockRect(vcl::TControl* client, POINT mousePos, RECT& dockRect, vcl::TControl*& dropOn,
                          vcl::TAlign& align) override;

private:
    friend class TRKTabSheet;
    void InsertPage(TRKTabSheet* page);
    void RemovePage(TRKTabSheet* page);
    void MovePage(TRKTabSheet* page, int index);
    void PageTabChanged(TRKTabSheet* page);
    void RebuildTabs();
    void PlacePages();
    void DockedChanged(TRKTabSheet* sheet, vcl::Message& m);
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    std::vector<TRKTabSheet*> pages_;
    TRKTabSheet* activePage_ = nullptr;
    bool settingActive_ = false;
    struct Docked {
        QPointer<vcl::TControl> control;
        TRKTabSheet* sheet;
        int hook;
    };
    std::vector<Docked> docked_;
    std::vector<QShortcut*> pageKeys_;
};

class TRKTabSheet : public vcl::TWinControl {
    Q_OBJECT
    Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex STORED false)
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
    Q_PROPERTY(bool Highlighted READ Highlighted WRITE SetHighlighted)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
    explicit TRKTabSheet(vcl::TComponent* owner);
    ~TRKTabSheet() override;

    TRKPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TRKPageControl* control);
    int PageIndex() const;
    // Raises EListError beyond the last page.
    void SetPageIndex(int index);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool on);
    bool Highlighted() const { return highlighted_; }
    // Raises EListError without a page control (unless loading).
    void SetHighlighted(bool on);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }
    void SetParent(vcl::TWinControl* parent) override;

    vcl::TNotifyEvent OnShow;
    vcl::TNotifyEvent OnHide;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    friend class TRKPageControl;
    // OnShow or OnHide when the sheet starts or stops showing.
    void Showing(bool on);
    void OnTextChanged(vcl::Message& m);
    void OnEraseBkgnd(vcl::Message& m);
    TRKPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    bool highlighted_ = false;
    int imageIndex_ = 0;
    bool showing_ = false;
};
