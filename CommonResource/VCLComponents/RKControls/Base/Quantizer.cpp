/*
 * Reduces a picture to palette indices in two passes. The first puts the pixels into an octree
 * whose leaves hold colour sums and counts; FillPalette then merges nodes until the leaves fit and
 * numbers them. The second runs the ditherer, which asks back through a TColorLookup for an index
 * and its palette colour and hands the remaining error to neighbouring pixels. PaletteIndexOf
 * answers from the numbers FillPalette left in the tree, so mapping cannot come earlier.
 */
#include "Quantizer.h"

#include "GPStatus.h"

#include <algorithm>

// ---- TQuantizer ----

QImage TQuantizer::ReduceImage(const QImage& image)
{
    if (image.isNull())
        throw EGPException(InvalidParameter);
    const int w = image.width();
    const int h = image.height();
    const QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    QImage result(w, h, QImage::Format_Indexed8);
    if (copy.isNull() || result.isNull())
        throw EGPException(OutOfMemory);
    if (!singlePass_)
        CollectColors(copy);
    QVector<QRgb> palette(256, qRgba(0, 0, 0, 255));
    FillPalette(palette);
    result.setColorTable(palette);
    MapPixels(copy, result);
    return result;
}

void TQuantizer::CollectColors(const QImage& argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            CollectPixel(row[x]);
    }
}

void TQuantizer::MapPixels(const QImage& argb, QImage& result)
{
    const int w = argb.width();
    TOctreeColorLookup lookup(*this);
    TStuckiDitherer ditherer(w, lookup);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* target = result.scanLine(y);
        while (ditherer.Column() >= 0 && ditherer.Column() < w) {
            // Taken before MapPixel, which moves Column() on: rightwards in even rows, leftwards
            // in odd ones, until it leaves 0..w-1.
            const int column = ditherer.Column();
            target[column] = uchar(ditherer.MapPixel(source[column]));
        }
        ditherer.EndRow();
    }
}

// ---- TOctree ----

TOctreeNode::TOctreeNode(int level, TOctree& tree)
{
    Leaf = level == tree.MaxColorBits();
    tree.NodeMade(this, level, Leaf);
}

// With red 200, green 100 and blue 50, level 0 tests 0x80, which only red has, and gives 4; level
// 1 tests 0x40, which red and green have, and gives 4 + 2 = 6.
int TOctreeNode::ChildIndex(QRgb color, int level)
{
    const int mask = 0x80 >> level;
    return ((qRed(color) & mask) ? 4 : 0) | ((qGreen(color) & mask) ? 2 : 0) | ((qBlue(color) & mask) ? 1 : 0);
}

void TOctreeNode::Add(QRgb color)
{
    ++PixelCount;
    Red += uint32_t(qRed(color));
    Green += uint32_t(qGreen(color));
    Blue += uint32_t(qBlue(color));
}

TOctree::TOctree(int maxColorBits) : maxColorBits_(maxColorBits)
{
    // Made in the body because the node's constructor calls back into this tree and needs
    // maxColorBits_ set.
    root_ = std::make_unique<TOctreeNode>(0, *this);
}

TOctree::~TOctree() = default;

void TOctree::NodeMade(TOctreeNode* node, int level, bool leaf)
{
    if (leaf) {
        ++leafCount_;
    } else {
        node->NextReducible = reducible_[size_t(level)];
        reducible_[size_t(level)] = node;
    }
}

void TOctree::Insert(QRgb pixel)
{
    // Runs of one colour skip the descent. The pointer is tested too, as previousColor_ starts at
    // 0, which a real pixel may equal.
    if (pixel == previousColor_ && previousLeaf_) {
        previousLeaf_->Add(pixel);
        return;
    }
    previousColor_ = pixel;
    TOctreeNode* node = root_.get();
    int level = 0;
    while (!node->Leaf) {
        auto& child = node->Children[size_t(TOctreeNode::ChildIndex(pixel, level))];
        if (!child)
            child = std::make_unique<TOctreeNode>(level + 1, *this);
        node = child.get();
        ++level;
    }
    node->Add(pixel);
    previousLeaf_ = node;
}

// Folds the children of one node into it. No deeper level has inner nodes left, so these children
// are leaves and their sums can simply be added.
void TOctree::MergeDeepest()
{
    int level = maxColorBits_ - 1;
    while (level > 0 && !reducible_[size_t(level)])
        --level;
    TOctreeNode* node = reducible_[size_t(level)];
    if (!node)
        return;
    reducible_[size_t(level)] = node->NextReducible;
    int children = 0;
    for (auto& child : node->Children) {
        if (!child)
            continue;
        node->Red += child->Red;
        node->Green += child->Green;
        node->Blue += child->Blue;
        node->PixelCount += child->PixelCount;
        ++children;
        child.reset();
    }
    node->Leaf = true;
    // Three children become one leaf, a drop of 2. A single child leaves the count unchanged, but
    // the node has left the chain, so repeated calls still make progress.
    leafCount_ -= children - 1;
    // The remembered leaf may be one of the children just freed.
    previousLeaf_ = nullptr;
}

// ---- TOctreeQuantizer ----

TOctreeQuantizer::TOctreeQuantizer(int maxColors, int maxColorBits) : TQuantizer(false), maxColors_(maxColors)
{
    if (maxColors > 255)
        throw Exception("The number of colors should be less than 256");
    if (maxColorBits < 1 || maxColorBits > 8)
        throw Exception("This should be between 1 and 8");
    // With 1 colour FillPalette would aim for no leaves and never finish, since a tree merged down
    // to its root still counts one.
    if (maxColors < 2)
        throw Exception("The number of colors should be at least 2");
    octree_ = std::make_unique<TOctree>(maxColorBits);
}

