// The dialog shown when the space check before a job fails: how much room
// the job needs, and another temporary folder, DVD folder or image file.
// On OK the new places go to the settings; the job does not start here.
//
// Status (from the space check): low byte 0 no output row, 1 a DVD folder,
// 2 an image file; 256 the temporary folder lacks room.
#pragma once
#include "SkinForm.h"

#include <functional>

class TRKButton;
class TRKLabel;

class TResetPathForm : public TSkinForm {
    Q_OBJECT
public:
    explicit TResetPathForm(vcl::TComponent* owner = nullptr);

    void ResetPathInit(int status, double tempNeedMB, double outputNeedMB);
    void ResetPathApply();

    // The output kind (0 none, 1 folder, 2 image) and whether the
    // temporary folder row is in use.
    int OutputKind() const { return outputKind_; }
    bool TempInUse() const { return tempInUse_; }
    QString TempPathText() const;
    QString OutputPathText() const;

    Q_INVOKABLE void btnTempPathEdtButtonClick(QObject* sender);
    Q_INVOKABLE void btnFolderEdtButtonClick(QObject* sender);

    // The folder and save-file dialogs (replaced by tests): the chosen
    // path, empty when cancelled.
    using TChooseFolder = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;
    using TChooseSaveFile = std::function<QString(QWidget* owner, const QString& start)>;
    static TChooseFolder ChooseFolder;
    static TChooseSaveFile ChooseSaveFile;

    // "0.00" of need + 0.01, followed by " MB".
    static QString NeedText(double mb);

private:
    template <typename T>
    T* Part(const char* name) const
    {
        return dynamic_cast<T*>(FindComponent(name));
    }
    void SetRowVisible(const std::initializer_list<const char*>& names, bool visible);

    int outputKind_ = 0;
    bool tempInUse_ = false;
};

// Makes the dialog, shows it modally and applies it on OK; true for OK.
bool ShowResetPathDialog(vcl::TComponent* owner, int status, double tempNeedMB, double outputNeedMB);
