// The clip edit dialog's Watermark and Subtitle pages.
#include "VideoEditForm.h"

#include "MediaTask.h"
#include "MessageBoxes.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKLabel.h"
#include "RKPageControl.h"
#include "RKSpinEdit.h"
#include "TextLib.h"
#include "WatermarkBounds.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QFontDialog>

#include <cstring>

namespace {

// A spin's text as the page reads it: empty becomes "0", a number above
// the bar's maximum becomes the maximum; answers the value.
int BoundSpinText(TRKSpinEdit* spin, int max)
{
    // Clearing the field counts as typing 0, and the 0 is written into the field as well.
    if (spin->Text().trimmed().isEmpty())
        spin->SetText(QStringLiteral("0"));
    bool ok = false;
    const int v = spin->Text().toInt(&ok);
    // With max 100, a typed "250" is rewritten to "100" and the answer is 100. Text that is no
    // number, or a negative number, answers 0 but stays in the field as typed.
    if (ok && v > max)
        spin->SetText(QString::number(max));
    return std::clamp(ok ? v : 0, 0, max);
}

} // namespace

// The font passed in gives the dialog its starting choice and stays untouched until the font
// dialog has been accepted.
bool ChooseFontByDialog(QWidget* parent, TMediaFont& font)
{
    QFont initial(QString::fromStdU16String(font.Name), font.Size);
    initial.setBold(font.Style.Contains(TFontStyle::Bold));
    initial.setItalic(font.Style.Contains(TFontStyle::Italic));
    initial.setUnderline(font.Style.Contains(TFontStyle::Underline));
    initial.setStrikeOut(font.Style.Contains(TFontStyle::StrikeOut));
    bool ok = false;
    // Scalable fonts only: the faces for vertical writing are left out.
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent, QString(), QFontDialog::ScalableFonts);
    // On Windows a family name starting with "@" is the face for vertical writing. The scalable
    // filter alone does not keep such names out, so picking one counts as cancelling.
    if (!ok || chosen.family().startsWith(u'@'))
        return false;
    font.Name = chosen.family().toStdU16String();
    // Qt answers -1 as the point size of a font sized in pixels; the former size is kept then.
    font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font.Size;
    // The set is built up from empty, so a style switched off in the dialog is really dropped
    // instead of being left over from the old font.
    TFontStyles styles;
    if (chosen.bold())
        styles.Include(TFontStyle::Bold);
    if (chosen.italic())
        styles.Include(TFontStyle::Italic);
    if (chosen.underline())
        styles.Include(TFontStyle::Underline);
    if (chosen.strikeOut())
        styles.Include(TFontStyle::StrikeOut);
    font.Style = styles;
    // The font dialog has no colour of its own: the text's colour is asked
    // next, starting at the current one (cancelled, it stays).
    const QColor colour = QColorDialog::getColor(
        QColor(GetRValue(font.Color), GetGValue(font.Color), GetBValue(font.Color)), parent,
        clipedittexts::LangText(u"INF_TextColour", QStringLiteral("Text colour")));
    if (colour.isValid())
        font.Color = RGB(colour.red(), colour.green(), colour.blue());
    // Cancelling the colour does not undo the font: name, size and style have already been taken
    // by now.
    return true;
}

