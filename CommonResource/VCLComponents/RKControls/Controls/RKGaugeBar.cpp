#include "RKGaugeBar.h"

#include "ButtonHost.h"

#include <QPainter>

using namespace vcl;

GaugeLayout LayOutGauge(int width, int height, int position, TGaugeMode mode)
{
    GaugeLayout g;
    if (width < 1)
        return g;
    const int64_t capacity = mode == GMD5 ? kSingleLayerMB : kDualLayerMB;
    const int64_t reference = position > capacity ? position : capacity;
    g.total = int64_t(width) * ((reference + reference / 10) / width + 1);
    g.mbPerPixel = g.total / width;
    g.step = 250;
    while (g.step / g.mbPerPixel < 10)
        g.step *= 2;
    g.spacing = int(g.step / g.mbPerPixel);
    g.valid = true;

    // Spread the width left over by whole tick spacings: every `period`
    // ticks one pixel more. A gauge narrower than one spacing has none.
    const int count = width / g.spacing;
    const int period = count > 0 ? (width % g.spacing) / count : 0;
    int sinceCorrection = 0;
    int64_t usedEnd = -1;
    for (int64_t x = 0, v = 0; x < width; x += g.spacing, v += g.step) {
        if (period > 0 && sinceCorrection == period && x != 0) {
            sinceCorrection = 0;
            ++x;
        }
        ++sinceCorrection;
        if (v < kSingleLayerMB && kSingleLayerMB < v + g.step)
            g.d5Line = int(x + (kSingleLayerMB - v) / g.mbPerPixel);
        if (v < kDualLayerMB && kDualLayerMB < v + g.step)
            g.d9Line = int(x + (kDualLayerMB - v) / g.mbPerPixel);
        if (v <= position && position < v + g.step)
            usedEnd = x + (position - v) / g.mbPerPixel;
        g.ticks.push_back({int(x), v});
    }
    if (usedEnd >= 0) {
        const int line = mode == GMD5 ? g.d5Line : g.d9Line;
        if (position > capacity && line >= 0) {
            g.green = QRect(QPoint(0, 0), QPoint(line - 1, height - 1));
            g.red = QRect(QPoint(line, 0), QPoint(int(usedEnd) - 1, height - 1));
        } else {
            g.green = QRect(QPoint(0, 0), QPoint(int(usedEnd) - 1, height - 1));
        }
    }
    const int freeFrom = !g.red.isEmpty() ? g.red.right() + 1 : !g.green.isEmpty() ? g.green.right() + 1 : 0;
    g.free = QRect(QPoint(freeFrom, 0), QPoint(width - 1, height - 1));
    return g;
}

TRKGaugeBar::TRKGaugeBar(TComponent* owner) : TGraphicControl(owner)
{
    InstallAccessibleControls();
    SetBounds(0, 0, 200, 16);
    SetHandler(vcl::CM_SKINCHANGED, [this](vcl::Message& m) {
        Inherited(m);
        ReadSkin();
    });
    skin_.Init(this);
    skin_.SetSkinName(QStringLiteral("GaugeBar"));
    ReadSkin();
}

TRKGaugeBar::~TRKGaugeBar()
{
    skin_.Done();
}

void TRKGaugeBar::SetSkinName(const QString& name)
{
    if (name == skin_.GetSkinName())
        return;
    skin_.SetSkinName(name);
    ReadSkin();
}

void TRKGaugeBar::ReadSkin()
{
    skin_.UpdatePart();
    skin_.ApplyToControl(this);
    Invalidate();
}

void TRKGaugeBar::SetPosition(int mb)
{
    position_ = mb;
    Invalidate();
}

void TRKGaugeBar::SetGaugeMode(TGaugeMode m)
{
    mode_ = m;
    Invalidate();
}

namespace {

// 64 bands from a dark to a light shade when the bar is wide enough.
void Bands(QPainter& p, const QRect& r, bool green)
{
    if (r.isEmpty())
        return;
    if (r.width() < 64) {
        p.fillRect(r, green ? QColor(0, 255, 0) : QColor(255, 0, 0));
        return;
    }
    const int band = r.width() / 64;
    for (int i = 0; i < 64; ++i) {
        const int left = r.left() + i * band;
        const int w = i == 63 ? r.right() + 1 - left : band;
        const int c = i == 63 ? 63 : i;
        const int hi = i == 63 ? 253 : i + 190;
        p.fillRect(QRect(left, r.top(), w, r.height()), green ? QColor(c, hi, c) : QColor(hi, c, c));
    }
}

} // namespace

// With a skin part of three states (the free track, the used bar, the bar
// beyond the capacity) the gauge draws from them and writes its ticks in
// the first state's font colour; without one it keeps its fixed colours.
TSkinItemState* TRKGaugeBar::SkinState(int index) const
{
    TSkinItemPart* part = skin_.Part;
    return part && part->States.size() >= 3 ? part->States[size_t(index)].get() : nullptr;
}

void TRKGaugeBar::Paint()
{
    QPainter& p = *Canvas().Painter();
    TSkinItemState* track = SkinState(0);
    if (track)
        track->Draw(p, rect());
    else
        p.fillRect(rect(), Qt::white);
    const GaugeLayout g = Layout();
    if (!g.valid)
        return;
    if (track) {
        if (!g.green.isEmpty())
            SkinState(1)->Draw(p, g.green);
        if (!g.red.isEmpty())
            SkinState(2)->Draw(p, g.red);
    } else {
        Bands(p, g.green, true);
        Bands(p, g.red, false);
        if (!g.free.isEmpty())
            p.fillRect(g.free, vcl::ToQColor(BarColor));
    }
    const int line = mode_ == ::GMD5 ? g.d5Line : g.d9Line;
    if (line >= 0 && line < Width()) {
        p.setPen(vcl::ToQColor(mode_ == ::GMD5 ? D5LineColor : D9LineColor));
        p.drawLine(line, 0, line, Height() - 3);
    }
    QColor tickColor = Qt::black;
    if (track && track->Font.Color != clNone)
        tickColor = vcl::ToQColor(track->Font.Color);
    p.setPen(tickColor);
    p.setFont(Font().ToQFont());
    int sinceLabel = 0;
    for (const auto& t : g.ticks) {
        if (sinceLabel <= 60 && t.x != 0) {
            p.drawLine(t.x, 0, t.x, 3);
        } else {
            p.drawLine(t.x, 0, t.x, 8);
            const QString label = QString("%1MB").arg(t.value);
            const int w = p.fontMetrics().horizontalAdvance(label);
            const QRect r(t.x - w / 2, 9, w, Height() - 11);
            if (r.left() > 0 && r.right() < Width())
                p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, label);
            sinceLabel = 0;
        }
        sinceLabel += g.spacing;
    }
}

void TRKGaugeBar::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    const GaugeLayout g = Layout();
    const QPoint at(x, y);
    QString text;
    if (g.green.contains(at))
        text = mode_ == ::GMD5 ? D5Hint : D9Hint;
    else if (g.red.contains(at))
        text = OutHint;
    else if (g.free.contains(at))
        text = BarHint;
    if (!text.isEmpty() && text != Hint())
        SetHint(text);
}
