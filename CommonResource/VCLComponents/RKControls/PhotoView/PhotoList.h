// The photo view's items and their list. A photo item shows a file or a
// private picture; the list keeps the items, the thumbnail image list (entry
// 0 the error placeholder, entry 1 the empty frame, then the thumbnails) and
// its loader thread, which it makes on the first request and stops on
// Clear, on every rebuild and when it is freed.
//
// Items belong to the GUI thread. The loader works on copies of what it
// needs (TThumbJob) and hands its results back on the GUI thread, where they
// are stored only into items still in the list: deleting an item while the
// loader builds its thumbnail is safe, and the result is dropped.
#pragma once
#include "GPGraphics.h"
#include "PhotoViewSite.h"
#include "ThumbThread.h"

#include <QMimeData>
#include <QString>

#include <functional>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class TRKPhotoItem {
public:
    TRKPhotoItem();
    TRKPhotoItem(const TRKPhotoItem&) = delete;
    TRKPhotoItem& operator=(const TRKPhotoItem&) = delete;

    // Copies the caption, the file and its entry data, a private copy of the
    // picture and the rebuild-wanted and built flags.
    void Assign(const TRKPhotoItem& source);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    const std::u16string& FileName() const { return fileName_; }
    // Also sets FileExt: the extension in lower case, without its dot.
    void SetFileName(const std::u16string& fileName);
    const QString& FileExt() const { return fileExt_; }
    // From the file's directory entry when added by file name.
    uint32_t FileSize = 0; // low 32 bits of the size
    uint16_t FileAttr = 0;
    TDateTime FileDate = 0; // last write, local time

    TGraphic* Picture() const { return picture_.get(); }
    void SetPicture(std::unique_ptr<TGraphic> picture) { picture_ = std::move(picture); }

    // Index into the view's thumbnail image list, -1 when none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }
    // Index into the system image list (the styles without thumbnails).
    int ListImageIndex() const { return listImageIndex_; }
    void SetListImageIndex(int index) { listImageIndex_ = index; }
    bool RebuildWanted = false;
    bool Built = false;
    bool LoadFailed = false;

    // Unique for the program's run; how loader results find their item.
    uint64_t Serial() const { return serial_; }

private:
    QString caption_;
    int imageIndex_ = -1;
    int listImageIndex_ = -1;
    std::u16string fileName_;
    QString fileExt_;
    std::unique_ptr<TGraphic> picture_;
    uint64_t serial_;
};

// The thumbnail pictures, all of the box size (GUI thread).
class TThumbImageList {
public:
    int Count() const { return int(images_.size()); }
    const QImage& Image(int index) const { return images_.at(size_t(index)); }
    int Add(const QImage& image);
    void Replace(int index, const QImage& image) { images_.at(size_t(index)) = image; }
    // Keeps the first count entries.
    void Truncate(int count);

private:
    std::vector<QImage> images_;
};

class TRKPhotoList : private IThumbSink {
public:
    explicit TRKPhotoList(IPhotoViewSite* view);
    // Stops the loader first.
    ~TRKPhotoList() override;
    TRKPhotoList(const TRKPhotoList&) = delete;
    TRKPhotoList& operator=(const TRKPhotoList&) = delete;

    // A new item at the end for the file (the path kept as it is); its size,
    // attributes and date are read from the file's entry.
    TRKPhotoItem* AddFile(const QString& caption, const std::u16string& fileName);
    // A new item at the end with a private copy of the bitmap (none for an
    // empty bitmap).
    TRKPhotoItem* AddBitmap(const QString& caption, const QImage& bitmap);
    // Files dropped on the view, whole names in their Unicode form: each
    // one the check accepts (every one without a check) is added with the
    // name part of its path as its caption. Answers how many were added.
    int AddDroppedFiles(const QMimeData& data, const std::function<bool(const std::u16string&)>& checkAddFile);
    // Removes and frees the item; it leaves the loader's queue, and a
    // thumbnail the loader is building for it is dropped.
    void Delete(int index);
    // Every item; the loader is stopped, the image list keeps only the error
    // placeholder.
    void Clear();
    // Copies the items of another list.
    void Assign(const TRKPhotoList& source);

