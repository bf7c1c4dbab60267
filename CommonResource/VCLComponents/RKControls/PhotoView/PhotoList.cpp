/*
 * Keeps the photo items, their thumbnails and the loader that builds them. A request copies what
 * the loader needs into a job; results come back through ThumbnailsBuilt, which finds each item by
 * its serial, lets Store put the picture into the image list, and then tells the view. The vector
 * owns the items, and the serial map must be changed along with it. A loader keeps the settings it
 * was made with, so a change of settings means stopping it and letting the next request make
 * another.
 */
#include "PhotoList.h"

#include "WideFileUtils.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace {

// Results are matched by serial and not by address, as a new item may get the address of a freed
// one.
std::atomic<uint64_t> nextSerial{1};

} // namespace

// ---- TRKPhotoItem ----

TRKPhotoItem::TRKPhotoItem() : serial_(nextSerial++) {}

void TRKPhotoItem::SetFileName(const std::u16string& fileName)
{
    fileName_ = fileName;
    const QString name = QString::fromStdU16String(fileName);
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    // "C:\a.b\pic.JPG" gives "jpg"; "C:\a.b\pic" gives an empty extension, as its last dot belongs
    // to the folder.
    fileExt_ = dot > slash ? name.mid(dot + 1).toLower() : QString();
}

// The serial and both image indexes stay the target's own. A fresh copy therefore has index -1 and
// still asks for a thumbnail, even though it takes over the built flag.
void TRKPhotoItem::Assign(const TRKPhotoItem& source)
{
    caption_ = source.caption_;
    SetFileName(source.fileName_);
    FileSize = source.FileSize;
    FileAttr = source.FileAttr;
    FileDate = source.FileDate;
    picture_.reset();
    if (source.picture_ && !source.picture_->Empty()) {
        // The private copy is a TBMPImage whatever class the source picture has.
        auto copy = std::make_unique<TBMPImage>();
        copy->Assign(*source.picture_);
        picture_ = std::move(copy);
    }
    RebuildWanted = source.RebuildWanted;
    Built = source.Built;
}

// ---- TThumbImageList ----

int TThumbImageList::Add(const QImage& image)
{
    images_.push_back(image);
    return int(images_.size()) - 1;
}

void TThumbImageList::Truncate(int count)
{
    // A negative count empties the list; a count at or above the present one changes nothing.
    if (count < Count())
        images_.resize(size_t(std::max(count, 0)));
}

// ---- TRKPhotoList ----

TRKPhotoList::TRKPhotoList(IPhotoViewSite* view) : view_(view) {}

TRKPhotoList::~TRKPhotoList()
{
    StopLoader();
}

TRKPhotoItem* TRKPhotoList::Add(std::unique_ptr<TRKPhotoItem> item)
{
    TRKPhotoItem* added = item.get();
    {
        std::lock_guard lock(lock_);
        if (items_.empty())
            EnsurePlaceholders();
        bySerial_[added->Serial()] = added;
        items_.push_back(std::move(item));
    }
    // The item is already in the list and in the serial map here, because the view may ask for its
    // picture while it adds the row.
    if (view_)
        view_->PhotoItemAdded(added);
    return added;
}

TRKPhotoItem* TRKPhotoList::AddFile(const QString& caption, const std::u16string& fileName)
{
    auto item = std::make_unique<TRKPhotoItem>();
    item->SetCaption(caption);
    item->SetFileName(fileName);
    TSearchRecW entry;
    // A file that is not found is still added, with size, attributes and date left at zero.
    if (WideFindFirst(fileName, faAnyFile, entry) == 0) {
        // A file of 5368709120 bytes (5 GiB) is kept as 1073741824.
        item->FileSize = uint32_t(uint64_t(entry.FileSize));
        item->FileAttr = uint16_t(entry.Attributes);
        item->FileDate = FileTimeToDateTime(entry.FindRecord.ftLastWriteTime);
        WideFindClose(entry);
    }
    return Add(std::move(item));
}

TRKPhotoItem* TRKPhotoList::AddBitmap(const QString& caption, const QImage& bitmap)
{
    auto item = std::make_unique<TRKPhotoItem>();
    item->SetCaption(caption);
    if (!bitmap.isNull()) {
        auto picture = std::make_unique<TBMPImage>();
        picture->Assign(bitmap);
        item->SetPicture(std::move(picture));
    }
    return Add(std::move(item));
}