bool ChoosePictureByDialog(QWidget* parent, std::u16string& fileName)
{
    const QString start = QFileInfo(QString::fromStdU16String(fileName)).absolutePath();
    const QString chosen = OpenFileDialog(
        parent, QString(),
        clipedittexts::LangText(u"BF_PictureFilter", QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff")),
        start);
    // A typed name of a file that does not exist is treated like a cancelled dialog, and fileName
    // keeps its old value.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return false;
    fileName = chosen.toStdU16String();
    return true;
}

void TVideoEditForm::LoadPageTexts()
{
    using clipedittexts::LangText;
    // The first name is the control's name in the form file, the second the key of its text. They
    // need not match: chbWMKeepRatio shares the key of the crop page's ratio box.
    const std::pair<const char*, const char16_t*> captions[] = {
        {"chbWatermark", u"INF_chbWatermark_Caption"},
        {"rbImageWM", u"INF_rbImageWM_Caption"},
        {"rbTextWM", u"INF_rbTextWM_Caption"},
        {"lblMarkTrans", u"INF_lblMarkTrans_Caption"},
        {"lblMarkTop", u"INF_lblMarkTop_Caption"},
        {"lblMarkLeft", u"INF_lblMarkLeft_Caption"},
        {"lblMarkImageSize", u"INF_lblMarkImageSize_Caption"},
        {"chbWMKeepRatio", u"INF_chbKeepRatio_Caption"},
        {"chbSubTitle", u"INF_ChbSubTitle_Caption"},
        {"chbSubTitleUserStyle", u"INF_ChbUserStyle_Caption"},
        {"lblSubTitleX", u"INF_lblSubTitleX_Caption"},
        {"lblSubTitleY", u"INF_lblSubTitleY_Caption"},
        {"lblSubTitleTrans", u"INF_lblSubTitleTrans_Caption"},
        {"lblSubTitleFont", u"INF_lblSubTitleFont_Caption"},
        {"btnSubTitleFont", u"INF_btnSubTitleFont_Caption"},
    };
    for (auto [name, key] : captions) {
        // Find throws when the form has no control of that name, so renaming a control in the form
        // means changing this table too.
        auto* control = Find<vcl::TControl>(name);
        control->SetCaption(LangText(key, control->Caption()));
    }
}

// ---- watermark ----------------------------------------------------------------

void TVideoEditForm::BindWatermarkEvents()
{
    chbWatermark->OnClick = [this](QObject*) { WatermarkClick(); };
    rbImageWM->OnClick = [this](QObject*) { WatermarkTypeClick(); };
    rbTextWM->OnClick = [this](QObject*) { WatermarkTypeClick(); };

    edtMarkImage->OnButtonClick = [this](QObject*) { ChooseMarkImage(); };
    // While showingMark_ is set the page itself fills the field, and the change is ignored. For
    // the user's own changes markUserChange_ makes GetWatermarkPicture take over the new picture's
    // size instead of keeping the old mark's.
    edtMarkImage->OnChange = [this](QObject*) {
        if (showingMark_)
            return;
        markPictureChanged_ = true;
        markUserChange_ = true;
        RefreshWatermark(true);
        markUserChange_ = false;
    };
    // GetWatermarkPicture clears markPictureChanged_ once it has tried the file name. The flag is
    // still set here if it gave up earlier, for instance with the watermark off, and then leaving
    // the field or pressing Enter tries again.
    auto imageDone = [this] {
        if (!markPictureChanged_)
            return;
        markUserChange_ = true;
        RefreshWatermark(true);
        markUserChange_ = false;
    };
    edtMarkImage->OnExit = [imageDone](QObject*) { imageDone(); };
    edtMarkImage->OnKeyDown = [imageDone](QObject*, WORD& key, vcl::TShiftState) {
        if (key == VK_RETURN)
            imageDone();
    };

    edtMarkText->OnButtonClick = [this](QObject*) { ChooseMarkFont(); };
    edtMarkText->OnChange = [this](QObject*) { MarkTextChange(); };

    // A position spin just moves its bar; the mark itself is moved by the bar's OnChanging
    // handler, so typing and dragging end in the same SetWatermarkPos call.
    sedMarkLeft->OnChange = [this](QObject*) { MarkPositionSpinChange(sedMarkLeft, tbMarkLeft); };
    sedMarkTop->OnChange = [this](QObject*) { MarkPositionSpinChange(sedMarkTop, tbMarkTop); };
    // One handler serves both bars, since it reads the two positions together. The showingMark_
    // test keeps ShowWatermarkSlot's own writes to the bars from coming back as user input.
    auto position = [this](QObject*) {
        if (!showingMark_)
            SetWatermarkPos(tbMarkLeft->Position(), tbMarkTop->Position());
    };
    tbMarkLeft->OnChanging = position;
    tbMarkTop->OnChanging = position;
    sedMarkTrans->OnChange = [this](QObject*) {
        if (showingMark_)
            return;
        tbMarkTrans->SetPosition(BoundSpinText(sedMarkTrans, 100));
    };
    tbMarkTrans->OnChanging = [this](QObject*) {
        if (!showingMark_)
            SetWatermarkTransparency(tbMarkTrans->Position());
    };

    // Each size spin is paired with the other one so that Enter jumps between width and height.
    for (auto [spin, other] : {std::pair{sedMarkImageWidth, sedMarkImageHeight}, {sedMarkImageHeight, sedMarkImageWidth}}) {
        spin->OnChange = [this](QObject*) { MarkSizeSpinChange(); };
        // MarkSizeSpinChange ignores an empty field so that it can be cleared while typing; on
        // leaving, the field gets the smallest size, 14.
        spin->OnExit = [spin](QObject*) {
            if (spin->Text().trimmed().isEmpty())
                spin->SetText(QStringLiteral("14"));
        };
        spin->OnKeyDown = [other](QObject*, WORD& key, vcl::TShiftState) {
            if (key == VK_RETURN)
                other->SetFocus();
        };
    }
    btnResetWatermark->OnClick = [this](QObject*) { ResetWatermark(); };
}

// Picks the slot in marks_ that the whole page works on. If both buttons or neither are checked
// for a moment, the mark counts as a picture.
bool TVideoEditForm::IsTextWatermark() const
{
    return rbTextWM->Checked() && !rbImageWM->Checked();
}

POINT TVideoEditForm::WatermarkPos() const
{
    return Slot().pos;
}

SIZE TVideoEditForm::WatermarkSize() const
{
    // A text has no size until it has been rendered. A picture mark answers its stored size even
    // when its file is not loaded.
    if (IsTextWatermark() && !markPicture_)
        return SIZE{0, 0};
    return Slot().size;
}

int TVideoEditForm::WatermarkTransparency() const
{
    return Slot().transparency;
}

POINT TVideoEditForm::WatermarkPosLimits() const
{
    return POINT{sedMarkLeft->MaxValue(), sedMarkTop->MaxValue()};
}

void TVideoEditForm::SetWatermarkPosLimits(SIZE mark)
{
    const POINT max = WatermarkMaxPos(item_->GetVideoSize(), mark);
    // Changing a maximum may make a control change its value; under showingMark_ that is not taken
    // as user input. The old flag value is put back rather than false, so a caller that has set it
    // already stays guarded.
    const bool was = std::exchange(showingMark_, true);
    sedMarkLeft->SetMaxValue(max.x);
    tbMarkLeft->SetMax(max.x);
    sedMarkTop->SetMaxValue(max.y);
    tbMarkTop->SetMax(max.y);
    showingMark_ = was;
}

// The slot holds the true values and the controls merely show them. Writing them all under
// showingMark_ stops the handlers from sending half-updated values back into the slot.
void TVideoEditForm::ShowWatermarkSlot()
{
    const bool was = std::exchange(showingMark_, true);
    const MarkSlot& slot = Slot();
    sedMarkTrans->SetValue(slot.transparency);
    tbMarkTrans->SetPosition(slot.transparency);
    sedMarkLeft->SetValue(slot.pos.x);
    tbMarkLeft->SetPosition(slot.pos.x);
    sedMarkTop->SetValue(slot.pos.y);
    tbMarkTop->SetPosition(slot.pos.y);
    sedMarkImageWidth->SetValue(slot.size.cx);
    sedMarkImageHeight->SetValue(slot.size.cy);
    showingMark_ = was;
}

void TVideoEditForm::SetWatermarkPos(int x, int y)
{
    Slot().pos = ClampWatermarkPos(POINT{x, y}, Slot().size, item_->GetVideoSize());
    ShowWatermarkSlot();
    // Moving the mark does not change its pixels, so the loaded picture is kept.
    RefreshWatermark(false);
}

void TVideoEditForm::SetWatermarkSize(int w, int h)
{
    MarkSlot& slot = Slot();
    // The picture is not rescaled here: ApplyWatermark passes the size on as a rectangle beside
    // the unchanged bitmap.
    slot.size = SIZE{w, h};
    // A larger mark moves left or up so that it stays on the picture.
    SetWatermarkPosLimits(slot.size);
    slot.pos = ClampWatermarkPos(slot.pos, slot.size, item_->GetVideoSize());
    ShowWatermarkSlot();
    RefreshWatermark(false);
}

void TVideoEditForm::SetWatermarkTransparency(int t)
{
    Slot().transparency = std::clamp(t, 0, 100);
    ShowWatermarkSlot();
    RefreshWatermark(false);
}

// Loads or renders the picture on first need and keeps it in markPicture_. The form stays the
// owner, and the pointer is valid until the picture is dropped by RefreshWatermark(true). It may
// also change the current slot's size and position, so callers read the slot afterwards.
TDibImage* TVideoEditForm::GetWatermarkPicture()
{
    if (!chbWatermark->Checked())
        return nullptr;
    // A kept picture returns before the size is looked at. Whoever wants the mark to take its
    // picture's size must therefore drop the picture first, besides setting markUserChange_.
    if (markPicture_)
        return markPicture_.get();
    if (!IsTextWatermark()) {
        const std::u16string file = edtMarkImage->Text().toStdU16String();
        // The field changes with every character typed, so unfinished names and folder names
        // arrive here and must give no picture.
        if (!file.empty() && QFileInfo(QString::fromStdU16String(file)).isFile()) {
            markPicture_ = TDibImage::LoadFromFile32(file);
            if (markPicture_ && (markPicture_->GetWidth() <= 0 || markPicture_->GetHeight() <= 0))
                markPicture_.reset();
        }
    } else if (!edtMarkText->Text().isEmpty()) {
        markPicture_ = RenderText(MakeTextRenderRequest(edtMarkText->Text().toStdU16String(), markFont_));
    }
    // Cleared even when nothing could be loaded, so that leaving the field does not try the same
    // name again.
    markPictureChanged_ = false;
    if (!markPicture_)
        return nullptr;
    MarkSlot& slot = Slot();
    // The slot's size wins unless a side is 0 or the user has just changed the mark. A stored 200
    // x 80 stays for a 640 x 480 picture when the dialog loads, but choosing that picture by hand
    // makes the mark 640 x 480.
    if (!(slot.size.cx && slot.size.cy && !markUserChange_)) {
        slot.size = SIZE{markPicture_->GetWidth(), markPicture_->GetHeight()};
        SetWatermarkPosLimits(slot.size);
        slot.pos = ClampWatermarkPos(slot.pos, slot.size, item_->GetVideoSize());
    }
    ShowWatermarkSlot();
    return markPicture_.get();
}

void TVideoEditForm::RefreshWatermark(bool dropPicture)
{
    // Applying the mark moves the crop frame in the output view, which can report back through
    // OutputWindowCropAreaChange; refreshing_ breaks that circle. A call made meanwhile is dropped
    // entirely, including its wish to drop the picture.
    if (refreshing_ || !item_)
        return;
    {
        const bool was = std::exchange(refreshing_, true);
        if (dropPicture)
            markPicture_.reset();
        ApplyWatermark();
        refreshing_ = was;
    }
    // Redrawing makes sense in the states where a picture shows, and is done after the guard is
    // lifted.
    if (Playing() || Still())
        player_->Update();
}

void TVideoEditForm::ApplyWatermark()
{
    // Before the processor exists the slot and the controls still take changes; just the preview
    // is not told.
    if (!processor_)
        return;
    TDibImage* picture = GetWatermarkPicture();
    // Without a video size the mark's place cannot be expressed relative to the frame, so this
    // case is handled like having no mark.
    if (!picture || item_->VideoInfo.width == 0 || item_->VideoInfo.height == 0) {
        OutputWindow->SetCropVisible(false);
        processor_->SetWatermark(nullptr, nullptr, 100, nullptr);
        return;
    }
    // Must come after GetWatermarkPicture, which may just have given the slot its size and moved
    // its position.
    const MarkSlot& slot = Slot();
    OutputWindow->SetCropVisible(Playing() || Still());
    // The slot keeps position and size, the view wants edges: position 20, 10 with size 100 x 50
    // becomes 20, 10, 120, 60.
    OutputWindow->SetCropRect(RECT{slot.pos.x, slot.pos.y, slot.pos.x + slot.size.cx, slot.pos.y + slot.size.cy});
    OutputWindow->GetCropControl()->SetGripsVisible(true);
    const SIZE frame = item_->GetVideoSize();
    float relative[4];
    RectToRelative(slot.pos.x, slot.pos.y, slot.size.cx, slot.size.cy, frame.cx, frame.cy, relative);
    // The page counts transparency, the processor opacity: 30 on the page is passed as 70.
    processor_->SetWatermark(picture->GetBitmapInfo(), picture->GetBits(), 100 - slot.transparency, relative);
}

// Leaves just the field of the chosen kind usable. WatermarkClick enables the whole page without
// regard to the kind, so this has to run after its loop.
void TVideoEditForm::EnableWatermarkEdits()
{
    const bool on = chbWatermark->Checked();
    edtMarkImage->SetEnabled(on && !IsTextWatermark());
    edtMarkText->SetEnabled(on && IsTextWatermark());
}

void TVideoEditForm::WatermarkClick()
{
    const bool on = chbWatermark->Checked();
    for (int i = 0; i < TabWatermark->ControlCount(); ++i)
        if (TabWatermark->Controls(i) != chbWatermark)
            TabWatermark->Controls(i)->SetEnabled(on);
    RefreshWatermark(false);
    EnableWatermarkEdits();
    sedMarkImageWidth->SetMinValue(14);
    sedMarkImageHeight->SetMinValue(14);
    edtMarkText->SetMaxLength(250);
}

// The radio buttons have already changed, so Slot() now answers the other kind's values. Each kind
// keeps its own position, size and transparency while the dialog is open.
void TVideoEditForm::WatermarkTypeClick()
{
    {
        // The kept picture still belongs to the former kind; refreshing_ holds back any refresh
        // that would draw it with the new kind's values.
        const bool was = std::exchange(refreshing_, true);
        SetWatermarkPosLimits(Slot().size);
        ShowWatermarkSlot();
        refreshing_ = was;
    }
    // markUserChange_ is not set here: a kind used before gets its earlier size back, while one
    // whose slot is still 0 x 0 takes its picture's size.
    RefreshWatermark(true);
    EnableWatermarkEdits();
}

void TVideoEditForm::MarkPositionSpinChange(TRKSpinEdit* spin, TRKVideoTrackBar* bar)
{
    if (showingMark_)
        return;
    bar->SetPosition(BoundSpinText(spin, bar->Max()));
}

void TVideoEditForm::MarkSizeSpinChange()
{
    if (showingMark_ || !chbWatermark->Checked())
        return;
    auto read = [](TRKSpinEdit* spin) {
        bool ok = false;
        const int v = spin->Text().toInt(&ok);
        return ok ? v : 14;
    };
    // Typing 120 passes through "1" and "12"; both are below 14 and ignored, so the mark is not
    // resized until a usable number stands in both fields.
    for (auto* spin : {sedMarkImageWidth, sedMarkImageHeight})
        if (spin->Text().trimmed().isEmpty() || read(spin) <= 13)
            return;
    SetWatermarkSize(sedMarkImageWidth->Value(), sedMarkImageHeight->Value());
}

// The user has dragged or resized the frame in the edited picture. The frame's rectangle becomes
// the slot, and the slot goes back to the controls and the frame, so a position beyond the limits
// is corrected in the view too.
void TVideoEditForm::OutputWindowCropAreaChange()
{
    if (refreshing_)
        return;
    {
        const bool was = std::exchange(refreshing_, true);
        const RECT r = OutputWindow->GetCropRect();
        MarkSlot& slot = Slot();
        slot.size = SIZE{r.right - r.left, r.bottom - r.top};
        // The order matters: the limits depend on the new size, and the controls need the new
        // limits before they are given the new position.
        SetWatermarkPosLimits(slot.size);
        slot.pos = ClampWatermarkPos(POINT{r.left, r.top}, slot.size, item_->GetVideoSize());
        ShowWatermarkSlot();
        // Called directly, because RefreshWatermark would return at once while refreshing_ is set.
        ApplyWatermark();
        refreshing_ = was;
    }
    if (player_)
        player_->Update();
}

// Resets the current kind's slot; the other kind keeps its values.
void TVideoEditForm::ResetWatermark()
{
    SetWatermarkTransparency(0);
    SetWatermarkPos(0, 0);
    // Dropping the picture with this flag set makes the reloaded one bring back its natural size.
    markUserChange_ = true;
    RefreshWatermark(true);
    markUserChange_ = false;
}

void TVideoEditForm::ChooseMarkImage()
{
    std::u16string file = edtMarkImage->Text().toStdU16String();
    // An unset chooser counts as cancelled; calling an empty std::function would throw.
    if (!ChoosePicture || !ChoosePicture(this, file))
        return;
    sedMarkImageWidth->SetMinValue(14);
    sedMarkImageHeight->SetMinValue(14);
    // Keeps the field's OnChange from refreshing too, so the picture is loaded once, by the call
    // below.
    const bool was = std::exchange(showingMark_, true);
    edtMarkImage->SetText(QString::fromStdU16String(file));
    showingMark_ = was;
    markUserChange_ = true;
    RefreshWatermark(true);
    markUserChange_ = false;
}

void TVideoEditForm::ChooseMarkFont()
{
    if (!ChooseFont || !ChooseFont(this, markFont_))
        return;
    // Another font changes the extent of the rendered text, so the mark takes its size anew.
    markUserChange_ = true;
    RefreshWatermark(true);
    markUserChange_ = false;
}

void TVideoEditForm::MarkTextChange()
{
    if (showingMark_)
        return;
    // Every character typed, pasted or committed by an input method counts,
    // however soon after the one before it arrives.
    markUserChange_ = true;
    RefreshWatermark(edtMarkText->Text().size() <= 249);
    markUserChange_ = false;
}

void TVideoEditForm::LoadWatermarkFromItem()
{
    const bool was = std::exchange(showingMark_, true);
    // The stored text goes in under this wider limit; WatermarkClick at the end sets the limit for
    // typing, 250.
    edtMarkText->SetMaxLength(1023);
    const SIZE frame = item_->GetVideoSize();
    sedMarkImageWidth->SetMaxValue(frame.cx);
    sedMarkImageHeight->SetMaxValue(frame.cy);
    SetWatermarkPosLimits(item_->WatermarkSize);
    chbWatermark->SetChecked(item_->WatermarkEnabled);
    // The buttons must be set before Slot() is used below, as they decide which slot receives the
    // stored values. The other slot stays 0 x 0 and takes its picture's size when the user first
    // switches to it.
    rbTextWM->SetChecked(item_->WatermarkType == kWatermarkText);
    rbImageWM->SetChecked(item_->WatermarkType != kWatermarkText);
    edtMarkImage->SetText(QString::fromStdU16String(item_->WatermarkImageFile));
    edtMarkText->SetText(QString::fromStdU16String(item_->WatermarkText));
    markFont_ = item_->WatermarkFont;
    MarkSlot& slot = Slot();
    slot.transparency = std::clamp(item_->WatermarkTransparency, 0, 100);
    slot.size = item_->WatermarkSize;
    slot.pos = ClampWatermarkPos(item_->WatermarkPos, slot.size, frame);
    showingMark_ = was;
    ShowWatermarkSlot();
    // Run as if the box had been clicked: it enables the controls to match and applies the mark,
    // keeping the stored size since markUserChange_ is not set.
    WatermarkClick();
}

void TVideoEditForm::SaveWatermarkToItem()
{
    item_->SetWatermarkEnabled(chbWatermark->Checked());
    // File name and text are both stored whichever kind is chosen, but there is one set of
    // position, size and transparency, that of the chosen kind.
    item_->WatermarkType = IsTextWatermark() ? kWatermarkText : kWatermarkPicture;
    item_->WatermarkImageFile = edtMarkImage->Text().toStdU16String();
    item_->WatermarkText = edtMarkText->Text().toStdU16String();
    item_->SetWatermarkFont(&markFont_);
    // Before the slot is read, because loading the picture here can still change its size and
    // position. With the watermark off the item gets a null picture.
    item_->SetWatermarkBitmap(GetWatermarkPicture());
    const MarkSlot& slot = Slot();
    item_->WatermarkTransparency = slot.transparency;
    item_->WatermarkPos = slot.pos;
    item_->WatermarkSize = slot.size;
}

// ---- subtitle -----------------------------------------------------------------

void TVideoEditForm::BindSubtitleEvents()
{
    auto toggled = [this](QObject*) {
        ApplySubtitle();
        UpdateSubtitleControls();
    };
    chbSubTitle->OnClick = toggled;
    chbSubTitleUserStyle->OnClick = toggled;
    cbSubTitle->OnChange = [this](QObject*) { ApplySubtitle(); };
    btnSubTitleFont->OnClick = [this](QObject*) { ChooseSubtitleFont(); };
    btnSubTitleReset->OnClick = [this](QObject*) { ResetSubtitle(); };
    const std::pair<TRKSpinEdit*, TRKVideoTrackBar*> pairs[] = {
        {sedSubTitleX, tbSubTitleX}, {sedSubTitleY, tbSubTitleY}, {sedSubTitleTrans, tbSubTitleTrans}};
    for (auto [spin, bar] : pairs) {
        spin->OnChange = [this, spin, bar](QObject*) { SubtitleSpinChange(spin, bar); };
        // The array is captured by value, since the local one is gone when the handler runs.
        // Moving a bar updates the spins under showingSubtitle_, so they do not answer with
        // changes of their own; the preview follows with the bar's OnChange.
        bar->OnChanging = [this, pairs](QObject*) {
            const bool was = std::exchange(showingSubtitle_, true);
            for (auto [s, b] : pairs)
                s->SetValue(b->Position());
            showingSubtitle_ = was;
        };
        bar->OnChange = [this](QObject*) { ApplySubtitle(); };
    }
}

void TVideoEditForm::SubtitleSpinChange(TRKSpinEdit* spin, TRKVideoTrackBar* bar)
{
    if (showingSubtitle_)
        return;
    const int v = BoundSpinText(spin, bar->Max());
    // The bar's handler writes into the spins; the guard keeps that from running this method
    // again. The subtitle is applied once, below.
    const bool was = std::exchange(showingSubtitle_, true);
    bar->SetPosition(v);
    showingSubtitle_ = was;
    ApplySubtitle();
}

void TVideoEditForm::FillSubtitleStyle(SubtitleStyle& style)
{
    // Fields not set below stay zero, so the style has defined values on each of the three ways
    // out.
    std::memset(&style, 0, sizeof style);
    if (!chbSubTitle->Checked())
        return;
    style.trackId = item_->GetSubtitleId(cbSubTitle->ItemIndex());
    // The track is chosen with either style, but position and font are filled in just for the
    // user's own style.
    if (!chbSubTitleUserStyle->Checked()) {
        style.defaultStyle = -1;
        return;
    }
    style.defaultStyle = 0;
    style.x = sedSubTitleX->Value();
    style.y = sedSubTitleY->Value();
    CopyTextField(subtitleFont_.Name, style.faceName, std::size(style.faceName));
    style.color = subtitleFont_.ColorRGB();
    style.pointSize = subtitleFont_.Size;
    style.style = FontStylesToFlags(subtitleFont_.Style);
}

void TVideoEditForm::ApplySubtitle()
{
    // While the page loads, the controls hold a mix of old and new values; LoadSubtitleFromItem
    // applies the subtitle itself once they are complete.
    if (!processor_ || loadingSubtitle_)
        return;
    if (chbSubTitle->Checked()) {
        SubtitleStyle style;
        FillSubtitleStyle(style);
        // Position is read from the spins but transparency from the bar, so spin and bar must be
        // kept equal. A transparency of 25 is passed as 75.
        processor_->SetSubtitle(&style, 100 - tbSubTitleTrans->Position());
    } else {
        processor_->SetSubtitle(nullptr, 0);
    }
}

void TVideoEditForm::UpdateSubtitleControls()
{
    const bool on = chbSubTitle->Checked();
    // Position, transparency and font need both boxes; track list and reset button need the first
    // alone. The first box is not touched here: whether it can be used depends on the item having
    // subtitles.
    const bool user = on && chbSubTitleUserStyle->Checked();
    btnSubTitleReset->SetEnabled(on);
    chbSubTitleUserStyle->SetEnabled(on);
    cbSubTitle->SetEnabled(on);
    for (const char* name : {"lblSubTitleX", "lblSubTitleY", "lblSubTitleTrans", "lblSubTitleFont"})
        Find<vcl::TControl>(name)->SetEnabled(user);
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{tbSubTitleX, tbSubTitleY, tbSubTitleTrans,
                                                                   sedSubTitleX, sedSubTitleY, sedSubTitleTrans,
                                                                   btnSubTitleFont})
        c->SetEnabled(user);
}

