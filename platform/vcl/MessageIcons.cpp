/*
 * Draws the four message-box icons as vector shapes and hands them to a QMessageBox through a
 * proxy style. SetMessageBoxIcon puts one shared style on the box; the box asks it for a standard
 * icon and gets a QIcon whose engine calls MessageBoxIcon at the size wanted. The shape functions
 * share one painter and leave their pen and brush set, so each sets what it needs before it draws.
 */
#include "MessageIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>

namespace vcl {

namespace {

// Every icon is drawn on a 32-unit square.
constexpr qreal kUnits = 32;

const QColor kInfoBlue(0x2F, 0x7B, 0xD1);
const QColor kWarningAmber(0xE8, 0xA3, 0x17);
const QColor kErrorRed(0xD2, 0x3B, 0x3B);
const QColor kMarkOnAmber(0x3A, 0x2A, 0x00);

void Disc(QPainter& p, const QColor& fill)
{
    // Radius 14.5 plus half the 1-unit pen reaches from 1 to 31, which keeps the rim inside the
    // square.
    p.setPen(QPen(fill.darker(135), 1));
    p.setBrush(fill);
    p.drawEllipse(QPointF(16, 16), 14.5, 14.5);
}

void Dot(QPainter& p, QPointF at, const QColor& colour)
{
    // The pen stays off afterwards, so a line drawn after a dot needs setPen first.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(at, 2.2, 2.2);
}

QPen Stroke(const QColor& colour)
{
    // Round caps add 1.7 units at each end: the bar of the information icon, 14.5 to 23.5, covers
    // 12.8 to 25.2 and still clears the dot, which ends at 11.7.
    return QPen(colour, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Information(QPainter& p)
{
    Disc(p, kInfoBlue);
    Dot(p, QPointF(16, 9.5), Qt::white);
    p.setPen(Stroke(Qt::white));
    p.drawLine(QPointF(16, 14.5), QPointF(16, 23.5));
}

void Question(QPainter& p)
{
    Disc(p, kInfoBlue);
    QPainterPath hook;
    hook.moveTo(11.6, 12.2);
    hook.cubicTo(11.6, 8.6, 13.8, 7, 16.2, 7);
    hook.cubicTo(18.8, 7, 20.8, 8.8, 20.8, 11.4);
    hook.cubicTo(20.8, 14.4, 16.4, 15, 16.2, 18.6);
    p.setPen(Stroke(Qt::white));
    // Disc left its brush set, and drawPath would fill the open curve with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    Dot(p, QPointF(16.2, 24), Qt::white);
}

void Warning(QPainter& p)
{
    const QPolygonF triangle{QPointF(16, 3), QPointF(30, 28.5), QPointF(2, 28.5)};
    p.setPen(QPen(kWarningAmber.darker(135), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kWarningAmber);
    p.drawPolygon(triangle);
    p.setPen(Stroke(kMarkOnAmber));
    p.drawLine(QPointF(16, 11.5), QPointF(16, 19.5));
    Dot(p, QPointF(16, 24), kMarkOnAmber);
}

void Error(QPainter& p)
{
    Disc(p, kErrorRed);
    p.setPen(Stroke(Qt::white));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

// Draws an icon at whatever size it is asked for.
class MessageIconEngine : public QIconEngine {
public:
    explicit MessageIconEngine(QMessageBox::Icon kind) : kind_(kind) {}
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // The size is taken as device pixels, hence ratio 1.0. The icon is square on the shorter
        // side: 48x32 gives 32x32.
        return MessageBoxIcon(kind_, std::min(size.width(), size.height()), 1.0);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // For a 32x32 rectangle at ratio 2 this draws 64x64 pixels; setting the ratio afterwards
        // makes them cover 32x32 logical units again.
        QPixmap icon = pixmap(rect.size() * dpr, mode, state);
        icon.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect.topLeft(), icon);
    }
    QIconEngine* clone() const override { return new MessageIconEngine(kind_); }

private:
    QMessageBox::Icon kind_;
};

// The application's style, but with these icons; a message box asks its own
// style for its icon, at the size and pixel ratio it shows it.
class MessageIconStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of its base style, so it gets a new instance made by name and
    // not the application's own.
    MessageIconStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (which) {
        case SP_MessageBoxInformation: return QIcon(new MessageIconEngine(QMessageBox::Information));
        case SP_MessageBoxQuestion: return QIcon(new MessageIconEngine(QMessageBox::Question));
        case SP_MessageBoxWarning: return QIcon(new MessageIconEngine(QMessageBox::Warning));
        case SP_MessageBoxCritical: return QIcon(new MessageIconEngine(QMessageBox::Critical));
        default: return QProxyStyle::standardIcon(which, option, widget);
        }
    }
};

} // namespace

QPixmap MessageBoxIcon(QMessageBox::Icon kind, int size, qreal dpr)
{
    if (kind == QMessageBox::NoIcon || size <= 0)
        return {};
    QPixmap icon(QSize(size, size) * dpr);
    icon.setDevicePixelRatio(dpr);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the logical size is scaled here, as the pixmap's ratio does the rest: size 48 at ratio
    // 2 scales by 1.5 on a 96x96 pixel picture.
    p.scale(size / kUnits, size / kUnits);
    switch (kind) {
    case QMessageBox::Information: Information(p); break;
    case QMessageBox::Question: Question(p); break;
    case QMessageBox::Warning: Warning(p); break;
    case QMessageBox::Critical: Error(p); break;
    default: break;
    }
    return icon;
}

void SetMessageBoxIcon(QMessageBox& box, QMessageBox::Icon kind)
{
    // setStyle() does not take ownership, so the application object is the parent. The QPointer
    // turns null when that deletes the style, and the next call makes a new one.
    static QPointer<MessageIconStyle> style;
    if (!style) {
        style = new MessageIconStyle;
        style->setParent(qApp);
    }
    // The style must be in place before setIcon(), which fetches the picture from the box's
    // current style.
    box.setStyle(style);
    box.setIcon(kind);
}

} // namespace vcl
