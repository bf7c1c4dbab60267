// Shared pieces of the list view tests: the Default skin, a shown list view
// of a few items, the events in order, and the gallery of looks.
#pragma once
#include "RKListView.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <ostream>

// Texts in test messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace lvtest {

void UseDefaultSkin();
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

// A list view in a shown window, with items "Item 0" ... (data 100 + i).
struct ShownView {
    explicit ShownView(int items = 0, TRKViewStyle style = rvsIcon, QSize size = QSize(300, 200));
    QWidget window;
    TRKListView* view;
    QPoint CenterOf(int index, TDisplayCode code = drBounds) const;  // viewport coordinates
    QWidget* Viewport() const { return view->Viewport(); }
};

// The captions of the items in order.
std::vector<QString> Captions(TRKCustomListView& view);
std::vector<int> Indices(const std::vector<TRKListItem*>& items, TRKCustomListView& view);

// A list's current item, chosen by the arrow keys, side by side with the
// focus and after it went: the focus is a dotted frame round the item, the
// selection alone a fill.
QImage CurrentItemFocusLooks();

// The gallery: an icon view with a group, a report view with columns,
// column lines, a progress column and a group.
struct Gallery {
    Gallery();
    QWidget form;
    TRKListView* icons;
    TRKListView* report;
    vcl::TImageList large, small;
};

} // namespace lvtest
