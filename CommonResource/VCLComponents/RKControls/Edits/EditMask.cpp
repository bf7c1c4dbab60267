/*
 * Turns a mask text into a list of positions and edits a shown text against it. The constructor
 * splits the text into fields and Parse fills the list; the methods after that are const. No
 * edited text is kept here: the caller passes the shown text in and gets a new one back. A shown
 * text has one character per position, so an index into it is also an index into the mask.
 * FormatValue and ValueOf convert between stored value and shown text, while Type, Backspace,
 * Delete and Paste return the new text, the caret and whether the edit was taken.
 */
#include "EditMask.h"

#include <QStringList>

namespace {

// The fields of a mask text, split at semicolons that are not escaped.
QStringList MaskFields(const QString& text)
{
    // Starting with one empty field means that fields[0] exists even for an empty text.
    QStringList fields{QString()};
    for (int i = 0; i < text.size(); ++i) {
        // The backslash stays in the field, because Parse needs it to see that the next character
        // is a literal.
        if (text[i] == QChar('\\') && i + 1 < text.size()) {
            fields.back() += text[i];
            fields.back() += text[++i];
        } else if (text[i] == QChar(';')) {
            fields.append(QString());
        } else {
            fields.back() += text[i];
        }
    }
    return fields;
}

} // namespace

TEditMask::TEditMask(const QString& maskText) : maskText_(maskText)
{
    const QStringList fields = MaskFields(maskText);
    // A missing or empty field leaves the member's default. With "00/00;0;*" literals are not
    // saved and the blank is an asterisk.
    if (fields.size() > 1 && !fields[1].isEmpty())
        saveLiterals_ = fields[1][0] != QChar('0');
    if (fields.size() > 2 && !fields[2].isEmpty())
        blank_ = fields[2][0];
    Parse(fields[0]);
}

void TEditMask::Parse(const QString& mask)
{
    Case letterCase = NoCase;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // letterCase is captured by reference, so a position gets the case in force when it is
        // added: ">LL<l" gives two upper case letters and a lower case one.
        auto add = [&](Kind kind, bool required, QChar literal = QChar()) {
            positions_.push_back(Position{kind, required, literal, letterCase});
        };
        switch (c.unicode()) {
        // The flag holds for the whole mask wherever the mark stands, and the mark takes up no
        // position.
        case '!': leadingBlanks_ = true; break;
        case '>':
            if (i + 1 < mask.size() && mask[i + 1] == QChar('<')) {
                letterCase = NoCase;
                ++i;
            } else {
                letterCase = Upper;
            }
            break;
        case '<': letterCase = Lower; break;
        case '\\':
            // A backslash at the very end has nothing to escape and adds no position.
            if (i + 1 < mask.size())
                add(Literal, false, mask[++i]);
            break;
        case 'L': add(Letter, true); break;
        case 'l': add(Letter, false); break;
        case 'A': add(Alnum, true); break;
        case 'a': add(Alnum, false); break;
        case 'C': add(Any, true); break;
        case 'c': add(Any, false); break;
        case '0': add(Digit, true); break;
        case '9': add(Digit, false); break;
        case '#': add(DigitSign, false); break;
        case '_': add(Literal, false, QChar(' ')); break;
        default: add(Literal, false, c); break;
        }
    }
}

bool TEditMask::IsLiteral(int pos) const
{
    return pos >= 0 && pos < Length() && positions_[size_t(pos)].kind == Literal;
}

bool TEditMask::Required(int pos) const
{
    return pos >= 0 && pos < Length() && positions_[size_t(pos)].required;
}

// Control characters and literal places are refused. The converted character is written only on
// success, so a caller must not read it after false.
bool TEditMask::Accepts(int pos, QChar c, QChar* converted) const
{
    if (pos < 0 || pos >= Length() || c.unicode() < 0x20)
        return false;
    const Position& p = positions_[size_t(pos)];
    bool ok = false;
    switch (p.kind) {
    case Literal: ok = false; break;
    case Letter: ok = c.isLetter(); break;
    case Alnum: ok = c.isLetterOrNumber(); break;
    case Any: ok = true; break;
    // Only 0 to 9 count here, while the letter and alphanumeric kinds follow Unicode.
    case Digit: ok = c >= QChar('0') && c <= QChar('9'); break;
    case DigitSign: ok = (c >= QChar('0') && c <= QChar('9')) || c == QChar('+') || c == QChar('-'); break;
    }
    if (ok && converted)
        *converted = p.letterCase == Upper ? c.toUpper() : p.letterCase == Lower ? c.toLower() : c;
    return ok;
}

// Counts pos itself, and returns Length() when nothing editable is left.
int TEditMask::NextEditable(int pos) const
{
    for (int i = qMax(0, pos); i < Length(); ++i)
        if (!IsLiteral(i))
            return i;
    return Length();
}

// Looks strictly before pos, as a caret at pos stands after that character, and returns -1 when
// there is none.
int TEditMask::PrevEditable(int pos) const
{
    for (int i = qMin(pos, Length()) - 1; i >= 0; --i)
        if (!IsLiteral(i))
            return i;
    return -1;
}

QString TEditMask::BlankText() const
{
    QString s;
    for (const Position& p : positions_)
        s += p.kind == Literal ? p.literal : blank_;
    return s;
}

