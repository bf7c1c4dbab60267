/*
 * Shows hint windows drawn from the skin item "Hint", falling back to a plain fill in the window's
 * colour when that item gives no state. The constructor and each skin change look the item up and
 * take its font, which text measuring and painting then use. ActivateHint sets the caption, keeps
 * the rectangle on the monitor, animates if appropriate and shows the window; while it runs,
 * activating_ keeps the caption change from resizing the window.
 */
#include "RKHintWindow.h"

#include "Modal.h"
#include "SkinEngine.h"
#include "SkinModel.h"

#include <QCursor>
#include <QFontMetrics>
#include <QPainter>

namespace formkit {

using namespace vcl;

namespace {

constexpr DWORD kAnimationMs = 100;
constexpr DWORD kQuickReshowMs = 250;
constexpr int kLongHint = 100;

} // namespace

TRKHintWindow::TRKHintWindow(TComponent* owner, TRKSkinEngine* engine)
    : THintWindow(owner), engine_(engine ? engine : &SkinEngine())
{
    OnMessage(CM_TEXTCHANGED, &TRKHintWindow::CMTextChanged);
    OnMessage(CM_SKINCHANGED, &TRKHintWindow::CMSkinChanged);
    item_ = engine_->GetItem(u"Hint");
    ApplySkinFont();
}

// The state's font wins if loaded, otherwise the font of part 0 is used. Attributes the skin
// leaves unset keep the value Font() already has.
void TRKHintWindow::ApplySkinFont()
{
    TSkinItemState* s = GetPartState(item_, 0, true, false, false);
    const TSkinFont* f = s && s->Font.Loaded ? &s->Font : nullptr;
    if (!f && item_ && item_->GetPart(0))
        f = &item_->GetPart(0)->Font;
    if (!f)
        return;
    if (!f->Name.empty())
        Font().SetName(QString::fromStdU16String(f->Name));
    if (f->Size > 0)
        Font().SetSize(f->Size);
    if (f->Color != clNone)
        Font().SetColor(f->Color);
    if (f->HasStyle)
        Font().SetStyle(f->Style);
}

void TRKHintWindow::CMSkinChanged(Message& m)
{
    item_ = engine_->GetItem(u"Hint");
    ApplySkinFont();
    Invalidate();
    Inherited(m);
}

void TRKHintWindow::CMTextChanged(Message& m)
{
    if (activating_)
        return;
    Inherited(m);
    const QFontMetrics fm(Font().ToQFont());
    // Fits the text on one line; the extra 6 and 4 are twice the 3 and 2 pixel insets in Paint, so
    // a 50 by 13 text gives 56 by 17.
    resize(fm.horizontalAdvance(Caption()) + 6, fm.height() + 4);
}

void TRKHintWindow::ActivateHint(const RECT& rect, const QString& hint)
{
    activating_ = true;
    // The destructor runs on every way out, after any animation, so the quick-reshow time counts
    // from the end of the activation.
    struct Done {
        TRKHintWindow* self;
        ~Done()
        {
            self->lastActivation_ = GetTickCount32();
            self->activatedOnce_ = true;
            self->activating_ = false;
        }
    } done{this};
    SetCaption(hint);
    RECT r = rect;
    r.bottom += 4;
    // Stay on the desktop.
    const RECT desk = MonitorFromRect(r).bounds;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (r.bottom > desk.bottom)
        r.top = desk.bottom - h;
    if (r.right > desk.right)
        r.left = desk.right - w;
    // The left edge is checked last, so a hint wider than the monitor keeps its start visible.
    if (r.left < desk.left)
        r.left = desk.left;
    setGeometry(r.left, r.top, w, h);
    lastAnimation_ = 0;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const bool quickReshow = activatedOnce_ && DWORD(GetTickCount32() - lastActivation_) <= kQuickReshowMs;
    if (!quickReshow && hint.size() < kLongHint && Services().SystemParameter(SPI_GETTOOLTIPANIMATION)) {
        DWORD flags = AW_BLEND;
        // Without fading, the hint slides away from the cursor: downwards when it lies at or below
        // it, otherwise upwards.
        if (!Services().SystemParameter(SPI_GETTOOLTIPFADE))
            flags = r.top >= QCursor::pos().y() ? AW_VER_POSITIVE : AW_VER_NEGATIVE;
        lastAnimation_ = flags | AW_SLIDE;
        AnimateWindow(this, kAnimationMs, lastAnimation_);
    }
    SetVisible(true);
    QWidget::show();
    Invalidate();
}

bool TRKHintWindow::IsHintMsg(const Message& m) const
{
    if (THintWindow::IsHintMsg(m))
        return true;
    return m.msg >= WM_NCLBUTTONDOWN && m.msg <= 0x00AC;  // up to WM_NCXBUTTONUP
}

void TRKHintWindow::Paint()
{
    const RECT c = ClientRect();
    const QRect all(0, 0, c.right - c.left, c.bottom - c.top);
    if (TSkinItemState* s = GetPartState(item_, 0, true, false, false)) {
        if (QPainter* p = Canvas().Painter())
            s->Draw(*p, all);
    } else {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(c);
    }
    RECT text = c;
    text.left += 3;
    text.top += 2;
    // A clear brush keeps the text from filling its background over the skin.
    Canvas().Brush().SetStyle(bsClear);
    Canvas().Font().Assign(Font());
    Canvas().DrawText(Caption(), text, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void InstallSkinnedHints()
{
    THintManager::Instance().SetHintWindowClass(HintWindowClassOf<TRKHintWindow>());
}

} // namespace formkit