int TRKPhotoList::AddDroppedFiles(const QMimeData& data,
                                  const std::function<bool(const std::u16string&)>& checkAddFile)
{
    int added = 0;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const std::u16string name = path.toStdU16String();
        if (checkAddFile && !checkAddFile(name))
            continue;
        AddFile(QFileInfo(path).fileName(), name);
        ++added;
    }
    return added;
}

void TRKPhotoList::Delete(int index)
{
    std::lock_guard lock(lock_);
    TRKPhotoItem* item = Item(index);
    if (!item)
        return;
    // The order matters: the item first leaves the loader's queue, then the view drops its row
    // while the item is still alive, and only then does the erase free it.
    if (loader_)
        loader_->Remove(item->Serial());
    if (view_)
        view_->PhotoItemRemoved(item);
    bySerial_.erase(item->Serial());
    items_.erase(items_.begin() + index);
}

void TRKPhotoList::Clear()
{
    std::lock_guard lock(lock_);
    StopLoader();
    images_.Truncate(1);
    if (view_) {
        // The view lets go of every row before the items are freed below.
        for (const auto& item : items_)
            view_->PhotoItemRemoved(item.get());
    }
    bySerial_.clear();
    items_.clear();
}

void TRKPhotoList::Assign(const TRKPhotoList& source)
{
    Clear();
    for (const auto& item : source.items_) {
        auto copy = std::make_unique<TRKPhotoItem>();
        copy->Assign(*item);
        Add(std::move(copy));
    }
}

TRKPhotoItem* TRKPhotoList::Item(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

int TRKPhotoList::IndexOf(const TRKPhotoItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item)
            return int(i);
    }
    return -1;
}

void TRKPhotoList::Move(int from, int to)
{
    std::lock_guard lock(lock_);
    if (from < 0 || from >= Count() || from == to)
        return;
    auto item = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    // The target counts places after the item was taken out: in A B C D, Move(0, 2) gives B C A D.
    if (to < 0 || to > Count())
        to = Count();
    items_.insert(items_.begin() + to, std::move(item));
    if (view_)
        view_->PhotoItemsMoved();
}

void TRKPhotoList::Arrange(const std::vector<TRKPhotoItem*>& order)
{
    std::lock_guard lock(lock_);
    // Each item's sort key is its place in the order, and an item left out gets order.size(). For
    // the list A B C and the order C A the keys are 1, 2 and 0, which gives C A B; the stable sort
    // keeps left-out items in sequence.
    std::unordered_map<const TRKPhotoItem*, size_t> place;
    for (size_t i = 0; i < order.size(); ++i)
        place.emplace(order[i], i);
    std::stable_sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) {
        const auto pa = place.find(a.get()), pb = place.find(b.get());
        const size_t ka = pa == place.end() ? order.size() : pa->second;
        const size_t kb = pb == place.end() ? order.size() : pb->second;
        return ka < kb;
    });
}

void TRKPhotoList::MoveItems(const std::vector<TRKPhotoItem*>& items, int to)
{
    std::lock_guard lock(lock_);
    if (to < 0 || to > Count())
        to = Count();
    std::vector<std::unique_ptr<TRKPhotoItem>> moved;
    int target = to;
    // Goes from the end, so that erasing does not shift the indexes still to visit; inserting each
    // at the front of moved restores list order.
    for (int i = Count() - 1; i >= 0; --i) {
        if (std::find(items.begin(), items.end(), items_[size_t(i)].get()) == items.end())
            continue;
        // The target counts places in the list before the removal, so each item taken from in
        // front of it lowers it by one. Moving A and C of A B C D E to 3 brings the target to 1
        // and gives B A C D E.
        if (i < to)
            --target;
        moved.insert(moved.begin(), std::move(items_[size_t(i)]));
        items_.erase(items_.begin() + i);
    }
    for (auto& item : moved)
        items_.insert(items_.begin() + target++, std::move(item));
    if (view_ && !moved.empty())
        view_->PhotoItemsMoved();
}

int TRKPhotoList::DropReorder(const std::vector<TRKPhotoItem*>& selected, int insertIndex, bool after, bool& moved)
{
    moved = false;
    if (selected.empty() || int(selected.size()) >= Count())
        return -1;
    int target = insertIndex + (after ? 1 : 0);
    moved = true;
    // Several items pass the target on unchanged, because MoveItems itself allows for the items it
    // takes out.
    if (selected.size() > 1) {
        MoveItems(selected, target);
        return target;
    }
    const int index = IndexOf(selected.front());
    if (index <= target)
        --target;
    Move(index, target);
    // Without an insert position the target is -1 and Move puts the item at the end; the answer is
    // then the last index, 3 in a list of four.
    if (target < 0 || target > Count() - 1)
        target = Count() - 1;
    return target;
}

