// The Default skin's system colours: the dark scheme its pictures are drawn
// for, so fields, lists, menus, tips and Qt's own dialogs match the frames.
#include "SkinArt.h"

#include <utility>

namespace {

using namespace skinart;

// $00BBGGRR, as the skin files write colours.
QString Value(const QColor& c)
{
    // Blue comes first, and each channel is padded to two hex digits, so the value keeps its
    // length when a channel is below 0x10. kAccent (4C, 8D, F6) becomes "$00F68D4C", and the
    // cl3DDkShadow colour (0F, 11, 14) becomes "$0014110F".
    return QString("$00%1%2%3")
        .arg(c.blue(), 2, 16, QChar('0'))
        .arg(c.green(), 2, 16, QChar('0'))
        .arg(c.red(), 2, 16, QChar('0'))
        .toUpper();
}

const SkinFamily systemColors("SystemColors", [](const QString& dir) {
    // A little darker than kWindow, so that what is painted in clWindow stands apart from
    // clBtnFace and clMenu, which both take kWindow itself.
    const QColor field(0x1F, 0x22, 0x28);
    const std::pair<const char*, QColor> colors[] = {
        {"clScrollBar", kSurface},
        {"clBackground", kEdge},
        {"clActiveCaption", kFrame},
        {"clInactiveCaption", kFrameInactive},
        {"clMenu", kWindow},
        {"clWindow", field},
        {"clWindowFrame", kEdge},
        {"clMenuText", kText},
        {"clWindowText", kText},
        {"clCaptionText", kText},
        {"clActiveBorder", kFrame},
        {"clInactiveBorder", kFrameInactive},
        {"clAppWorkSpace", kFrame},
        {"clHighlight", kAccent},
        {"clHighlightText", QColor(0xFF, 0xFF, 0xFF)},
        {"clBtnFace", kWindow},
        {"clBtnShadow", kEdge},
        {"clGrayText", kTextDim},
        {"clBtnText", kText},
        {"clInactiveCaptionText", kTextDim},
        {"clBtnHighlight", kSurfaceHot},
        {"cl3DDkShadow", QColor(0x0F, 0x11, 0x14)},
        {"cl3DLight", kSurface},
        {"clInfoText", kText},
        {"clInfoBk", kSurface},
        {"clHotLight", kAccent.lighter(130)},
        {"clGradientActiveCaption", kFrame},
        {"clGradientInactiveCaption", kFrameInactive},
        {"clMenuHighlight", kAccent},
        {"clMenuBar", kWindow},
    };
    QString xml = "<Skin>\n";
    // One Color element per pair, in table order. Names go in as they stand, without XML escaping,
    // so an entry must not hold quotes, ampersands or angle brackets.
    for (const auto& [name, color] : colors)
        xml += QString("  <Color Name=\"%1\" Value=\"%2\"/>\n").arg(name, Value(color));
    Text(dir, "SystemColors.xml", xml + "</Skin>\n");
});

} // namespace
