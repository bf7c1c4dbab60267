// The stored item stream of a list view's items ("ItemData"), little-endian.
//
// Version 2 (written): a version byte, a 4-byte size (skipped when read), a
// 4-byte count, then one record per item: image, state and overlay index,
// sub-item count S, group, tag (4 bytes each), the check-box visibility and
// the check state (1 byte each), the data (8 bytes), the caption as a 1-byte
// length and UTF-16 characters, S sub-items the same way; after the records
// each item's sub-item image indices, 4 bytes each.
// Version 1 (read only) has 4-byte data and 2-byte sub-item image indices.
// Texts keep at most 255 UTF-16 units (a pair that the cut would split goes
// whole).
#include "ListItems.h"
#include "RKListView.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr uint8_t kCurrentVersion = 2;

// Collects the stream in bytes, converting each number to little-endian whatever the machine's own
// byte order is.
class Writer {
public:
    void U8(uint8_t v) { bytes.append(char(v)); }
    void I16(int16_t v) { Raw(qToLittleEndian(v)); }
    void I32(int32_t v) { Raw(qToLittleEndian(v)); }
    void I64(int64_t v) { Raw(qToLittleEndian(v)); }
    void Text(const QString& text)
    {
        // The length must fit one byte. If the 255th unit is the first half of a surrogate pair,
        // only 254 are written, so the stream never ends a text on half a character.
        int n = std::min<int>(int(text.size()), 255);
        if (n < text.size() && n > 0 && text[n - 1].isHighSurrogate())
            --n;
        U8(uint8_t(n));
        for (int i = 0; i < n; ++i)
            Raw(qToLittleEndian(text[i].unicode()));
    }
    QByteArray bytes;

private:
    template <typename T>
    void Raw(T v)
    {
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

// Reads values one after another from an array it only refers to, so the array must outlive the
// reader. A read past the end clears ok and gives zero or an empty text. Nothing sets ok back, so
// a caller can read several values and test once.
class Reader {
public:
    explicit Reader(const QByteArray& b) : bytes(b) {}
    bool ok = true;
    template <typename T>
    T Get()
    {
        if (pos + int(sizeof(T)) > bytes.size()) {
            ok = false;
            return T{};
        }
        T v;
        // Copied byte by byte because a value may start at any offset, where a direct access
        // through a pointer to T could be misaligned.
        std::memcpy(&v, bytes.constData() + pos, sizeof v);
        pos += int(sizeof v);
        return qFromLittleEndian(v);
    }
    QString Text()
    {
        const int n = Get<uint8_t>();
        QString s;
        s.reserve(n);
        for (int i = 0; i < n && ok; ++i)
            s.append(QChar(Get<uint16_t>()));
        return s;
    }
    // A length byte followed by one Latin-1 byte per character. Unlike Text, it checks the whole
    // length first and returns nothing from a text that is cut short.
    QString Text8()
    {
        const int n = Get<uint8_t>();
        if (pos + n > bytes.size()) {
            ok = false;
            return {};
        }
        const QString s = QString::fromLatin1(bytes.constData() + pos, n);
        pos += n;
        return s;
    }
    int Remaining() const { return int(bytes.size()) - pos; }
    const QByteArray& bytes;
    int pos = 0;
};

// The bytes a text takes: one for the length and two per unit, so "abc" takes 7.
int TextSize(const QString& text)
{
    return 1 + 2 * std::min<int>(int(text.size()), 255);
}

} // namespace

QByteArray TRKListItems::WriteItemData() const
{
    Writer w;
    int size = 0;
    for (const TRKListItem* item : items_) {
        // The fixed fields take 6 * 4 + 2 + 8 = 34 bytes and the caption's length byte makes 35,
        // hence the - 1. A caption "abc" with one sub-item "x" gives 35 + 6 for the item and 3 + 4
        // for the sub-item and its image, 48 in all.
        size += 35 + TextSize(item->Caption()) - 1;
        for (const QString& s : item->SubItems().Texts())
            size += TextSize(s) + 4;
    }
    w.U8(kCurrentVersion);
    w.I32(size);
    w.I32(int32_t(items_.size()));
    for (const TRKListItem* item : items_) {
        w.I32(item->ImageIndex());
        w.I32(item->StateIndex());
        w.I32(item->OverlayIndex());
        w.I32(item->SubItems().Count());
        w.I32(item->GroupID());
        w.I32(item->Tag());
        w.U8(item->ShowCheckBox() ? 1 : 0);
        w.U8(item->Checked() ? 1 : 0);
        w.I64(int64_t(item->Data()));
        w.Text(item->Caption());
        for (const QString& s : item->SubItems().Texts())
            w.Text(s);
    }
    // The images carry no item number and are matched by position alone, so this pass must visit
    // items and sub-items in the same order as the one above.
    for (const TRKListItem* item : items_)
        for (int i = 0; i < item->SubItems().Count(); ++i)
            w.I32(item->SubItems().Image(i));
    return w.bytes;
}

namespace {

struct Record {
    int image, state, overlay, subCount, group, tag;
    bool showCheck, checked;
    int64_t data;
};

// Reads the fixed fields in stream order. It does not test for the end of the data: missing fields
// read as zero and the caller checks ok afterwards. A 4-byte data value is widened with its sign,
// so -1 stays -1.
Record ReadRecordHead(Reader& r, bool wideData)
{
    Record rec{};
    rec.image = r.Get<int32_t>();
    rec.state = r.Get<int32_t>();
    rec.overlay = r.Get<int32_t>();
    rec.subCount = r.Get<int32_t>();
    rec.group = r.Get<int32_t>();
    rec.tag = r.Get<int32_t>();
    rec.showCheck = r.Get<uint8_t>() != 0;
    rec.checked = r.Get<uint8_t>() != 0;
    rec.data = wideData ? r.Get<int64_t>() : int64_t(r.Get<int32_t>());
    return rec;
}

// Expects a newly added item, because the sub-items are appended to those it already has.
void ApplyRecord(TRKListItem* item, const Record& rec, const QString& caption, const QStringList& subItems)
{
    item->SetImageIndex(rec.image);
    item->SetOverlayIndex(rec.overlay);
    item->SetStateIndex(rec.state);
    item->SetGroupID(rec.group);
    item->SetTag(rec.tag);
    item->SetShowCheckBox(rec.showCheck);
    item->SetChecked(rec.checked);
    item->SetData(intptr_t(rec.data));
    item->SetCaption(caption);
    for (const QString& s : subItems)
        item->SubItems().Add(s);
}

} // namespace

// Replaces the items with those of the stream. The list is emptied even if the header is then
// rejected, and items read before a failure stay in the list, so false can mean a partly filled
// list.
bool TRKListItems::ReadItemData(const QByteArray& bytes)
{
    Clear();
    Reader r(bytes);
    const uint8_t version = r.Get<uint8_t>();
    if (!r.ok || (version != 1 && version != 2))
        return false;
    const bool v2 = version == 2;
    r.Get<int32_t>();
    const int count = r.Get<int32_t>();
    if (!r.ok || count < 0)
        return false;
    BeginUpdate();
    std::vector<TRKListItem*> added;
    for (int i = 0; i < count && r.ok; ++i) {
        const Record rec = ReadRecordHead(r, v2);
        const QString caption = r.Text();
        QStringList subs;
        for (int s = 0; s < rec.subCount && r.ok; ++s)
            subs.append(r.Text());
        // Tested before Add, so a record that is cut short leaves no half-filled item behind.
        if (!r.ok || rec.subCount < 0)
            break;
        TRKListItem* item = Add();
        ApplyRecord(item, rec, caption, subs);
        added.push_back(item);
    }
    // The images come after all records, so the items are visited a second time, in the order they
    // were read.
    for (TRKListItem* item : added)
        for (int s = 0; s < item->SubItems().Count() && r.ok; ++s) {
            const int image = v2 ? r.Get<int32_t>() : r.Get<int16_t>();
            if (r.ok)
                item->SubItems().SetImage(s, image);
        }
    EndUpdate();
    return r.ok && int(added.size()) == count;
}

// Reads the layout that starts with a total size in place of a version byte and has one-byte
// characters and 4-byte data. As in ReadItemData, the list is cleared first and a failed read can
// leave some items.
bool TRKListItems::ReadOldData(const QByteArray& bytes)
{
    Clear();
    Reader r(bytes);
    const int total = r.Get<int32_t>();
    const int count = r.Get<int32_t>();
    if (!r.ok || total > bytes.size() || count < 0)
        return false;
    BeginUpdate();
    std::vector<TRKListItem*> added;
    for (int i = 0; i < count && r.ok; ++i) {
        const Record rec = ReadRecordHead(r, false);
        const QString caption = r.Text8();
        QStringList subs;
        for (int s = 0; s < rec.subCount && r.ok; ++s)
            subs.append(r.Text8());
        if (!r.ok || rec.subCount < 0)
            break;
        TRKListItem* item = Add();
        ApplyRecord(item, rec, caption, subs);
        added.push_back(item);
    }
    // The images are optional here: if none are left, sub-items keep the -1 they got when added.
    // Two bytes must remain before each read, so a short tail does not make the result false.
    if (r.ok && r.Remaining() > 0)
        for (TRKListItem* item : added)
            for (int s = 0; s < item->SubItems().Count() && r.Remaining() >= 2; ++s)
                item->SubItems().SetImage(s, r.Get<int16_t>());
    EndUpdate();
    return r.ok && int(added.size()) == count;
}