TRKPhotoItem* TRKPhotoList::FindSerial(uint64_t serial) const
{
    // The placeholders' temporary item is not in the map, yet the drawing events for it must reach
    // the view. Null means the item has gone since.
    if (placeholderItem_ && placeholderItem_->Serial() == serial)
        return placeholderItem_;
    auto found = bySerial_.find(serial);
    return found == bySerial_.end() ? nullptr : found->second;
}

// ---- thumbnails ----

bool TRKPhotoList::NeedsThumbnail(const TRKPhotoItem& item) const
{
    if (item.RebuildWanted)
        return true;
    const TThumbSettings settings = view_ ? view_->ThumbSettings() : TThumbSettings{};
    const bool hasFile = !item.FileName().empty();
    // The other styles need only a file-type icon, so a picture without a file asks for nothing.
    if (!settings.ThumbnailStyle)
        return item.ListImageIndex() == -1 && hasFile;
    if (item.ImageIndex() == -1)
        return item.Picture() || hasFile || settings.HasBeforeBuildThumb;
    // An item that has an image not marked as built is tried again until a load fails. The file is
    // looked up on disk last, only when the cheaper tests leave the answer open.
    return !item.Built && !item.LoadFailed && (item.Picture() || (hasFile && WideFileExists(item.FileName())));
}

std::shared_ptr<const TThumbJob> TRKPhotoList::JobFor(const TRKPhotoItem& item) const
{
    auto job = std::make_shared<TThumbJob>();
    job->Serial = item.Serial();
    job->FileName = item.FileName();
    // Only a non-empty picture of a TGPGraphic class goes along; otherwise HasPicture is not set
    // here.
    if (auto* picture = dynamic_cast<TGPGraphic*>(item.Picture()); picture && !picture->Empty()) {
        picture->AssignTo(job->Picture);
        job->HasPicture = !job->Picture.isNull();
    }
    return job;
}

bool TRKPhotoList::RequestThumbnail(TRKPhotoItem* item, bool append)
{
    if (!item || !view_ || !NeedsThumbnail(*item))
        return false;
    const TThumbSettings settings = view_->ThumbSettings();
    // A box without a size leaves nothing to draw.
    if (settings.ThumbnailStyle && !settings.HasBox())
        return false;
    // A loader that has ended by itself takes no more work. The first attempt then discards it,
    // and the second makes a new one with the view's present settings.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!loader_)
            loader_ = std::make_unique<TThumbThread>(static_cast<IThumbSink&>(*this), settings, view_->ItemsPerLine(), LoaderIdleTime);
        switch (loader_->Request(JobFor(*item), append)) {
        case TThumbThread::Queued: return true;
        case TThumbThread::AlreadyQueued: return false;
        case TThumbThread::Ended: StopLoader(); break;
        }
    }
    return false;
}

void TRKPhotoList::InvalidateThumbnail(TRKPhotoItem* item)
{
    // An item already waiting for a rebuild is left alone, so repeated calls tell the view only
    // once.
    if (!item || item->RebuildWanted)
        return;
    item->LoadFailed = false;
    item->RebuildWanted = true;
    if (view_)
        view_->PhotoItemChanged(item);
}

void TRKPhotoList::Rebuild(bool full)
{
    // The loader goes first, as it still works with the old settings.
    StopLoader();
    // A full rebuild empties the list, placeholders included, so that they are drawn again for the
    // new box, and the items' indexes into it must go too. A partial one keeps both: old
    // thumbnails stay visible until Store replaces them in place.
    if (full)
        images_.Truncate(0);
    for (const auto& item : items_) {
        if (full)
            item->SetImageIndex(-1);
        item->LoadFailed = false;
        item->RebuildWanted = true;
    }
    if (view_)
        view_->PhotoViewInvalidate();
}

QImage TRKPhotoList::ItemPicture(const TRKPhotoItem& item, bool large) const
{
    if (view_ && view_->ThumbSettings().ThumbnailStyle) {
        const int index = item.ImageIndex();
        // An index outside the list gives a null picture instead of the exception that Image would
        // raise.
        return index >= 0 && index < images_.Count() ? images_.Image(index) : QImage();
    }
    return TSystemImageList::Instance().Image(item.ListImageIndex(), large);
}

void TRKPhotoList::ItemsPerLineChanged()
{
    if (loader_ && view_)
        loader_->SetItemsPerLine(view_->ItemsPerLine());
}

