// The published properties of a control's font, as form files set them
// (Font.Name, Font.Size, Font.Style="[fsBold,fsItalic]").
#pragma once
#include "Graphics.h"

#include <QObject>

namespace formkit {

class TFontProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(Styles Style READ Style WRITE SetStyle)
public:
    enum StyleKind { fsBold = vcl::fsBold, fsItalic = vcl::fsItalic, fsUnderline = vcl::fsUnderline,
                     fsStrikeOut = vcl::fsStrikeOut };
    Q_DECLARE_FLAGS(Styles, StyleKind)
    Q_FLAG(Styles)

    TFontProperties(vcl::TFont& font, QObject* parent) : QObject(parent), font_(font) {}

    QString Name() const { return font_.Name(); }
    void SetName(const QString& n) { font_.SetName(n); }
    int Size() const { return font_.Size(); }
    void SetSize(int s) { font_.SetSize(s); }
    int Height() const { return font_.Height(); }
    void SetHeight(int h) { font_.SetHeight(h); }
    int Color() const { return int(font_.Color()); }
    void SetColor(int c) { font_.SetColor(vcl::TColor(c)); }
    int Charset() const { return font_.Charset(); }
    void SetCharset(int c) { font_.SetCharset(uint8_t(c)); }
    Styles Style() const { return Styles(int(font_.Style())); }
    void SetStyle(Styles s) { font_.SetStyle(vcl::TFontStyles(int(s))); }

private:
    vcl::TFont& font_;
};

} // namespace formkit

Q_DECLARE_OPERATORS_FOR_FLAGS(formkit::TFontProperties::Styles)
