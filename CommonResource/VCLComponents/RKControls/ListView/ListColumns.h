// The report view's columns (TRKListColumn, TRKListColumns) and the icon
// options of a list view.
#pragma once
#include "Classes.h"
#include "ListViewTypes.h"

#include <QObject>

// Automatic width codes.
constexpr int ColumnAutoSizeContent = -1;
constexpr int ColumnAutoSizeHeader = -2;

class TRKListColumns;

class TRKListColumn : public vcl::TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(Alignment Alignment READ GetAlignmentProp WRITE SetAlignmentProp)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(SortMark SortMark READ GetSortMarkProp WRITE SetSortMarkProp)

public:
    enum Alignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(Alignment)
    enum SortMark { smsNone = ::smsNone, smsAsc = ::smsAsc, smsDesc = ::smsDesc };
    Q_ENUM(SortMark)

    explicit TRKListColumn(vcl::TCollection* collection);
    ~TRKListColumn() override;

    TRKListColumns* Columns() const;
    TRKCustomListView* ListView() const;

    int GetAlignment() const { return alignment_; }
    void SetAlignment(int a);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int w);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int w);
    int Tag() const { return tag_; }
    void SetTag(int t) { tag_ = t; }
    // The width in pixels (the header's when the view shows it); an
    // automatic code reads as the width it gives.
    int Width() const;
    // The stored width, automatic codes included.
    int StoredWidth() const { return width_; }
    void SetWidth(int w);
    TRKColumnSortStyle GetSortMark() const { return sortMark_; }
    void SetSortMark(TRKColumnSortStyle mark);
    // The column's position in the header.
    int OrderTag() const { return orderTag_; }
    void SetIndex(int index);
    QString DisplayName() const;
    void Assign(const TRKListColumn& source);

private:
    friend class TRKCustomListView;
    friend class TRKListColumns;
    Alignment GetAlignmentProp() const { return Alignment(alignment_); }
    void SetAlignmentProp(Alignment a) { SetAlignment(int(a)); }
    SortMark GetSortMarkProp() const { return SortMark(sortMark_); }
    void SetSortMarkProp(SortMark m) { SetSortMark(TRKColumnSortStyle(m)); }
    void Announce();

    int alignment_ = taLeftJustify;
    bool autoSize_ = false;
    QString caption_;
    int imageIndex_ = -1;
    int maxWidth_ = 0;
    int minWidth_ = 0;
    int tag_ = 0;
    int width_ = 50;
    int realWidth_ = 50;  // the width the header shows
    int savedWidth_ = 0;
    TRKColumnSortStyle sortMark_ = ::smsNone;
    int orderTag_ = 0;
};

class TRKListColumns : public vcl::TCollection {
    Q_OBJECT
public:
    explicit TRKListColumns(TRKCustomListView* view);
    TRKCustomListView* Owner() const { return view_; }
    TRKListColumn* Items(int index) const { return static_cast<TRKListColumn*>(vcl::TCollection::Items(index)); }
    TRKListColumn* Add() { return static_cast<TRKListColumn*>(vcl::TCollection::Add()); }
    // Sets smsNone on every column but except.
    void ClearSortMarks(TRKListColumn* except);
    // null: every column.
    void Update(TRKListColumn* column);
    // Moves a column to another collection index (the header order follows).
    void Move(int from, int to);

private:
    TRKCustomListView* view_;
};

struct TRKIconOptions {
    TIconArrangement Arrangement = iaTop;
    bool AutoArrange = false;
    bool WrapText = true;
    bool operator==(const TRKIconOptions&) const = default;
};

// A view's icon options as form files name them (IconOptions.Arrangement):
// each setting changes the view's options.
class TRKIconOptionsProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(Arrangement Arrangement READ GetArrangement WRITE SetArrangement)
    Q_PROPERTY(bool AutoArrange READ AutoArrange WRITE SetAutoArrange)
    Q_PROPERTY(bool WrapText READ WrapText WRITE SetWrapText)
public:
    enum Arrangement { iaTop = ::iaTop, iaLeft = ::iaLeft };
    Q_ENUM(Arrangement)
    explicit TRKIconOptionsProperties(TRKCustomListView* view);
    Arrangement GetArrangement() const;
    void SetArrangement(Arrangement a);
    bool AutoArrange() const;
    void SetAutoArrange(bool on);
    bool WrapText() const;
    void SetWrapText(bool on);

private:
    template <class T>
    void Set(T TRKIconOptions::*field, T value);
    TRKCustomListView* view_;
};
