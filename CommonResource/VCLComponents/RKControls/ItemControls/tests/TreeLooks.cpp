/*
 * Builds small trees on a styled form, puts them into a fixed state and returns what they paint as
 * one image, which the tests compare with a stored picture. One function regrabs a single tree
 * under three sets of options; the other places two trees on one form, fills them with pictures
 * drawn on the spot and binds handlers that paint into them. Both use the skin that is in force,
 * so the caller has to choose it first. Sizes, texts, selection and focus all show in the result,
 * and changing one of them calls for new reference pictures.
 */
#include "TreeLooks.h"

#include "ItemsTestSupport.h"
#include "RKTreeView.h"

#include <QApplication>
#include <QPainter>

#include <functional>

QImage TreeOptionLooks()
{
    vcl::TPanelControl form(nullptr);
    itemtest::StyleForm(form);
    auto* tree = new TRKTreeView(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 220, 160);
    TTreeNode* root = tree->AddChild(nullptr, "DVD-Video");
    TTreeNode* first = tree->AddChild(root, "Titleset1");
    tree->AddChild(root, "Titleset2");
    tree->AddChild(tree->AddChild(nullptr, "Extras"), "Trailer");
    itemtest::ShowActive(form, 220, 160);
    // The open branch is needed for its connecting lines and its child nodes to appear in the
    // looks.
    root->setExpanded(true);
    tree->Tree()->setCurrentItem(first);
    tree->SetFocus();

    struct Case {
        bool buttons, lines, root;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, true}};
    // This first grab only supplies the size and scale of one look; its pixels are not used.
    const QImage one = tree->grab().toImage();
    QImage looks(one.width() * 3, one.height(), QImage::Format_ARGB32);
    // With the tree's own scale the painter counts in widget units. At a scale of 2 one look is
    // 440 pixels wide, yet the three are still placed at 0, 220 and 440. QImage leaves its pixels
    // unset at first; the three looks cover them all.
    looks.setDevicePixelRatio(one.devicePixelRatio());
    QPainter p(&looks);
    int x = 0;
    for (const Case& c : cases) {
        tree->SetShowButtons(c.buttons);
        tree->SetShowLines(c.lines);
        tree->SetShowRoot(c.root);
        p.drawImage(x, 0, tree->grab().toImage());
        x += tree->Width();
    }
    return looks;
}

namespace {

// A picture of the list's size, sharp at the screen's scale.
QPixmap Picture(const std::function<void(QPainter&)>& draw)
{
    // At a scale of 2 the pixmap has 32 by 32 pixels but still measures 16 by 16 for the painter,
    // so the callbacks below draw in the range 0 to 16 at any scale.
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap picture(QSize(16, 16) * dpr);
    picture.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, and the parts left undrawn have to let the row's
    // background through.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return picture;
}

} // namespace

