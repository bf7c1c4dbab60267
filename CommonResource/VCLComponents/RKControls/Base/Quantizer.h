// Palette reduction of any picture to 8-bit indices: an octree of the
// picture's colours is built, reduced until its leaves fit the palette, the
// leaves' average colours become the palette, and every pixel is mapped
// through Stucki error diffusion in serpentine order.
#pragma once
#include "RKSysUtils.h"

#include <QImage>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TQuantizer : public TObject {
public:
    explicit TQuantizer(bool singlePass) : singlePass_(singlePass) {}

    // A new 8-bit indexed picture of the image's size. A picture that cannot
    // be read or made raises EGPException.
    QImage ReduceImage(const QImage& image);

    // The palette index of a colour and, unless it is transparent, the
    // palette colour chosen for it.
    virtual int PaletteIndexOf(QRgb color, QRgb* paletteColor) = 0;

protected:
    virtual void CollectPixel(QRgb) {}
    virtual void CollectColors(const QImage& argb);
    virtual void MapPixels(const QImage& argb, QImage& result);
    virtual void FillPalette(QVector<QRgb>& palette) = 0;

private:
    bool singlePass_;
};

class TOctreeNode;

class TOctree : public TObject {
public:
    explicit TOctree(int maxColorBits);
    ~TOctree() override;

    void Insert(QRgb pixel);
    // Merges the most recently made reducible node of the deepest level.
    void MergeDeepest();
    int LeafCount() const { return leafCount_; }
    int MaxColorBits() const { return maxColorBits_; }
    TOctreeNode* Root() const { return root_.get(); }

    // For the nodes: a node made at a level.
    void NodeMade(TOctreeNode* node, int level, bool leaf);

private:
    int leafCount_ = 0;
    int maxColorBits_;
    QRgb previousColor_ = 0;
    std::array<TOctreeNode*, 8> reducible_{};
    TOctreeNode* previousLeaf_ = nullptr;
    std::unique_ptr<TOctreeNode> root_;
};

class TOctreeNode {
public:
    TOctreeNode(int level, TOctree& tree);

    std::array<std::unique_ptr<TOctreeNode>, 8> Children;
    uint32_t Red = 0;
    uint32_t Green = 0;
    uint32_t Blue = 0;
    bool Leaf = false;
    TOctreeNode* NextReducible = nullptr;
    int PaletteIndex = 0;
    uint32_t PixelCount = 0;

    // The child index of a colour at a level: bit 7 - level of red, green
    // and blue.
    static int ChildIndex(QRgb color, int level);
    void Add(QRgb color);
};

class TOctreeQuantizer : public TQuantizer {
public:
    // Raises Exception "The number of colors should be less than 256" or
    // "This should be between 1 and 8"; fewer than 2 colours are refused
    // with "The number of colors should be at least 2".
    TOctreeQuantizer(int maxColors, int maxColorBits);

    int PaletteIndexOf(QRgb color, QRgb* paletteColor) override;
    const TOctree& Octree() const { return *octree_; }

protected:
    void CollectPixel(QRgb pixel) override;
    void FillPalette(QVector<QRgb>& palette) override;

private:
    std::unique_ptr<TOctree> octree_;
    int maxColors_;
};

class TColorLookup : public TObject {
public:
    // The palette index for a colour, and the palette colour.
    virtual int Nearest(int red, int green, int blue, QRgb* paletteColor) = 0;
};

class TOctreeColorLookup : public TColorLookup {
public:
    explicit TOctreeColorLookup(TQuantizer& quantizer) : quantizer_(quantizer) {}
    // The colour made opaque, looked up through the quantizer.
    int Nearest(int red, int green, int blue, QRgb* paletteColor) override;

private:
    TQuantizer& quantizer_;
};

class TDitherEngine : public TObject {
public:
    TDitherEngine(int width, TColorLookup& lookup) : width_(width), lookup_(lookup) {}
    // Maps the pixel at the current column; answers its palette index.
    virtual int MapPixel(QRgb pixel) = 0;
    virtual void EndRow();
    int Direction() const { return direction_; }
    int Column() const { return column_; }

protected:
    int direction_ = 1;
    int column_ = 0;
    int width_;
    TColorLookup& lookup_;
};

// Error diffusion over three rows and two pixels either side.
class T5by3Ditherer : public TDitherEngine {
public:
    T5by3Ditherer(int width, TColorLookup& lookup, int divisor);
    int MapPixel(QRgb pixel) override;
    void EndRow() override;

protected:
    // rows[0] is the current row, [1] the next, [2] the one after; pos the
    // current entry; d the scan direction.
    virtual void SpreadError(std::array<std::vector<int32_t>*, 3> rows, int pos, int d, int32_t error) = 0;

private:
    int divisor_;
    // [image row][channel], each width + 4 entries.
    std::vector<int32_t> errors_[3][3];
    int rowOf_[3] = {0, 1, 2};
    int position_ = 2;
};

class TStuckiDitherer : public T5by3Ditherer {
public:
    TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

protected:
    void SpreadError(std::array<std::vector<int32_t>*, 3> rows, int pos, int d, int32_t error) override;
};
