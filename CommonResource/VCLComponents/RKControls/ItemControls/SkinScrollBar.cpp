/*
 * Registers each bar with the shared skin engine, keeps a pointer to the skin item it finds there,
 * and paints from that pointer. A null item_ hands the whole paint to Qt, both when the skin has
 * no such item and in the gap while a skin is being replaced. Painting asks the style for the
 * rectangles, so the drawn parts lie where Qt hit-tests them.
 */
#include "SkinScrollBar.h"

#include "SkinModel.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOptionSlider>

TSkinScrollBar::TSkinScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    SkinEngine().AddListener(this);
    ReadSkin();
}

// The engine holds a plain listener, so it must be taken off before the bar is gone.
TSkinScrollBar::~TSkinScrollBar()
{
    SkinEngine().RemoveListener(this);
}

// The view takes over the new bars and deletes the ones it had, so they need no parent here.
void TSkinScrollBar::Install(QAbstractScrollArea* view)
{
    view->setVerticalScrollBar(new TSkinScrollBar(Qt::Vertical));
    view->setHorizontalScrollBar(new TSkinScrollBar(Qt::Horizontal));
}

void TSkinScrollBar::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    if (kind != 1)
        return;
    // The old item is dropped at once and the new one read from the event loop; a paint in between
    // falls back to Qt, and a bar deleted meanwhile gets no call.
    item_ = nullptr;
    QMetaObject::invokeMethod(this, [this] { ReadSkin(); }, Qt::QueuedConnection);
}

void TSkinScrollBar::ReadSkin()
{
    item_ = SkinEngine().GetItem(u"ScrollBar");
    update();
}

void TSkinScrollBar::paintEvent(QPaintEvent* e)
{
    if (!item_) {
        QScrollBar::paintEvent(e);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const bool horz = orientation() == Qt::Horizontal;
    // part ids: track, first arrow, second arrow, first glyph, second glyph, thumb, grip
    static const int ids[2][7] = {{10, 7, 9, 11, 12, 8, 13}, {3, 0, 2, 4, 5, 1, 6}};
    const int* id = ids[horz ? 1 : 0];
    // With nothing to scroll (a range of 0 to 0, say) the arrows look disabled and no thumb is
    // drawn.
    const bool enabled = isEnabled() && maximum() > minimum();
    const QStyle::SubControls hot = (option.state & QStyle::State_MouseOver) ? option.activeSubControls
                                                                             : QStyle::SC_None;
    // A dragged thumb stays pressed even when the pointer has left it.
    const QStyle::SubControls pressed = isSliderDown() ? QStyle::SC_ScrollBarSlider
                                        : (option.state & QStyle::State_Sunken) ? option.activeSubControls
                                                                               : QStyle::SC_None;
    auto rectOf = [&](QStyle::SubControl sc) { return style()->subControlRect(QStyle::CC_ScrollBar, &option, sc, this); };
    auto state = [&](int part, QStyle::SubControl sc, bool on) {
        return GetPartState(item_, part, on, bool(hot & sc), bool(pressed & sc));
    };
    QPainter p(this);
    if (auto* s = GetPartState(item_, id[0], true, false, false))
        s->Draw(p, rect());
    const QRect first = rectOf(QStyle::SC_ScrollBarSubLine), second = rectOf(QStyle::SC_ScrollBarAddLine);
    for (auto [part, glyph, sc, r] : {std::tuple{id[1], id[3], QStyle::SC_ScrollBarSubLine, first},
                                      std::tuple{id[2], id[4], QStyle::SC_ScrollBarAddLine, second}}) {
        if (auto* s = state(part, sc, enabled))
            s->Draw(p, r);
        if (auto* s = state(glyph, sc, enabled))
            s->Draw(p, r, 0, 0, nullptr, true);
    }
    if (enabled) {
        const QRect thumb = rectOf(QStyle::SC_ScrollBarSlider);
        if (auto* s = state(id[5], QStyle::SC_ScrollBarSlider, true))
            s->Draw(p, thumb);
        if (auto* s = state(id[6], QStyle::SC_ScrollBarSlider, true))
            s->Draw(p, thumb, 0, 0, nullptr, true, true);
    }
}