void TRKPhotoList::EnsurePlaceholders()
{
    if (images_.Count() > 0 || !view_)
        return;
    const TThumbSettings settings = view_->ThumbSettings();
    if (!settings.ThumbnailStyle || !settings.HasBox())
        return;
    // Stands in for a real item while the placeholders are drawn, so that the view's drawing
    // events get an item. It lives only in this function, so the pointer to it is cleared before
    // the end.
    TRKPhotoItem temporary;
    placeholderItem_ = &temporary;
    // This already runs on the GUI thread, so the builder's callbacks are simply called in place.
    TThumbBuilder builder(settings, *this, [](const std::function<void()>& method) {
        method();
        return true;
    });
    // The error picture must be added first, as Store gives failed items index 0.
    images_.Add(builder.DrawPlaceholder(PhotoErrorPicture(), temporary.Serial()));
    images_.Add(builder.DrawPlaceholder(QImage(), temporary.Serial()));
    placeholderItem_ = nullptr;
}

void TRKPhotoList::StopLoader()
{
    if (!loader_)
        return;
    loader_->Stop();
    // When the loader answers that it is detached, it is let go without being freed here;
    // otherwise the reset frees it.
    if (loader_->DetachIfInCall())
        loader_.release();
    else
        loader_.reset();
}

// Answers whether the item now looks different, which decides whether the view is told.
bool TRKPhotoList::Store(TRKPhotoItem& item, const TThumbResult& result)
{
    switch (result.What) {
    case TThumbResult::ListIcon: {
        const bool changed = item.ListImageIndex() != result.ListImageIndex;
        item.SetListImageIndex(result.ListImageIndex);
        // Without an icon the item stays marked, so the next request tries again.
        item.RebuildWanted = result.ListImageIndex == -1;
        return changed;
    }
    case TThumbResult::Failed: {
        const bool changed = item.ImageIndex() != 0 || item.LoadFailed != result.LoadFailed;
        item.SetImageIndex(0);
        item.LoadFailed = result.LoadFailed;
        item.Built = false;
        item.RebuildWanted = false;
        return changed;
    }
    case TThumbResult::Thumbnail:
        // Entries 0 and 1 are not overwritten: an item with index -1, 0, 1 or past the end gets a
        // new entry, any other has its own replaced in place.
        if (item.ImageIndex() < 2 || item.ImageIndex() >= images_.Count())
            item.SetImageIndex(images_.Add(result.Image));
        else
            images_.Replace(item.ImageIndex(), result.Image);
        item.Built = result.Built;
        item.LoadFailed = false;
        item.RebuildWanted = false;
        return true;
    case TThumbResult::Unchanged:
    case TThumbResult::Nothing:
        item.RebuildWanted = false;
        return false;
    }
    return false;
}

void TRKPhotoList::ThumbnailsBuilt(std::vector<TThumbResult>& results, bool invalidateView)
{
    // The placeholders come first when the image list is empty; their
    // events may change the list, so items are looked up afterwards.
    for (const TThumbResult& result : results) {
        if (result.What == TThumbResult::Thumbnail) {
            EnsurePlaceholders();
            break;
        }
    }
    // Holds serials and not pointers, since telling the view about one item may lead to another
    // being deleted.
    std::vector<uint64_t> changed;
    for (const TThumbResult& result : results) {
        TRKPhotoItem* item = FindSerial(result.Serial);
        if (item && Store(*item, result))
            changed.push_back(result.Serial);
    }
    if (changed.empty() || !view_)
        return;
    if (invalidateView) {
        view_->PhotoViewInvalidate();
        return;
    }
    for (uint64_t serial : changed) {
        if (TRKPhotoItem* item = FindSerial(serial))
            view_->PhotoItemChanged(item);
    }
}

void TRKPhotoList::BeforeBuildThumb(uint64_t serial, QPainter* canvas, QRect& rect, bool& defaultDraw)
{
    // When the item was deleted meanwhile, no event is raised, and the rectangle and defaultDraw
    // stay as the builder set them.
    if (TRKPhotoItem* item = FindSerial(serial); item && view_)
        view_->BeforeBuildThumb(item, canvas, rect, defaultDraw);
}

void TRKPhotoList::AfterBuildThumb(uint64_t serial, QPainter* canvas, const QRect& rect)
{
    if (TRKPhotoItem* item = FindSerial(serial); item && view_)
        view_->AfterBuildThumb(item, canvas, rect);
}

void TRKPhotoList::LoaderEnded(TThumbThread* loader)
{
    // Only the present loader is dropped: word from an earlier one must not free its successor.
    // The pointer is compared and not followed.
    if (loader_.get() == loader)
        loader_.reset();
}
