// Edit masks: "mask;save literals;blank character". Mask characters:
//   L letter, l optional letter, A letter or digit, a optional one,
//   C any character, c optional any, 0 digit, 9 optional digit,
//   # optional digit or sign, > upper case from here, < lower case,
//   <> no case change, \ the next character is a literal, _ a space,
//   ! blanks of optional positions lead; anything else is a literal.
// The second field "0" keeps literals out of the text (anything else keeps
// them in); the third is the blank character shown in unfilled positions
// ("_" when absent). Pure text work: the mask edit feeds it its keys.
#pragma once
#include <QString>
#include <vector>

class TEditMask {
public:
    TEditMask() = default;
    explicit TEditMask(const QString& maskText);

    QString MaskText() const { return maskText_; }
    bool IsEmpty() const { return positions_.empty(); }
    int Length() const { return int(positions_.size()); }
    bool SaveLiterals() const { return saveLiterals_; }
    QChar Blank() const { return blank_; }

    bool IsLiteral(int pos) const;
    bool Required(int pos) const;
    // Whether c may stand at pos; converted is c in the position's case.
    bool Accepts(int pos, QChar c, QChar* converted = nullptr) const;
    // The first editable position at or after pos (Length() when none), and
    // the last one before pos (-1 when none).
    int NextEditable(int pos) const;
    int PrevEditable(int pos) const;

    // Every position blank, literals in place.
    QString BlankText() const;
    // The shown text for a value (with literals when they are saved, else
    // the editable characters alone); what does not fit stays blank.
    QString FormatValue(const QString& value) const;
    // A shown text brought back into the mask: characters that do not fit
    // their position become blank.
    QString Conform(const QString& shown) const;
    // The value of a shown text: with or without literals as the mask says.
    QString ValueOf(const QString& shown) const;
    // The first required position that is blank, -1 when all are filled.
    int FirstMissing(const QString& shown) const;

    // Editing a shown text at a caret (sel: a selection [selStart, selEnd)).
    struct Edit {
        QString text;
        int caret;
        bool accepted;
    };
    Edit Type(const QString& shown, int selStart, int selEnd, QChar c) const;
    Edit Backspace(const QString& shown, int selStart, int selEnd) const;
    Edit Delete(const QString& shown, int selStart, int selEnd) const;
    Edit Paste(const QString& shown, int selStart, int selEnd, const QString& clip) const;
    QString ClearRange(const QString& shown, int from, int to) const;

private:
    enum Kind { Literal, Letter, Alnum, Any, Digit, DigitSign };
    enum Case { NoCase, Upper, Lower };
    struct Position {
        Kind kind;
        bool required;
        QChar literal;
        Case letterCase;
    };
    void Parse(const QString& mask);

    QString maskText_;
    std::vector<Position> positions_;
    bool saveLiterals_ = true;
    QChar blank_ = QChar('_');
    bool leadingBlanks_ = false;
};
