// A Qt scroll bar drawn from the skin item "ScrollBar" (the parts of the
// skinned standard scroll bars: track, arrows with their glyphs, thumb and
// grip, with hot and pressed looks). Qt keeps the behaviour: arrows,
// paging, dragging and auto-repeat; only the look is the skin's. Without
// the item it draws as Qt does. The wrapped item views take one for each
// of their bars.
#pragma once
#include "SkinEngine.h"

#include <QScrollBar>

class TSkinItem;
class QAbstractScrollArea;

class TSkinScrollBar : public QScrollBar, private ISkinListener {
public:
    TSkinScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~TSkinScrollBar() override;
    TSkinItem* SkinItem() const { return item_; }
    // Gives both bars of an item view this look.
    static void Install(QAbstractScrollArea* view);

protected:
    void paintEvent(QPaintEvent* e) override;
    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;

private:
    void ReadSkin();
    TSkinItem* item_ = nullptr;
};