// Fills two lists, builds two like trees over them and then gives each tree its own handlers, so
// that differences between the halves come from the handlers, the bevel and the selection.
QImage TreeDrawingLooks()
{
    vcl::TPanelControl form(nullptr);
    itemtest::StyleForm(form);
    vcl::TImageList images, states;
    // The order of adding gives the indexes used in makeTree: 0 folder, 1 open folder, 2 clip in
    // the first list, and 0 tick, 1 cross in the second.
    images.Add(Picture([](QPainter& p) {  // a folder
        p.setBrush(QColor(230, 180, 60));
        p.setPen(QColor(150, 110, 20));
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
    }));
    images.Add(Picture([](QPainter& p) {  // an open folder
        p.setBrush(QColor(250, 210, 100));
        p.setPen(QColor(150, 110, 20));
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {4.5, 6.5}, {14.5, 6.5}, {11.5, 13.5}}));
    }));
    images.Add(Picture([](QPainter& p) {  // a clip
        p.setBrush(QColor(90, 150, 230));
        p.setPen(QColor(30, 70, 140));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
    }));
    states.Add(Picture([](QPainter& p) {  // a tick
        p.setPen(QPen(QColor(60, 200, 90), 2));
        p.drawPolyline(QPolygonF({{3, 8}, {7, 12}, {13, 4}}));
    }));
    states.Add(Picture([](QPainter& p) {  // a cross
        p.setPen(QPen(QColor(230, 70, 60), 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }));

    // Each call makes a complete tree with its own nodes; only the two picture lists are shared.
    // They are captured by reference and must live as long as the trees paint.
    auto makeTree = [&](int left) {
        auto* tree = new TRKTreeView(&form);
        tree->SetParent(&form);
        tree->SetBounds(left, 0, 220, 160);
        TTreeNode* root = tree->AddChild(nullptr, "DVD-Video");
        TTreeNode* first = tree->AddChild(root, "Titleset1");
        TTreeNode* second = tree->AddChild(root, "Titleset2");
        TTreeNode* extras = tree->AddChild(nullptr, "Extras");
        TTreeNode* trailer = tree->AddChild(extras, "Trailer");
        for (TTreeNode* folder : {root, extras}) {
            TRKCustomTreeView::SetNodeImageIndex(folder, 0);
            TRKCustomTreeView::SetNodeSelectedIndex(folder, 1);
        }
        // Clips name the same picture for both states, so selecting one does not change it, while
        // a folder changes from picture 0 to 1.
        for (TTreeNode* clip : {first, second, trailer}) {
            TRKCustomTreeView::SetNodeImageIndex(clip, 2);
            TRKCustomTreeView::SetNodeSelectedIndex(clip, 2);
        }
        TRKCustomTreeView::SetNodeStateIndex(first, 0);
        TRKCustomTreeView::SetNodeStateIndex(second, 1);
        root->setExpanded(true);
        extras->setExpanded(true);
        tree->SetImages(&images);
        tree->SetStateImages(&states);
        return tree;
    };
    TRKTreeView* pictures = makeTree(0);
    pictures->OnAdvancedCustomDrawItem = [](TRKCustomTreeView*, TTreeNode* node, vcl::TCustomDrawState,
                                            vcl::TCustomDrawStage, bool& paintImages, bool&) {
        paintImages = node->text(0) != "Trailer";
    };
    // The first tree ends at 220, which leaves a gap of 10; this one ends at 450, the width the
    // form is shown at.
    TRKTreeView* drawn = makeTree(230);
    drawn->SetBevelKind(vcl::TBevel::bkTile);
    drawn->SetBevelWidth(2);
    drawn->OnCustomDrawItem = [](TRKCustomTreeView* sender, TTreeNode* node, vcl::TCustomDrawState, bool&) {
        if (node->text(0) != "Titleset2")
            return;
        // A TColor holds blue, green and red from the high byte down, so 0x0060C0F0 is red 240,
        // green 192, blue 96.
        sender->DrawCanvas().Brush().SetColor(vcl::TColor(0x0060C0F0));
        sender->DrawCanvas().Font().SetColor(vcl::TColor(0x00202020));
        sender->DrawCanvas().Font().SetStyle(vcl::fsBold);
    };
    drawn->OnAdvancedCustomDrawItem = [](TRKCustomTreeView* sender, TTreeNode* node, vcl::TCustomDrawState,
                                         vcl::TCustomDrawStage stage, bool&, bool&) {
        // The handler is called for several stages; drawing only after the node is painted keeps
        // the dot from being covered.
        if (stage != vcl::cdPostPaint)
            return;
        const QRect r = sender->Tree()->visualItemRect(node);
        QPainter& p = *sender->DrawCanvas().Painter();
        p.setBrush(QColor(240, 90, 80));
        p.setPen(Qt::NoPen);
        // A dot of radius 3 whose centre lies 6 pixels in from the right end of the node's
        // rectangle, at half its height.
        p.drawEllipse(QPoint(r.right() - 6, r.center().y()), 3, 3);
    };
    drawn->OnAdvancedCustomDraw = [](TRKCustomTreeView* sender, const QRect& rect, vcl::TCustomDrawStage stage,
                                     bool&) {
        if (stage != vcl::cdPostPaint)
            return;
        QPainter& p = *sender->DrawCanvas().Painter();
        p.setPen(QPen(QColor(120, 200, 120), 1, Qt::DashLine));
        // Without this the frame would be filled with whatever brush the painter held last and
        // cover the nodes.
        p.setBrush(Qt::NoBrush);
        // An outline reaches one pixel further right and down than the rectangle's size, so -3
        // there matches 2 at the left and top: two pixels stay free on all four sides.
        p.drawRect(rect.adjusted(2, 2, -3, -3));
    };
    itemtest::ShowActive(form, 450, 160);
    pictures->Tree()->setCurrentItem(pictures->Tree()->topLevelItem(0));
    drawn->Tree()->setCurrentItem(drawn->Tree()->topLevelItem(1));
    // Only one of the trees can hold the focus, so the picture shows one selection with it and one
    // without.
    drawn->SetFocus();
    return form.grab().toImage();
}