void TVideoEditForm::ResetSubtitle()
{
    const bool was = std::exchange(showingSubtitle_, true);
    // Nine tenths down and one third across, fractions cut off: maxima of 720 and 576 give x = 240
    // and y = 518.
    const int y = int(tbSubTitleY->Max() / 10.0 * 9), x = int(tbSubTitleX->Max() / 3.0);
    tbSubTitleY->SetPosition(y);
    tbSubTitleX->SetPosition(x);
    sedSubTitleX->SetValue(x);
    sedSubTitleY->SetValue(y);
    tbSubTitleTrans->SetPosition(0);
    sedSubTitleTrans->SetValue(0);
    showingSubtitle_ = was;
    // Size and colour are reset; the font's name and style, the chosen track and the user style
    // box stay as they are.
    subtitleFont_.Size = 36;
    subtitleFont_.Color = TMediaFont::White;
    ApplySubtitle();
}

void TVideoEditForm::ChooseSubtitleFont()
{
    if (ChooseFont && ChooseFont(this, subtitleFont_))
        ApplySubtitle();
}

void TVideoEditForm::LoadSubtitleFromItem()
{
    loadingSubtitle_ = true;
    chbSubTitle->SetEnabled(item_->HasSubtitles);
    chbSubTitle->SetChecked(item_->SubtitleEnabled);
    chbSubTitleUserStyle->SetChecked(item_->SubtitleUserStyle);
    subtitleFont_ = item_->SubtitleFont;
    const bool was = std::exchange(showingSubtitle_, true);
    const int trans = std::clamp(item_->SubtitleTransparency, 0, 100);
    sedSubTitleTrans->SetValue(trans);
    tbSubTitleTrans->SetPosition(trans);
    sedSubTitleX->SetValue(item_->SubtitlePos.x);
    tbSubTitleX->SetPosition(item_->SubtitlePos.x);
    sedSubTitleY->SetValue(item_->SubtitlePos.y);
    tbSubTitleY->SetPosition(item_->SubtitlePos.y);
    showingSubtitle_ = was;
    cbSubTitle->Items().Clear();
    // The lines keep the order of the item's tracks, because the line's index is what is later
    // handed to GetSubtitleId and SelectSubtitle.
    for (const auto& [name, id] : item_->SubtitleTracks)
        cbSubTitle->Items().Add(QString::fromStdU16String(name));
    const int index = item_->GetSubtitleIndex();
    // With no track chosen in the item the last one is shown; with no tracks at all this gives -1,
    // no selection.
    cbSubTitle->SetItemIndex(index >= 0 ? index : int(item_->SubtitleTracks.size()) - 1);
    // Has to be cleared before ApplySubtitle, which does nothing while it is set.
    loadingSubtitle_ = false;
    ApplySubtitle();
    UpdateSubtitleControls();
}

void TVideoEditForm::SaveSubtitleToItem()
{
    item_->SubtitleEnabled = chbSubTitle->Checked();
    item_->SelectSubtitle(cbSubTitle->ItemIndex());
    item_->SubtitleUserStyle = chbSubTitleUserStyle->Checked();
    item_->SetSubtitleFont(&subtitleFont_);
    item_->SubtitleTransparency = tbSubTitleTrans->Position();
    item_->SubtitlePos = POINT{sedSubTitleX->Value(), sedSubTitleY->Value()};
}
