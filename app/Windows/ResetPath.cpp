#include "ResetPath.h"

#include "RKButton.h"
#include "RKButtonEdit.h"
#include "MessageBoxes.h"
#include "Folders.h"
#include "RKLabel.h"
#include "SkinRoutines.h"
#include "SysConfigs.h"
#include "WindowTexts.h"
#include "XMLReader.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Setting(const char16_t* key)
{
    return QString::fromStdU16String(SysConfig.ReadString(u"System", key, u""));
}

void SetSetting(const char16_t* key, const QString& value)
{
    SysConfig.WriteString(u"System", key, value.toStdU16String());
}

QString WithSeparator(QString path)
{
    return path.endsWith('/') ? path : path + '/';
}

} // namespace

TResetPathForm::TChooseFolder TResetPathForm::ChooseFolder = [](QWidget* owner, const QString& title,
                                                                const QString& start) {
    std::string folder = start.toStdString();
    return SelectDirectory(owner, title.toStdString(), "", sdNewUI, folder) ? QString::fromStdString(folder)
                                                                             : QString();
};
TResetPathForm::TChooseSaveFile TResetPathForm::ChooseSaveFile = [](QWidget* owner, const QString& start) {
    return SaveFileDialog(owner, QString(), QStringLiteral("ISO File(*.iso)|*.iso"), start);
};

TResetPathForm::TResetPathForm(vcl::TComponent* owner) : TSkinForm(owner)
{
    PrepareWindowForms();
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu);
    SetFullSkin(true);
    SetKeepingSize(kstClient);
    formkit::LoadFormLayout(this, "TSkinForm");
    CenterWindow(nullptr, this);
}

QString TResetPathForm::NeedText(double mb) { return QString::number(mb + 0.01, 'f', 2) + QStringLiteral(" MB"); }

QString TResetPathForm::TempPathText() const { return Part<TRKButtonEdit>("btnTempPathEdt")->Text(); }
QString TResetPathForm::OutputPathText() const { return Part<TRKButtonEdit>("btnFolderEdt")->Text(); }

void TResetPathForm::SetRowVisible(const std::initializer_list<const char*>& names, bool visible)
{
    for (const char* name : names)
        if (auto* control = Part<vcl::TControl>(name))
            control->SetVisible(visible);
}

void TResetPathForm::ResetPathInit(int status, double tempNeedMB, double outputNeedMB)
{
    SetCaption(QStringLiteral("Information"));
    tempInUse_ = status > 255;
    const int output = status & 0xFF;
    SetRowVisible({"lbloutput", "btnFolderEdt", "lblOutputNeed", "lblNeedoutSz"}, output != 0);
    Part<TRKLabel>("lblNeedoutSz")->SetCaption(NeedText(outputNeedMB));
    SetRowVisible({"lbltemp", "btnTempPathEdt", "lblTempNeed", "lblNeedTmpSz"}, tempInUse_);
    Part<TRKButtonEdit>("btnTempPathEdt")->SetText(Setting(u"TempPath"));
    Part<TRKLabel>("lblNeedTmpSz")->SetCaption(NeedText(tempNeedMB));
    if (!tempInUse_ && output != 0) {
        Part<vcl::TControl>("lbloutput")->SetTop(Part<vcl::TControl>("lbltemp")->Top());
        Part<vcl::TControl>("btnFolderEdt")->SetTop(Part<vcl::TControl>("btnTempPathEdt")->Top());
    }
    const QString chooseFolder = LangText(u"HINT_ChooseFolder", QStringLiteral("Choose a folder (Alt+Down)"));
    Part<TRKButtonEdit>("btnTempPathEdt")->SetHint(chooseFolder);
    Part<TRKButtonEdit>("btnFolderEdt")->SetHint(
        output == 2 ? LangText(u"HINT_ChooseISOFile", QStringLiteral("Choose where the image is saved (Alt+Down)"))
                    : chooseFolder);
    auto* lbloutput = Part<TRKLabel>("lbloutput");
    if (output == 1) {
        lbloutput->SetCaption(LangText(u"Reset_lblDVDFolder", QStringLiteral("DVD folder:")));
        Part<TRKButtonEdit>("btnFolderEdt")->SetText(Setting(u"DVDFolderOutPath"));
        outputKind_ = 1;
    } else if (output == 2) {
        lbloutput->SetCaption(LangText(u"Reset_lblISO", QStringLiteral("Image file:")));
        Part<TRKButtonEdit>("btnFolderEdt")->SetText(Setting(u"ISOOutPath"));
        outputKind_ = 2;
    }
    auto* note = Part<TRKLabel>("lblNote");
    switch (status) {
    case 1:
    case 2:
        note->SetCaption(LangText(u"Reset_OnlyOutputPath", QStringLiteral(
            "There is not enough free space for the output. Please choose another place for it.")));
        break;
    case 256:
        note->SetCaption(LangText(u"Reset_OnlyTemp", QStringLiteral(
            "There is not enough free space in the temporary folder. Please choose another one.")));
        break;
    case 257:
    case 258:
        note->SetCaption(LangText(u"Reset_TempAndOutputPath", QStringLiteral(
            "There is not enough free space in the temporary folder and for the output. Please choose other places.")));
        break;
    default:
        break;
    }
}

