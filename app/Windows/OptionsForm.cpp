#include "OptionsForm.h"

#include "Folders.h"
#include "MessageBoxes.h"
#include "OpenLink.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKComboBox.h"
#include "RKLabel.h"
#include "SettingsRoutines.h"
#include "SkinRoutines.h"
#include "SysConfigs.h"
#include "WindowForms.h"
#include "WindowTexts.h"

#include <QDir>
#include <QFileInfo>

const TSnapshotFormat kSnapshotFormats[2] = {{"Jpeg file (*.jpg)", "JPG"}, {"Bitmap file (*.bmp)", "BMP"}};
const char* const kUpdatePeriods[4] = {"0", "1", "7", "30"};

namespace {

constexpr int kEveryWeek = 2;

std::u16string ReadSystem(const char16_t* key)
{
    return SysConfig.ReadString(u"System", key, u"");
}

void WriteSystem(const char16_t* key, const QString& value)
{
    SysConfig.WriteString(u"System", key, value.toStdU16String());
}

QString ProductName()
{
    return QString::fromStdU16String(GetConfiguredProductName(false));
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

// The text with the caret after its first character.
void ShowFolder(TRKButtonEdit* edit, const std::u16string& folder)
{
    edit->SetText(QString::fromStdU16String(folder));
    edit->Field()->setCursorPosition(std::min<int>(1, int(edit->Text().size())));
}

} // namespace

TOptionForm::TOptionForm(vcl::TComponent* owner) : TSkinForm(owner)
{
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(owner))
        SetOwnerWindow(form);
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu);
    SetShowAnimate(false);
    SetFullSkin(true);
    LoadWindowForm(this);
    beTemppath_ = FindFormControl<TRKButtonEdit>(this, "beTemppath");
    bePhotoDir_ = FindFormControl<TRKButtonEdit>(this, "bePhotoDir");
    cboformat_ = FindFormControl<TRKComboBox>(this, "cboformat");
    cbbUpdatePeriod_ = FindFormControl<TRKComboBox>(this, "cbbUpdatePeriod");
    btnOK_ = FindFormControl<TRKButton>(this, "btnOK");
    btnDefault_ = FindFormControl<TRKButton>(this, "btnDefault");
    btnCancel_ = FindFormControl<TRKButton>(this, "btnCancel");
    btnBrowse_ = FindFormControl<TRKButton>(this, "btnBrowse");
    FormCreate();
}

void TOptionForm::FormCreate()
{
    SetCaption(LangText(u"Title_Option", Caption()));
    const std::pair<const char*, const char16_t*> texts[] = {
        {"lblDir", u"LBL_Option_Dir_Caption"}, {"lblformat", u"LBL_FormatPhoto_Caption"},
        {"lblTemppath", u"LBL_Temppath_Caption"}, {"lblCheckUpdate", u"Info_CheckforUpdate"}};
    for (const auto& [name, key] : texts) {
        auto* label = FindFormControl<TRKLabel>(this, name);
        label->SetCaption(LangText(key, label->Caption()));
    }
    const std::pair<TRKButton*, const char16_t*> buttons[] = {{btnOK_, u"BTN_OK_Caption"},
                                                              {btnDefault_, u"BTN_Default_Caption"},
                                                              {btnCancel_, u"BTN_Cancel_Caption"},
                                                              {btnBrowse_, u"BTN_Browse_Caption"}};
    for (const auto& [button, key] : buttons)
        button->SetCaption(LangText(key, button->Caption()));
    for (TRKButtonEdit* edit : {beTemppath_, bePhotoDir_})
        edit->SetHint(LangText(u"HINT_ChooseFolder", "Choose a folder (Alt+Down)"));
    // The form reader takes no lists: the items are made here.
    cboformat_->Items().AddStrings({"(*.jpg)", "(*.bmp)"});
    cbbUpdatePeriod_->Items().AddStrings({LangText(u"UpdateTime1", "Never"), LangText(u"UpdateTime2", "Every Day"),
                                          LangText(u"UpdateTime3", "Every Week"),
                                          LangText(u"UpdateTime4", "Every Month")});

    ShowFolder(bePhotoDir_, ReadSystem(u"SnapshotPath"));
    ShowFolder(beTemppath_, ReadSystem(u"TempPath"));

    cboformat_->SetItemIndex(0);
    const std::string format = QString::fromStdU16String(ReadSystem(u"SnapshotFormat")).toStdString();
    for (int i = 0; i < 2; ++i)
        if (format == kSnapshotFormats[i].code) {
            cboformat_->SetItemIndex(i);
            break;
        }

    const std::u16string period = ReadSystem(u"UpdatePeriod");
    if (period.empty()) {
        try {
            WriteSystem(u"UpdatePeriod", kUpdatePeriods[kEveryWeek]);
        } catch (const std::exception&) {
            // The dialog still opens; OK tells when the settings cannot be written.
        }
    }
    SelectPeriod(period);
}

