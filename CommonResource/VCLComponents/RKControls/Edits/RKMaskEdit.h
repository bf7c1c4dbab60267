// The skinned edit with an edit mask (the trim times of the clip editor use
// "!99:99:99;1;0"). Typing, input-method text, Backspace, Delete, cut and
// paste go through the mask; the caret steps over literals. Leaving an
// edited field with a required position empty beeps, keeps the focus at
// that position and reports the validation error; Esc brings back the text
// the field had on entry.
#pragma once
#include "EditMask.h"
#include "RKEdit.h"

#include <stdexcept>

// The error of a value that does not fit the mask.
class EMaskError : public std::runtime_error {
public:
    explicit EMaskError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString Message() const { return message_; }

private:
    QString message_;
};

using TMaskErrorEvent = std::function<void(QObject* sender, const QString& message)>;

class TRKCustomMaskEdit : public TRKCustomEdit {
    Q_OBJECT

public:
    static const char* const kInvalidInput;

    explicit TRKCustomMaskEdit(vcl::TComponent* owner);

    QString EditMask() const { return mask_.MaskText(); }
    // Reformats the current text to the new mask; MaxLength becomes the
    // mask's length (0 without a mask); a focused field keeps its caret.
    void SetEditMask(const QString& mask);
    bool IsMasked() const { return !mask_.IsEmpty(); }
    const TEditMask& Mask() const { return mask_; }
    // Fixed by the mask while there is one.
    void SetMaxLength(int n) override;

    // With or without literals as the mask says.
    QString Text() const;
    // Formatted to the mask. At design time a value that does not fit
    // throws EMaskError.
    void SetText(const QString& text);
    // The text as shown.
    QString EditText() const { return Field()->text(); }

    // Throws EMaskError when a required position is empty (the caret goes
    // there).
    void ValidateEdit();

    // The validation error on leaving the field; without a handler it is
    // shown in a message box.
    TMaskErrorEvent OnValidateError;

protected:
    bool KeyDown(WORD key, vcl::TShiftState shift) override;
    bool KeyPress(QChar& key) override;
    void DoEnter() override;
    void DoExit() override;

private:
    void Apply(const TEditMask::Edit& edit);
    void Show(const QString& shown, int caret);
    void Selection(int& start, int& end) const;
    void Reconform();

    TEditMask mask_;
    QString entryText_;
    bool applying_ = false;
    bool returning_ = false;  // the focus comes back after a failed validation
};

class TRKMaskEdit : public TRKCustomMaskEdit {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(vcl::TWinControl::ImeMode ImeMode READ GetImeModeProp WRITE SetImeModeProp)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool NumberOnly READ NumberOnly WRITE SetNumberOnly)

public:
    explicit TRKMaskEdit(vcl::TComponent* owner) : TRKCustomMaskEdit(owner)
    {
        vcl::PublishEvent(this, "OnChange", &OnChange);
    }
};