QString TEditMask::FormatValue(const QString& value) const
{
    QString shown = BlankText();
    // A value's character that is the literal of its place is stepped
    // over (a value with literals where the mask saves none still fits);
    // with "!" a short value without literals fills the last positions.
    int editable = 0;
    for (int i = 0; i < Length(); ++i)
        editable += IsLiteral(i) ? 0 : 1;
    int j = 0;
    // For "!0000;0;_" and the value "12", j starts at -2. Two positions pass as blanks before j
    // reaches 0, which shows "__12".
    if (!saveLiterals_ && leadingBlanks_ && value.size() < editable)
        j = value.size() - editable;  // negative: leading blanks
    for (int i = 0; i < Length(); ++i) {
        const Position& p = positions_[size_t(i)];
        if (p.kind == Literal) {
            if (j >= 0 && j < value.size() && value[j] == p.literal)
                ++j;  // the value carries the literal
            continue;
        }
        if (j >= 0 && j < value.size()) {
            QChar c;
            if (Accepts(i, value[j], &c))
                shown[i] = c;
        }
        // A refused character is used up all the same, so the rest keep their places: "1x3" in
        // "000" shows 1, a blank and 3.
        ++j;
    }
    return shown;
}

// Makes a text fit place by place: literals come from the mask, and what is refused or lacking
// becomes a blank. The result is as long as the mask.
QString TEditMask::Conform(const QString& shown) const
{
    QString s = BlankText();
    for (int i = 0; i < Length() && i < shown.size(); ++i) {
        QChar c;
        if (!IsLiteral(i) && Accepts(i, shown[i], &c))
            s[i] = c;
    }
    return s;
}

// Blanks stay in the value either way. Without saved literals "12/3_" gives "123_".
QString TEditMask::ValueOf(const QString& shown) const
{
    if (saveLiterals_)
        return shown;
    QString v;
    for (int i = 0; i < Length() && i < shown.size(); ++i)
        if (!IsLiteral(i))
            v += shown[i];
    return v;
}

int TEditMask::FirstMissing(const QString& shown) const
{
    // A space counts as missing even where the mask would accept one.
    for (int i = 0; i < Length(); ++i)
        if (Required(i) && (i >= shown.size() || shown[i] == blank_ || shown[i] == QChar(' ')))
            return i;
    return -1;
}

// Blanks the editable places and keeps the length, so what follows does not move up.
QString TEditMask::ClearRange(const QString& shown, int from, int to) const
{
    QString s = shown;
    for (int i = qMax(0, from); i < to && i < Length() && i < s.size(); ++i)
        if (!IsLiteral(i))
            s[i] = blank_;
    return s;
}

TEditMask::Edit TEditMask::Type(const QString& shown, int selStart, int selEnd, QChar c) const
{
    QString s = ClearRange(shown, selStart, selEnd);
    const int p = NextEditable(selStart);
    QChar converted;
    // On refusal the text goes back as it came, with the selection not cleared.
    if (p >= Length() || !Accepts(p, c, &converted))
        return Edit{shown, selStart, false};
    s[p] = converted;
    // The caret skips literals: in "00/00" a 3 typed at caret 2 lands in place 3 and leaves the
    // caret at 4.
    return Edit{s, NextEditable(p + 1), true};
}

TEditMask::Edit TEditMask::Backspace(const QString& shown, int selStart, int selEnd) const
{
    if (selEnd > selStart)
        return Edit{ClearRange(shown, selStart, selEnd), selStart, true};
    // Literals are stepped over: with "12/34" and the caret at 3, the 2 is blanked and the caret
    // goes to 1.
    const int p = PrevEditable(selStart);
    if (p < 0)
        return Edit{shown, selStart, false};
    return Edit{ClearRange(shown, p, p + 1), p, true};
}

TEditMask::Edit TEditMask::Delete(const QString& shown, int selStart, int selEnd) const
{
    if (selEnd > selStart)
        return Edit{ClearRange(shown, selStart, selEnd), selStart, true};
    const int p = NextEditable(selStart);
    if (p >= Length())
        return Edit{shown, selStart, false};
    // The caret stays where it was, even when the blanked place lies beyond a literal.
    return Edit{ClearRange(shown, p, p + 1), selStart, true};
}

// Pasted characters fill the editable positions from the caret; a pasted
// literal that stands where the mask has it is stepped over, a character
// that fits nowhere here is left out.
TEditMask::Edit TEditMask::Paste(const QString& shown, int selStart, int selEnd, const QString& clip) const
{
    QString s = ClearRange(shown, selStart, selEnd);
    int pos = selStart;
    bool any = false;
    for (QChar c : clip) {
        // Lets "12/34" and "1234" both fill "00/00": a matching slash moves the caret on, and a
        // digit standing there jumps the literal below.
        if (pos < Length() && IsLiteral(pos) && positions_[size_t(pos)].literal == c) {
            ++pos;
            continue;
        }
        const int p = NextEditable(pos);
        if (p >= Length())
            break;
        QChar converted;
        // pos does not move, so "1x2" puts 1 and 2 into neighbouring places, unlike FormatValue.
        if (!Accepts(p, c, &converted))
            continue;
        s[p] = converted;
        pos = p + 1;
        any = true;
    }
    return Edit{s, any ? qMin(NextEditable(pos), Length()) : selStart, any};
}