void TResetPathForm::btnTempPathEdtButtonClick(QObject*)
{
    const QString folder = ChooseFolder(this, LangText(u"INF_Select_Folder", QStringLiteral("Select a folder")),
                                        Setting(u"TempPath"));
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The work folder itself must be one that can be made there.
    const QString temp = WithSeparator(folder) + Setting(u"name") + QStringLiteral("Temp/");
    if (!QFileInfo(folder).isDir() || !FolderTakesFiles(temp.toStdString())) {
        ShowWindowMessage(this, LangText(u"INF_Folder_UnExists", QStringLiteral("The folder does not exist.")),
                          MB_ICONINFORMATION);
        return;
    }
    Part<TRKButtonEdit>("btnTempPathEdt")->SetText(temp);
}

void TResetPathForm::btnFolderEdtButtonClick(QObject*)
{
    auto* edit = Part<TRKButtonEdit>("btnFolderEdt");
    if (outputKind_ == 1) {
        const QString folder = ChooseFolder(this, LangText(u"INF_Select_Folder", QStringLiteral("Select a folder")),
                                            Setting(u"DVDFolderOutPath"));
        if (folder.isEmpty())
            return;
        const QFileInfo info(folder);
        if (!info.isDir()) {
            ShowWindowMessage(this, LangText(u"INF_Folder_UnExists", QStringLiteral("The folder does not exist.")),
                              MB_ICONINFORMATION);
        } else if (info.canonicalFilePath() == QStringLiteral("/")) {
            // The root folder would receive VIDEO_TS and AUDIO_TS itself.
            ShowWindowMessage(this, LangText(u"INF_InvalidFolder", QStringLiteral("Please choose another folder.")),
                              MB_ICONINFORMATION);
            edit->SetText(Setting(u"DVDFolderOutPath"));
        } else {
            edit->SetText(folder);
        }
    } else if (outputKind_ == 2) {
        const QString file = ChooseSaveFile(this, QString::fromStdU16String(MakeISOFileName()));
        if (file.isEmpty())
            return;
        edit->SetText(file);
        SetSetting(u"ISOOutPath", QFileInfo(file).absolutePath());
    }
}

// The image setting names a folder for the rest of the program: a chosen
// image file leaves its folder there.
void TResetPathForm::ResetPathApply()
{
    const QString output = OutputPathText();
    if (outputKind_ == 1)
        SetSetting(u"DVDFolderOutPath", output);
    else if (outputKind_ == 2)
        SetSetting(u"ISOOutPath", output.endsWith(QStringLiteral(".iso"), Qt::CaseInsensitive)
                                      ? QFileInfo(output).absolutePath()
                                      : output);
    if (tempInUse_)
        SetSetting(u"TempPath", TempPathText());
}

bool ShowResetPathDialog(vcl::TComponent* owner, int status, double tempNeedMB, double outputNeedMB)
{
    auto* form = new TResetPathForm(owner);
    form->ResetPathInit(status, tempNeedMB, outputNeedMB);
    const bool ok = form->ShowModal() == vcl::mrOk;
    if (ok)
        form->ResetPathApply();
    delete form;
    return ok;
}