void TOctreeQuantizer::CollectPixel(QRgb pixel) { octree_->Insert(pixel); }

namespace {

// Numbers the leaves depth first and stores each average under its number. The division truncates:
// a red sum of 25 over 2 pixels gives 12.
void AssignPalette(TOctreeNode* node, QVector<QRgb>& palette, int& next)
{
    if (node->Leaf) {
        node->PaletteIndex = next;
        const uint32_t n = node->PixelCount;
        palette[next++] = n ? qRgba(int(node->Red / n), int(node->Green / n), int(node->Blue / n), 255)
                            : qRgba(0, 0, 0, 255);
        return;
    }
    for (auto& child : node->Children) {
        if (child)
            AssignPalette(child.get(), palette, next);
    }
}

} // namespace

void TOctreeQuantizer::FillPalette(QVector<QRgb>& palette)
{
    // With 16 colours at most 15 leaves remain, at indices 0 to 14. Entry 15 keeps its initial
    // black, and entry 16, the answer for a fully transparent colour, is set below.
    const int n = maxColors_ - 1;
    while (octree_->LeafCount() > n)
        octree_->MergeDeepest();
    int next = 0;
    AssignPalette(octree_->Root(), palette, next);
    palette[n + 1] = 0xFF000000u;
}

int TOctreeQuantizer::PaletteIndexOf(QRgb color, QRgb* paletteColor)
{
    if (qAlpha(color) == 0)
        return maxColors_;
    TOctreeNode* node = octree_->Root();
    int level = 0;
    while (!node->Leaf) {
        TOctreeNode* child = node->Children[size_t(TOctreeNode::ChildIndex(color, level))].get();
        // Dithering shifts colours, so one may lead to a branch no collected pixel took. The
        // existing child with the highest index then stands in, whether or not it is the closest.
        for (int i = 7; !child && i >= 0; --i)
            child = node->Children[size_t(i)].get();
        if (!child)
            break; // an empty tree: nothing was collected
        node = child;
        ++level;
    }
    if (paletteColor) {
        const uint32_t n = node->PixelCount;
        *paletteColor = n ? qRgba(int(node->Red / n), int(node->Green / n), int(node->Blue / n), 255)
                          : qRgba(0, 0, 0, 255);
    }
    return node->PaletteIndex;
}

// ---- lookup and dithering ----

int TOctreeColorLookup::Nearest(int red, int green, int blue, QRgb* paletteColor)
{
    return quantizer_.PaletteIndexOf(qRgba(red, green, blue, 255), paletteColor);
}

void TDitherEngine::EndRow()
{
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
}

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup, int divisor)
    : TDitherEngine(width, lookup), divisor_(divisor)
{
    // Two spare entries on each side take errors written past the picture's edges, so SpreadError
    // needs no range check. Column x is kept at entry x + 2.
    for (auto& row : errors_)
        for (auto& channel : row)
            channel.assign(size_t(width) + 4, 0);
}

int T5by3Ditherer::MapPixel(QRgb pixel)
{
    const int channels[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    int values[3];
    for (int c = 0; c < 3; ++c) {
        // Stored errors still carry their weights and are divided only here. With divisor 42, an
        // error of 10 spread with weight 8 is stored as 80 and adds (80 + 21) / 42 = 2.
        const int32_t e = errors_[rowOf_[0]][c][size_t(position_)];
        values[c] = std::clamp(channels[c] + (e + divisor_ / 2) / divisor_, 0, 255);
    }
    QRgb chosen = 0;
    const int index = lookup_.Nearest(values[0], values[1], values[2], &chosen);
    const int chosenChannels[3] = {qRed(chosen), qGreen(chosen), qBlue(chosen)};
    for (int c = 0; c < 3; ++c) {
        const int32_t error = values[c] - chosenChannels[c];
        if (error != 0)
            SpreadError({&errors_[rowOf_[0]][c], &errors_[rowOf_[1]][c], &errors_[rowOf_[2]][c]}, position_,
                        direction_, error);
    }
    position_ += direction_;
    column_ += direction_;
    return index;
}

void T5by3Ditherer::EndRow()
{
    // The finished row is emptied because its buffers come back as the row two ahead; the other
    // two move up with the errors they have gathered.
    for (auto& channel : errors_[rowOf_[0]])
        std::fill(channel.begin(), channel.end(), 0);
    const int current = rowOf_[0];
    rowOf_[0] = rowOf_[1];
    rowOf_[1] = rowOf_[2];
    rowOf_[2] = current;
    TDitherEngine::EndRow();
    position_ = direction_ > 0 ? 2 : width_ + 1;
}

// The weights add up to 42, the divisor passed to the constructor, so the whole error is handed
// on. Multiplying offsets by d mirrors the pattern on leftward rows, so the current row passes
// errors only to pixels still to be mapped.
void TStuckiDitherer::SpreadError(std::array<std::vector<int32_t>*, 3> rows, int pos, int d, int32_t e)
{
    auto at = [pos](std::vector<int32_t>* row, int offset) -> int32_t& { return (*row)[size_t(pos + offset)]; };
    at(rows[0], d) += 8 * e;
    at(rows[0], 2 * d) += 4 * e;
    at(rows[1], 0) += 8 * e;
    at(rows[1], -d) += 4 * e;
    at(rows[1], d) += 4 * e;
    at(rows[1], -2 * d) += 2 * e;
    at(rows[1], 2 * d) += 2 * e;
    at(rows[2], 0) += 4 * e;
    at(rows[2], -d) += 2 * e;
    at(rows[2], d) += 2 * e;
    at(rows[2], -2 * d) += 1 * e;
    at(rows[2], 2 * d) += 1 * e;
}
