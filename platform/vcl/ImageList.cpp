/*
 * Keeps a shared list of pictures and the link through which a control follows it. A change made
 * through the list's methods emits Changed, which runs the callback the link was given. When the
 * list is destroyed, the link clears its pointer first and then runs the same callback, which so
 * finds List() null.
 */
#include "ImageList.h"

#include <QPainter>
#include <algorithm>

namespace vcl {

void TImageList::SetWidth(int w)
{
    Size.setWidth(w);
    Change();
}

void TImageList::SetHeight(int h)
{
    Size.setHeight(h);
    Change();
}

void RegisterImageListClass()
{
    RegisterClass<TImageList>("TImageList");
}

int TImageList::Add(const QPixmap& picture)
{
    Images.append(picture);
    Change();
    return Count() - 1;
}

TImageLink::~TImageLink()
{
    // The destroyed handler captures this, so neither connection may outlive the link.
    QObject::disconnect(changed_);
    QObject::disconnect(gone_);
}

void TImageLink::Set(QObject* receiver, TImageList* list, const std::function<void()>& changed)
{
    // Setting the list already held keeps the callback connected first; the new one is not taken
    // up.
    if (list == list_)
        return;
    QObject::disconnect(changed_);
    QObject::disconnect(gone_);
    list_ = list;
    if (list) {
        changed_ = QObject::connect(list, &TImageList::Changed, receiver, changed);
        gone_ = QObject::connect(list, &QObject::destroyed, receiver, [this, changed] {
            list_ = nullptr;
            changed();
        });
    }
}

QPixmap JoinPictures(const QPixmap& first, const QPixmap& second)
{
    if (first.isNull() || second.isNull())
        return first.isNull() ? second : first;
    const qreal dpr = std::max(first.devicePixelRatio(), second.devicePixelRatio());
    const QSize a = first.deviceIndependentSize().toSize(), b = second.deviceIndependentSize().toSize();
    // Sized in device pixels: two 16x16 logical pictures at ratios 1 and 2 give 64x32 pixels,
    // shown as 32x16.
    QPixmap both(QSize(a.width() + b.width(), std::max(a.height(), b.height())) * dpr);
    both.setDevicePixelRatio(dpr);
    both.fill(Qt::transparent);
    QPainter p(&both);
    p.drawPixmap(0, 0, first);
    p.drawPixmap(a.width(), 0, second);
    return both;
}

} // namespace vcl
