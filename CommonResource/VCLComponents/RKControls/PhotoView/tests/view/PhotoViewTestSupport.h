// Shared pieces of the photo view tests: generated picture files, a shown
// form holding a photo view, synthetic drags over the view, and the
// comparison with the committed reference pictures.
#pragma once
#include "Forms.h"
#include "PhotoView.h"
#include "TestSupport.h"

#include <QImage>
#include <QMimeData>

#include <memory>
#include <string>

namespace pvtest {

// Points the global skin engine at the Default skin of the program folder.
void UseDefaultSkin();

// Pictures written once per test program: each a coloured field with a
// darker disc, sizes varying; a short MPEG clip; a name that is missing.
class Files {
public:
    static Files& Get();
    static constexpr int kPictures = 200;
    static QColor ColourOf(int i);
    std::u16string Picture(int i) const;
    std::u16string Video() const;
    std::u16string Missing() const;
    const std::filesystem::path& Dir() const { return dir_.path(); }

private:
    Files();
    testsupport::TempDir dir_;
};

// A form with a photo view filling it, in the dark theme with the DejaVu
// font, shown and active.
struct ViewForm {
    ViewForm();
    void Show(int width, int height);
    std::unique_ptr<vcl::TForm> form;
    TRKCustomPhotoView* view = nullptr; // a TRKPhotoView
    vcl::TImageList states;             // state pictures the look shows
};

// The scene of the screenshots: twelve items in the thumbnail style at
// ts80x60 (ten pictures, a missing file, a clip), the third one selected,
// the first and the fourth with a state picture in their corner;
// shown at 470 x 360 with every thumbnail built.
void ShowLook(ViewForm& f);

// Whether every row the view shows at the moment has its thumbnail.
bool VisibleRowsBuilt(TRKCustomPhotoView& view);

// A client point of the view on the viewport the drag events go to.
QPoint ToViewport(TRKCustomPhotoView& view, QPoint client);
// The centre of a row's box, moved by dx across (client coordinates).
QPoint RowPoint(TRKCustomPhotoView& view, int index, int dx = 0);

// Sends a drag entering and moving to the point, then (drop) a drop there
// or, refused, a leave; answers whether the view accepted the move.
bool DragAndDrop(TRKCustomPhotoView& view, const QMimeData& data, QPoint client, bool drop = true);

// Compares with tests/data/<name>.png; with REEL_WRITE_PHOTOVIEW_REFERENCES
// set the picture is written instead.
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

} // namespace pvtest