void TOptionForm::SelectPeriod(const std::u16string& stored)
{
    bool number = false;
    const int days = QString::fromStdU16String(stored).trimmed().toInt(&number);
    if (!number || days == -1) {
        cbbUpdatePeriod_->SetItemIndex(kEveryWeek);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (days == QString(kUpdatePeriods[i]).toInt())
            cbbUpdatePeriod_->SetItemIndex(i);
}

void TOptionForm::btnOKClick(QObject*)
{
    // A temporary folder no job could use is refused here, not at Start.
    if (!TempFolderUsable(beTemppath_->Text()))
        return;
    // A write that fails is told and the dialog stays, so that nothing the
    // user chose is lost unseen; the error never leaves the click.
    try {
        StoreSettings();
    } catch (const std::exception& e) {
        ShowWindowMessage(this, QString::fromLocal8Bit(e.what()), MB_ICONWARNING);
        return;
    }
    const QString temp = beTemppath_->Text();
    if (!temp.isEmpty() && !QDir(temp).exists())
        QDir().mkdir(temp);
    SetModalResult(vcl::mrOk);
}

void TOptionForm::StoreSettings()
{
    const int format = cboformat_->ItemIndex();
    if (format >= 0 && format < 2)
        WriteSystem(u"SnapshotFormat", kSnapshotFormats[format].code);
    WriteSystem(u"SnapshotPath", bePhotoDir_->Text());
    WriteSystem(u"TempPath", beTemppath_->Text());
    const int period = cbbUpdatePeriod_->ItemIndex();
    if (period >= 0 && period < 4)
        WriteSystem(u"UpdatePeriod", kUpdatePeriods[period]);
}

void TOptionForm::btnDefaultClick(QObject*)
{
    bePhotoDir_->SetText(QString::fromStdString(GetMyDocumentsFolder()) + ProductName() + "/Snapshot");
    beTemppath_->SetText(QString::fromStdU16String(DefaultWorkFolder(ProductName().toStdU16String())));
    cboformat_->SetItemIndex(1);
    cbbUpdatePeriod_->SetItemIndex(kEveryWeek);
}

void TOptionForm::btnCancelClick(QObject*)
{
    SetModalResult(vcl::mrCancel);
}

// Opens the snapshot folder in the desktop's file manager; a folder that is
// not there, or no file manager to show it, is told.
void TOptionForm::btnBrowseClick(QObject*)
{
    const QString folder = bePhotoDir_->Text();
    if (!QFileInfo(folder).isDir())
        ShowWindowMessage(this, LangText(u"INF_Folder_UnExists", "The folder does not exist."),
                          MB_ICONINFORMATION);
    else if (!OpenLink(folder))
        ShowWindowMessage(this,
                          LangText(u"INF_NoFileManager", "No file manager could be started to show the folder:") +
                              "\n" + folder,
                          MB_ICONINFORMATION);
}

// The jobs' temporary folder must take files (made when missing) and be
// one a job can work in (the user's own alone, say); else the user is told
// why and answers false. Nothing is made in a folder of another user to
// find out.
bool TOptionForm::TempFolderUsable(const QString& folder)
{
    const std::string why = folder.isEmpty() ? std::string() : WhyNoWorkFolder(folder.toStdString());
    if (why.empty())
        return true;
    if (!QFileInfo(folder).isDir())
        ShowWindowMessage(this, LangText(u"INF_Folder_UnExists", "The folder does not exist."), MB_ICONINFORMATION);
    else
        ShowWindowMessage(this,
                          LangText(u"INF_TempFolderUnusable", "The temporary folder cannot be used:") + "\n" + folder +
                              "\n" + QString::fromStdString(why),
                          MB_ICONINFORMATION);
    return false;
}

bool TOptionForm::PickFolder(const QString& start, QString& folder)
{
    const std::string caption = LangText(u"INF_Select_Folder", "Select a folder").toStdString();
    for (;;) {
        std::string chosen = start.toStdString();
        if (!SelectDirectory(this, caption, "", sdNewUI, chosen))
            return false;
        if (QDir(QString::fromStdString(chosen)).exists()) {
            folder = QString::fromStdString(chosen);
            return true;
        }
        ShowWindowMessage(this, LangText(u"INF_Folder_UnExists", "The folder does not exist."),
                          MB_ICONINFORMATION);
    }
}

// The chosen folder is checked at once: one in which the work folder cannot
// be made is told and the dialog comes back.
void TOptionForm::beTemppathButtonClick(QObject*)
{
    QString folder;
    while (PickFolder(beTemppath_->Text(), folder)) {
        const QString temp = WithSlash(folder) + ProductName() + "Temp/";
        if (TempFolderUsable(temp)) {
            beTemppath_->SetText(temp);
            return;
        }
    }
}

void TOptionForm::bePhotodirButtonClick(QObject*)
{
    QString folder;
    if (PickFolder(bePhotoDir_->Text(), folder))
        bePhotoDir_->SetText(folder);
}

void TOptionForm::VisibleChanging(bool on)
{
    if (on)
        CenterWindow(nullptr, this);
    TSkinForm::VisibleChanging(on);
}

bool ShowOptionsDialog(vcl::TCustomForm* mainWindow)
{
    TOptionForm dialog(mainWindow);
    return dialog.ShowModal() == vcl::mrOk;
}
