// The options dialog: the jobs' temporary folder, the folder and picture
// format of frame snapshots, and how often the program looks for updates,
// all kept in [System] of the main settings. Nothing is stored until OK.
#pragma once
#include "SkinForm.h"

#include <string>

class TRKButton;
class TRKButtonEdit;
class TRKComboBox;
class TRKLabel;

// The snapshot formats by their place in the format list: the description
// and the code stored in [System] SnapshotFormat.
struct TSnapshotFormat {
    const char* description;
    const char* code;
};
extern const TSnapshotFormat kSnapshotFormats[2];
// [System] UpdatePeriod, in days, by the place in the period list.
extern const char* const kUpdatePeriods[4];

class TOptionForm : public TSkinForm {
    Q_OBJECT
public:
    explicit TOptionForm(vcl::TComponent* owner = nullptr);

    TRKButtonEdit* TempPathEdit() const { return beTemppath_; }
    TRKButtonEdit* PhotoDirEdit() const { return bePhotoDir_; }
    TRKComboBox* FormatCombo() const { return cboformat_; }
    TRKComboBox* PeriodCombo() const { return cbbUpdatePeriod_; }
    TRKButton* OkButton() const { return btnOK_; }
    TRKButton* DefaultButton() const { return btnDefault_; }
    TRKButton* CancelButton() const { return btnCancel_; }
    TRKButton* BrowseButton() const { return btnBrowse_; }

    Q_INVOKABLE void btnOKClick(QObject* sender);
    Q_INVOKABLE void btnDefaultClick(QObject* sender);
    Q_INVOKABLE void btnCancelClick(QObject* sender);
    Q_INVOKABLE void btnBrowseClick(QObject* sender);
    Q_INVOKABLE void beTemppathButtonClick(QObject* sender);
    Q_INVOKABLE void bePhotodirButtonClick(QObject* sender);

protected:
    // Centred on the screen when shown.
    void VisibleChanging(bool on) override;

private:
    void FormCreate();
    void SelectPeriod(const std::u16string& stored);
    // Writes the four settings; throws the settings store's error.
    void StoreSettings();
    // The folder dialog until the user cancels it or picks a folder that
    // exists; true with the folder then.
    bool PickFolder(const QString& start, QString& folder);
    bool TempFolderUsable(const QString& folder);

    TRKButtonEdit* beTemppath_ = nullptr;
    TRKButtonEdit* bePhotoDir_ = nullptr;
    TRKComboBox* cboformat_ = nullptr;
    TRKComboBox* cbbUpdatePeriod_ = nullptr;
    TRKButton* btnOK_ = nullptr;
    TRKButton* btnDefault_ = nullptr;
    TRKButton* btnCancel_ = nullptr;
    TRKButton* btnBrowse_ = nullptr;
};

// Shows the options dialog modally over the main window; true when it
// closed with OK.
bool ShowOptionsDialog(vcl::TCustomForm* mainWindow);
