// The style of a wrapped line edit: the platform's, with the password
// character the control asks for and, in button look, no text cursor.
#pragma once
#include <QLineEdit>
#include <QProxyStyle>

class FieldStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The field's style, made (and owned by the field's control) on first use.
    static FieldStyle* For(QLineEdit* field);

    void SetPasswordChar(QChar c) { passwordChar_ = c; }
    void SetHideCursor(bool on) { hideCursor_ = on; }
    bool HideCursor() const { return hideCursor_; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

private:
    QChar passwordChar_;
    bool hideCursor_ = false;
};
