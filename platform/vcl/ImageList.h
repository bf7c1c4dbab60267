// An image list: pictures of one size, kept by a form or a control and
// shown by other controls (list views, tree views, tabs). The controls that
// show it hear of its changes and drop it when it goes. In a form file it is
// a component the controls name (Images="ilNodes"); its pictures come from
// the program.
#pragma once
#include "Classes.h"

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QVector>

#include <functional>

namespace vcl {

class TImageList : public TComponentObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
public:
    explicit TImageList(TComponent* owner = nullptr) : TComponentObject(owner) {}

    QSize Size{16, 16};
    int Width() const { return Size.width(); }
    void SetWidth(int w);
    int Height() const { return Size.height(); }
    void SetHeight(int h);
    QVector<QPixmap> Images;

    int Count() const { return int(Images.size()); }
    QPixmap Image(int index) const { return index >= 0 && index < Count() ? Images[index] : QPixmap(); }
    // Appends a picture and tells the change; answers its index.
    int Add(const QPixmap& picture);
    // Tells the controls that show the list of a change made to its fields.
    void Change() { emit Changed(); }

signals:
    void Changed();
};

// Makes TImageList known to the form files.
void RegisterImageListClass();

// A control's hold on an image list it shows: changed runs on every change
// of the list and when the list goes (the hold then lets it go).
class TImageLink {
public:
    TImageLink() = default;
    TImageLink(const TImageLink&) = delete;
    TImageLink& operator=(const TImageLink&) = delete;
    ~TImageLink();
    TImageList* List() const { return list_; }
    // Holds list (none for null) in place of the one held.
    void Set(QObject* receiver, TImageList* list, const std::function<void()>& changed);

private:
    TImageList* list_ = nullptr;
    QMetaObject::Connection changed_, gone_;
};

// Two pictures side by side, the first on the left (as a state picture
// leads an item's picture), at the finer of their pixel ratios; one alone
// when the other is null.
QPixmap JoinPictures(const QPixmap& first, const QPixmap& second);

} // namespace vcl
