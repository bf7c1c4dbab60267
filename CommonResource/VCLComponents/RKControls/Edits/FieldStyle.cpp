/*
 * Gives a line edit its own proxy style on demand and overrides two answers from settings kept in
 * it, leaving the rest to the platform's style.
 */
#include "FieldStyle.h"

FieldStyle* FieldStyle::For(QLineEdit* field)
{
    if (auto* s = qobject_cast<FieldStyle*>(field->style()))
        return s;
    auto* s = new FieldStyle;
    // QWidget::setStyle takes no ownership, so a QObject parent has to free the style.
    s->setParent(field->parentWidget() ? static_cast<QObject*>(field->parentWidget()) : field);
    field->setStyle(s);
    return s;
}

int FieldStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* data) const
{
    if (hint == SH_LineEdit_PasswordCharacter && !passwordChar_.isNull())
        return passwordChar_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, data);
}

int FieldStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_TextCursorWidth && hideCursor_)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