    int Count() const { return int(items_.size()); }
    // Null for -1 or an index past the end.
    TRKPhotoItem* Item(int index) const;
    int IndexOf(const TRKPhotoItem* item) const;
    // Moves an item; a target of -1 or past the end moves it to the end.
    void Move(int from, int to);
    // Moves the items, in their list order, to the target.
    void MoveItems(const std::vector<TRKPhotoItem*>& items, int to);
    // Puts the items in the given order (the view's after a sort); items it
    // leaves out follow in their present order. The view is not told.
    void Arrange(const std::vector<TRKPhotoItem*>& order);

    // Reordering by a drop inside the view: the selected items (in list
    // order) go to the insert position (insertIndex, -1 when none; after: the
    // mark is after that item). Nothing moves when every item is selected.
    // One item: answers the index the view selects, focuses and scrolls to;
    // several: answers the target (-1: the end). moved tells whether anything
    // moved.
    int DropReorder(const std::vector<TRKPhotoItem*>& selected, int insertIndex, bool after, bool& moved);

    // The view asks for an item's image (GUI thread): queues the item for the
    // loader when it needs a thumbnail; answers whether it was queued.
    bool RequestThumbnail(TRKPhotoItem* item, bool append);
    bool NeedsThumbnail(const TRKPhotoItem& item) const;
    // Marks the item's thumbnail for rebuilding (the view then asks again).
    void InvalidateThumbnail(TRKPhotoItem* item);
    // Full: a new image list, every image index -1; partial: every item
    // rebuild-wanted. Stops the loader either way.
    void Rebuild(bool full);
    // The view's row length changed.
    void ItemsPerLineChanged();

    const TThumbImageList& Images() const { return images_; }
    // The picture the view shows for the item: its thumbnail in the
    // thumbnail style; in every other style, the icon style included, its
    // file-type icon (large: 32 pixels, else 16). Null while there is none.
    QImage ItemPicture(const TRKPhotoItem& item, bool large) const;
    // Entry 0 and 1, made now when the image list is empty.
    void EnsurePlaceholders();

    // The loader.
    bool HasLoader() const { return loader_ != nullptr; }
    const TThumbThread* Loader() const { return loader_.get(); }
    void StopLoader();
    // How long an idle loader waits for work before it ends (20 s).
    DWORD LoaderIdleTime = 20000;

    // Guards the item collection for a reader on another thread; adding,
    // deleting, moving and clearing hold it.
    std::recursive_mutex& Lock() { return lock_; }

private:
    // IThumbSink
    void ThumbnailsBuilt(std::vector<TThumbResult>& results, bool invalidateView) override;
    void BeforeBuildThumb(uint64_t serial, QPainter* canvas, QRect& rect, bool& defaultDraw) override;
    void AfterBuildThumb(uint64_t serial, QPainter* canvas, const QRect& rect) override;
    void LoaderEnded(TThumbThread* loader) override;

    TRKPhotoItem* Add(std::unique_ptr<TRKPhotoItem> item);
    TRKPhotoItem* FindSerial(uint64_t serial) const;
    bool Store(TRKPhotoItem& item, const TThumbResult& result);
    std::shared_ptr<const TThumbJob> JobFor(const TRKPhotoItem& item) const;

    IPhotoViewSite* view_;
    std::vector<std::unique_ptr<TRKPhotoItem>> items_;
    std::unordered_map<uint64_t, TRKPhotoItem*> bySerial_;
    TThumbImageList images_;
    std::unique_ptr<TThumbThread> loader_;
    std::recursive_mutex lock_;
    TRKPhotoItem* placeholderItem_ = nullptr;
};
