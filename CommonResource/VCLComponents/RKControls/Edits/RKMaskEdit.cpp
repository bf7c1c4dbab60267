#include "RKMaskEdit.h"

#include "MessageIcons.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTimer>

using namespace vcl;

const char* const TRKCustomMaskEdit::kInvalidInput = "Invalid input value.  Use escape key to abandon changes";

TRKCustomMaskEdit::TRKCustomMaskEdit(TComponent* owner) : TRKCustomEdit(owner)
{
    // Whatever reaches the field past the keys (the context menu's paste,
    // a drop) is brought back into the mask.
    connect(Field(), &QLineEdit::textEdited, this, [this] { Reconform(); });
}

void TRKCustomMaskEdit::SetEditMask(const QString& mask)
{
    if (mask == mask_.MaskText())
        return;
    const QString value = Text();
    const int caret = Field()->cursorPosition();
    const bool focused = Field()->hasFocus();
    mask_ = TEditMask(mask);
    TRKCustomEdit::SetMaxLength(mask_.IsEmpty() ? 0 : mask_.Length());
    if (mask_.IsEmpty()) {
        Show(value, focused ? qMin(caret, value.size()) : value.size());
        return;
    }
    Show(mask_.FormatValue(value), focused ? qMin(caret, mask_.Length()) : 0);
}

void TRKCustomMaskEdit::SetMaxLength(int n)
{
    if (!IsMasked())
        TRKCustomEdit::SetMaxLength(n);
}

QString TRKCustomMaskEdit::Text() const
{
    return IsMasked() ? mask_.ValueOf(EditText()) : EditText();
}

void TRKCustomMaskEdit::SetText(const QString& text)
{
    if (!IsMasked()) {
        TRKCustomEdit::SetText(text);
        return;
    }
    const QString shown = mask_.FormatValue(text);
    if (Designing() && mask_.ValueOf(shown) != text && !text.isEmpty())
        throw EMaskError(QStringLiteral("Invalid input value"));
    Show(shown, 0);
    Field()->setModified(false);
}

void TRKCustomMaskEdit::Show(const QString& shown, int caret)
{
    applying_ = true;
    if (shown != Field()->text()) {
        // Replacing through the selection keeps the field's undo.
        Field()->selectAll();
        Field()->insert(shown);
    }
    Field()->setCursorPosition(caret);
    applying_ = false;
}

void TRKCustomMaskEdit::Apply(const TEditMask::Edit& edit)
{
    if (!edit.accepted) {
        QApplication::beep();
        return;
    }
    Show(edit.text, edit.caret);
    Field()->setModified(true);
}

void TRKCustomMaskEdit::Selection(int& start, int& end) const
{
    start = Field()->cursorPosition();
    end = start;
    if (Field()->hasSelectedText()) {
        start = Field()->selectionStart();
        end = Field()->selectionEnd();
    }
}

void TRKCustomMaskEdit::Reconform()
{
    if (applying_ || !IsMasked())
        return;
    const int caret = Field()->cursorPosition();
    Show(mask_.Conform(Field()->text()), qMin(caret, mask_.Length()));
}

bool TRKCustomMaskEdit::KeyDown(WORD key, TShiftState shift)
{
    if (!IsMasked())
        return TRKCustomEdit::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        if (!Field()->isModified() && EditText() == entryText_)
            return false;  // the window's Esc
        Show(entryText_, 0);
        Field()->setModified(false);
        return true;
    }
    if (ReadOnly())
        return TRKCustomEdit::KeyDown(key, shift);
    int start = 0, end = 0;
    Selection(start, end);
    const bool ctrl = shift & ssCtrl;
    const bool shiftOnly = (shift & ssShift) && !ctrl;
    QClipboard* clip = QApplication::clipboard();
    if ((ctrl && key == 'V') || (shiftOnly && key == VK_INSERT)) {
        Apply(mask_.Paste(EditText(), start, end, clip->text()));
        return true;
    }
    if ((ctrl && key == 'X') || (shiftOnly && key == VK_DELETE)) {
        if (end > start) {
            clip->setText(EditText().mid(start, end - start));
            Apply(mask_.Delete(EditText(), start, end));
        }
        return true;
    }
    if (key == VK_BACK && !ctrl) {
        Apply(mask_.Backspace(EditText(), start, end));
        return true;
    }
    if (key == VK_DELETE && !ctrl) {
        Apply(mask_.Delete(EditText(), start, end));
        return true;
    }
    return TRKCustomEdit::KeyDown(key, shift);
}

bool TRKCustomMaskEdit::KeyPress(QChar& key)
{
    if (!IsMasked())
        return TRKCustomEdit::KeyPress(key);
    if (key == QChar(0x08) || ReadOnly())
        return false;  // Backspace went as a key
    int start = 0, end = 0;
    Selection(start, end);
    Apply(mask_.Type(EditText(), start, end, key));
    return false;
}

void TRKCustomMaskEdit::DoEnter()
{
    if (returning_) {
        returning_ = false;  // still the same edit: keep what Esc brings back
        return;
    }
    entryText_ = EditText();
    Field()->setModified(false);
    TRKCustomEdit::DoEnter();
}

void TRKCustomMaskEdit::ValidateEdit()
{
    const int missing = mask_.FirstMissing(EditText());
    if (missing < 0)
        return;
    Field()->setCursorPosition(missing);
    throw EMaskError(QString::fromLatin1(kInvalidInput));
}

// An edited field with a required position empty keeps the focus (the
// caret at that position) and reports the error instead of leaving.
void TRKCustomMaskEdit::DoExit()
{
    if (IsMasked() && !Designing() && (Field()->isModified() || EditText() != entryText_)) {
        try {
            ValidateEdit();
        } catch (const EMaskError& e) {
            QApplication::beep();
            const int caret = Field()->cursorPosition();
            returning_ = true;
            QTimer::singleShot(0, this, [this, caret] {
                Field()->setFocus(Qt::OtherFocusReason);
                Field()->setCursorPosition(caret);
            });
            if (OnValidateError) {
                OnValidateError(this, e.Message());
            } else {
                auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), e.Message(), QMessageBox::Ok, window());
                vcl::SetMessageBoxIcon(*box, QMessageBox::Critical);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            }
            return;
        }
    }
    TRKCustomEdit::DoExit();
}
