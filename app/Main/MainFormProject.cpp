// The main window's projects: open, save, save as, and whether the work
// differs from the project file. Which question, write or load comes next
// is ProjectStep's decision; this file asks, writes, loads and places.
#include "MainForm.h"

#include "DiscBurnSequence.h"
#include "Menu.h"
#include "MessageBoxes.h"
#include "Process.h"
#include "QZLogFile.h"
#include "PageComposer.h"
#include "QZ_Timeline.h"
#include "PageHost.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "SysConfigs.h"
#include "SystemRoutines.h"
#include "WinFile.h"
#include "WinFileReplace.h"
#include "WinSystem.h"
#include "WinText.h"
#include "WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

#include <cmath>
#include <filesystem>

namespace {

QString Lang(const char16_t* key)
{
    return LangText(key, {});
}

bool FileExists(const std::u16string& path)
{
    return !path.empty() && QFileInfo(QString::fromStdU16String(path)).isFile();
}

QString ProjectFilter()
{
    const QString filter = Lang(u"PF_ProjectFilter");
    if (!filter.isEmpty())
        return filter;
    const QString pattern = u'*' + QString::fromStdU16String(kProjectExtension);
    return QStringLiteral("Project|") + pattern;
}

void ProcessMessages()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The text with its first placeholder filled.
QString Fill(const QString& text, const char* placeholder, const QString& value)
{
    return QString::fromStdString(FillPlaceholder(text.toStdString(), placeholder, value.toStdString()));
}

QString Number(double value)
{
    return QString::number(value, 'g', 10);
}

// A text read from a fixed field of the page, up to its terminator.
std::u16string FieldText(const std::vector<char16_t>& buffer)
{
    return std::u16string(buffer.data());
}

} // namespace

void TMainForm::BindProjectCommands()
{
    auto bind = [this](const char* name, std::function<void()> handler) {
        if (QAction* a = MenuItem(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, std::move(handler));
    };
    bind("miLoadProj", [this] { acLoadProjExecute(); });
    bind("miSaveProj", [this] { acSaveExecute(); });
    bind("miSaveProjAs", [this] { miSaveProjAsClick(); });
}

// ---- the output page as a project keeps it ----

TProjectOutputSettings TMainForm::OutputSettings() const
{
    TProjectOutputSettings s;
    s.volumeLabel = edtLV->Text().left(int(kMaxVolumeLabel)).toStdU16String();
    s.kind = rbISO->Checked() ? TOutputKind::IsoImage
             : rbDVDFolder->Checked() ? TOutputKind::DvdFolder
                                      : TOutputKind::Disc;
    s.norm = rbNTSC->Checked() ? 0 : 1;
    s.aspect = rb43->Checked() ? 0 : 1;
    s.discType = cbDVDType->ItemIndex() == 1 ? 1 : 0;
    s.quality = std::clamp(cbVideoquality->ItemIndex(), 0, 2);
    s.dvdFolder = beDVDOutDir->Text().toStdU16String();
    s.isoFileName = edtISOFileName->Text().toStdU16String();
    s.tempPath = SysConfig.ReadString(u"System", u"TempPath", u"");
    return s;
}

void TMainForm::SetOutputSettings(const TProjectOutputSettings& s)
{
    edtLV->SetText(QString::fromStdU16String(s.volumeLabel).left(int(kMaxVolumeLabel)));
    rbISO->SetChecked(s.kind == TOutputKind::IsoImage);
    rbDVDFolder->SetChecked(s.kind == TOutputKind::DvdFolder);
    rbDVD->SetChecked(s.kind == TOutputKind::Disc);
    (s.norm != 0 ? rbPAL : rbNTSC)->SetChecked(true);
    (s.norm != 0 ? rbNTSC : rbPAL)->SetChecked(false);
    (s.aspect != 0 ? rb169 : rb43)->SetChecked(true);
    (s.aspect != 0 ? rb43 : rb169)->SetChecked(false);
    if (s.discType == 0 || s.discType == 1)
        cbDVDType->SetItemIndex(s.discType);
    if (s.quality >= 0 && s.quality <= 2)
        cbVideoquality->SetItemIndex(s.quality);
    // Set from here the combos say nothing: the quality names, the gauge's
    // scale and the minutes follow the disc type as after a choice.
    cbDVDTypeChange(cbDVDType);
    beDVDOutDir->SetText(QString::fromStdU16String(s.dvdFolder));
    edtISOFileName->SetText(QString::fromStdU16String(s.isoFileName));
    ShowOutputGroup(s.kind == TOutputKind::IsoImage    ? gbISOOptions
                    : s.kind == TOutputKind::DvdFolder ? gbDVDFolder
                                                       : gbDVDOptions);
}

// ---- comparing ----

TProjectWork TMainForm::ProjectWork() const
{
    TProjectWork work;
    work.titlesets = [this](int i) { return i >= 0 && i < TitlesetCount() ? TitlesetTimelineDoc(i) : nullptr; };
    work.menuManager = Menu ? Menu->PageHost() : nullptr;
    work.output = OutputSettings();
    work.processMessages = ProcessMessages;
    return work;
}

bool TMainForm::ProjectChangedOnOpen()
{
    if (!HasProjectFile || ProjectFileName.empty())
        return StoryboardHasContent();
    return titlesLeftOut_ || WorkDiffersFromProject(ProjectWork(), ProjectFileName);
}

bool TMainForm::ProjectChangedOnClose()
{
    if (!HasProjectFile || !FileExists(ProjectFileName))
        return true;
    return titlesLeftOut_ || WorkDiffersFromProject(ProjectWork(), ProjectFileName);
}

// ---- commands ----

bool TMainForm::OpenProject(const std::u16string& fileName)
{
    if (OpeningProject)
        return false;
    OpeningProject = true;
    projectLoaded_ = false;
    TProjectInput input;
    input.event = TProjectEvent::Open;
    input.path = fileName;
    input.changed = ProjectChangedOnOpen();
    RunProjectSteps(input);
    OpeningProject = false;
    RerunOutputKind();
    return projectLoaded_;
}

void TMainForm::acLoadProjExecute(QObject*)
{
    const QString file = ChooseOpenFile(QString(), ProjectFilter(), QString());
    if (file.isEmpty())
        return;
    if (OpenProject(file.toStdU16String())) {
        SetProjectCaption();
        SelectSourceItem(-1);
    }
}

void TMainForm::acSaveExecute()
{
    // The saved state tells the close question about this save only: an
    // earlier save must not let unsaved work go.
    ProjectSaved = false;
    TProjectInput input;
    input.event = TProjectEvent::Save;
    input.exists = FileExists(ProjectFileName);
    input.hasContent = StoryboardHasContent();
    RunProjectSteps(input);
}

void TMainForm::miSaveProjAsClick(QObject*)
{
    TProjectInput input;
    input.event = TProjectEvent::SaveAs;
    input.hasContent = StoryboardHasContent();
    RunProjectSteps(input);
}

void TMainForm::SetProjectCaption()
{
    if (HasProjectFile && !ProjectFileName.empty())
        SetCaption(SavedCaption + QStringLiteral(" - ") + QString::fromStdU16String(ProjectFileName));
}

// Feeds the project steps until one needs nothing more: each action is
// done here and its outcome is the next step's input.
void TMainForm::RunProjectSteps(TProjectInput input)
{
    projectState_.hasProjectFile = HasProjectFile;
    projectState_.fileName = ProjectFileName;
    projectState_.saved = ProjectSaved;
    const QString infoTitle = Lang(u"Info_Title");
    for (;;) {
        const TProjectStep step = ProjectStep(projectState_, input);
        projectState_ = step.state;
        HasProjectFile = projectState_.hasProjectFile;
        ProjectFileName = projectState_.fileName;
        ProjectSaved = projectState_.saved;
        TProjectInput next;
        next.path = step.path;
        switch (step.action) {
        case TProjectAction::None:
            return;
        case TProjectAction::AskSaveFirst:
            switch (MessageBox(Lang(u"lbl_Save_Info_Caption"), infoTitle, MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDYES:
                next.event = TProjectEvent::SaveFirstYes;
                next.exists = FileExists(ProjectFileName);
                next.hasContent = StoryboardHasContent();
                break;
            case IDNO:
                next.event = TProjectEvent::SaveFirstNo;
                break;
            default:
                next.event = TProjectEvent::SaveFirstCancel;
            }
            break;
        case TProjectAction::ShowNothingToSave:
            MessageBox(Lang(u"INF_HasSlideShowFile"), infoTitle, MB_OK | MB_ICONINFORMATION);
            return;
        case TProjectAction::AskFileName: {
            QString file = ChooseSaveFile(QString(), ProjectFilter(), QString());
            const QString ext = QString::fromStdU16String(kProjectExtension);
            if (!file.isEmpty() && !IsProjectFileName(file.toStdU16String()))
                file += ext;
            next.event = file.isEmpty() ? TProjectEvent::NameCancelled : TProjectEvent::NameChosen;
            next.path = file.toStdU16String();
            next.exists = QFileInfo::exists(file);
            break;
        }
        case TProjectAction::AskOverwrite:
            next.event = MessageBox(Lang(u"INF_CoverProjectFile"), infoTitle, MB_YESNO | MB_ICONQUESTION) == IDYES
                             ? TProjectEvent::OverwriteYes
                             : TProjectEvent::OverwriteNo;
            break;
        case TProjectAction::ShowWriteFailed: {
            // A text too long for the project file is named with the message,
            // and so is the system's reason a write was refused.
            const QString tooLong = QString::fromStdU16String(saveTooLong_);
            MessageBox(!saveRefusal_.isEmpty() ? saveRefusal_
                       : tooLong.isEmpty()     ? Lang(u"INF_FileIsInUseing")
                                               : Lang(u"INF_FileIsInUseing") + '\n' + tooLong,
                       infoTitle, MB_OK | MB_ICONINFORMATION);
            return;
        }
        case TProjectAction::Write:
            ProcessMessages();
            next.event = WriteProject(step.path) ? TProjectEvent::Written : TProjectEvent::WriteFailed;
            if (next.event == TProjectEvent::Written)
                titlesLeftOut_ = false;
            break;
        case TProjectAction::Load:
            // A project file that does not exist, or is no project, changes
            // nothing; the user is told why.
            if (!LoadProjectFile(step.path))
                return;
            projectLoaded_ = true;
            next.event = TProjectEvent::Loaded;
            break;
        }
        if (next.event == TProjectEvent::Written || next.event == TProjectEvent::Loaded) {
            HasProjectFile = true;
            ProjectFileName = step.path;
            SetProjectCaption();
        }
        input = next;
    }
}

bool TMainForm::WriteProject(const std::u16string& path)
{
    const TSaveResult result = SaveProject(ProjectWork(), path);
    saveTooLong_ = result.status == TSaveStatus::TextTooLong ? result.tooLong : std::u16string();
    // A write the system refused is told with its reason.
    saveRefusal_.clear();
    if (result.status == TSaveStatus::WriteFailed && win::ErrorKind(result.systemError) == ERROR_DISK_FULL)
        saveRefusal_ = Fill(Lang(u"INF_NoSpaceForFolder"), "%s",
                            QString::fromStdString(std::filesystem::path(path).parent_path().string()));
    else if (result.status == TSaveStatus::WriteFailed && result.systemError != 0)
        saveRefusal_ = Fill(Lang(u"INF_ProjectNotSaved"), "%s",
                            QString::fromStdString(win::SystemErrorText(result.systemError)));
    if (!saveRefusal_.isEmpty())
        WriteLog("Project not saved: " + QString::fromStdU16String(path).toStdString() + ": " +
                 win::SystemErrorText(result.systemError));
    return result.Saved();
}

// Empties the storyboard and places the project: one titleset per title
// with its clips, the output settings, the menu; the files it names that
// are gone and the values it holds that the program does not take are
// listed together at the end. A file that is no project changes nothing.
bool TMainForm::LoadProjectFile(const std::u16string& path)
{
    const TLoadedProject project = LoadProject(path);
    if (!project.readable) {
        TellProjectNotOpened(path, project);
        return false;
    }
    titlesLeftOut_ = project.titlesLeftOut > 0;
    // What saves of this project cut off in earlier runs left beside it.
    win::RemoveStaleReplacements(win::ToUtf8(path));
    HighlightPageButton(mpEdit);
    ShowPage(mpEdit, false);
    ProcessMessages();
    // The clip files left out, each with why, then the menu's files that are gone.
    QStringList missing;

    // The storyboard and the menu's titles are emptied; one titleset
    // remains, with a new timeline. The menu takes its titles and pages
    // once the storyboard is placed.
    if (Menu)
        Menu->BeginProjectLoad();
    DestroyTimelines();
    ResetStoryboardTree();
    CurrentTitleset = 0;
    CreateTitlesetTimeline();
    const int titles = int(project.titles.size());
    auto* progress = new TProcessForm(Handle(), LoadingProgressText(0, size_t(titles)));
    progress->Show();
    auto* label = dynamic_cast<TRKLabel*>(progress->FindComponent(QStringLiteral("lblinfo")));
    // Drawn while they fill, the timelines would cost a drawing of the
    // titleset for every clip placed.
    HoldTimelines(true);
    for (int r = 0; r < titles; ++r) {
        if (label)
            label->SetCaption(LoadingProgressText(size_t(r), size_t(titles)));
        ProcessMessages();
        if (r > 0)
            CurrentTitleset = AddTitleset();
        for (const ClipInfo& record : project.titles[size_t(r)]) {
            ProcessMessages();
            if (const QString leftOut = PlaceProjectClip(CurrentTitleset, record); !leftOut.isEmpty())
                missing << leftOut;
            if (ProjectClipPlaced)
                ProjectClipPlaced();
        }
    }
    HoldTimelines(false);
    RefreshTitlesetLabels();
    ShowInfoPanel(3, 0);
    ShowOverlayPicture(0);
    SetSourceListMode(true);
    if (auto* b = Control<vcl::TControl>("btnDelSlide"))
        b->SetEnabled(TitlesetCount() > 1);
    SetOutputSettings(project.output);
    delete progress;

    if (Menu) {
        // The menu holds one title for each titleset, whatever the file held.
        Menu->EndProjectLoad(TitlesetCount(), project.menuXml);
        ReplaceMissingMenuFiles(missing);
    }
    if (project.titlesLeftOut > 0)
        MessageBox(Fill(Fill(Lang(u"INF_ProjectTitlesLeftOut"), "%d", QString::number(kMaxTitlesets)), "%d",
                        QString::number(project.titlesLeftOut)),
                   Lang(u"Info_Title"), MB_OK | MB_ICONINFORMATION);
    TellTitlesLongerThanTheDisc();
    ListLoadProblems(project, missing);
    // The gauge counts the opened menu's music too.
    RecountMenuMusic();
    return true;
}

void TMainForm::HoldTimelines(bool hold)
{
    StoryBoardReelpress->setUpdatesEnabled(!hold);
    if (!hold)
        ShowCurrentTimeline();
}

// One message naming the file and why it is no project; the log line
// carries the reader's or the system's own words.
void TMainForm::TellProjectNotOpened(const std::u16string& path, const TLoadedProject& project)
{
    const QString file = QString::fromStdU16String(path);
    QString why;
    switch (project.fault) {
    case TProjectFault::Missing: why = Lang(u"INF_ProjectMissing"); break;
    case TProjectFault::NotAFile: why = Lang(u"INF_ProjectNotAFile"); break;
    case TProjectFault::CannotRead:
        why = Fill(Lang(u"INF_ProjectCannotRead"), "%s", QString::fromStdString(project.systemError));
        break;
    case TProjectFault::Empty: why = Lang(u"INF_ProjectEmpty"); break;
    case TProjectFault::CutShort: why = Lang(u"INF_ProjectCutShort"); break;
    case TProjectFault::NestedTooDeep: why = Lang(u"INF_ProjectNestedTooDeep"); break;
    case TProjectFault::OtherVersion: why = Lang(u"INF_ProjectOtherVersion"); break;
    default: why = Lang(u"INF_ProjectNotAProject"); break;
    }
    WriteLog("Project not opened: " + file.toStdString() + ": " + why.toStdString() + " (" + project.systemError +
             ")");
    MessageBox(Fill(Fill(Lang(u"INF_ProjectNotOpened"), "%s", file), "%s", why), Lang(u"Info_Title"),
               MB_OK | MB_ICONERROR);
}

// The load's error window: the files that are gone, and the values the
// program does not take with the clip and field and what became of them.
void TMainForm::ListLoadProblems(const TLoadedProject& project, QStringList missing)
{
    for (const TValueProblem& p : project.problems) {
        const QString place =
            p.title < 0 ? Lang(u"INF_ProjectOutputPlace")
                        : Fill(Fill(Fill(Lang(u"INF_ProjectClipPlace"), "%d", QString::number(p.title + 1)), "%d",
                                    QString::number(p.clip + 1)),
                               "%s", QString::fromStdU16String(std::filesystem::path(p.file).filename().u16string()));
        const QString range = Fill(Fill(Lang(u"INF_ProjectRange"), "%s", Number(p.low)), "%s", Number(p.high));
        const QString outcome = p.outcome == TValueProblem::Outcome::ClipLeftOut ? Lang(u"INF_ProjectClipLeftOut")
                                : p.outcome == TValueProblem::Outcome::SettingKept
                                    ? Lang(u"INF_ProjectSettingKept")
                                    : Fill(Lang(u"INF_ProjectDefaultUsed"), "%s", Number(p.replacement));
        const QString value = std::isnan(p.value) ? Lang(u"INF_ProjectNotANumber") : Number(p.value);
        QString line = Lang(u"INF_ProjectBadValue");
        for (const QString& part : {place, QString::fromStdU16String(p.field), value, range, outcome})
            line = Fill(line, "%s", part);
        missing << line;
    }
    if (!missing.isEmpty())
        ShowMissingFiles(missing, Lang(project.problems.empty() ? u"Add_Error_File_to_Form"
                                                                : u"INF_ProjectLoadProblems"));
}

// Menu pictures, music and title thumbnails of a loaded project whose files
// are gone: listed, and replaced by the fallback picture, no music and no
// thumbnail path.
void TMainForm::ReplaceMissingMenuFiles(QStringList& missing)
{
    const std::u16string fallback =
        win::ToUtf16(win::ProgramPath().parent_path().string()) + u"/templates/Landscape/sea1/midbackgnd.jpg";
    auto gone = [](const std::u16string& file) {
        const QString name = QString::fromStdU16String(file);
        return !name.trimmed().isEmpty() && !QFileInfo::exists(name);
    };
    MGHandle host = Menu->PageHost();
    for (;;) {
        auto* page = static_cast<MDPageHandle>(MGGetCurrentPage(host));
        if (page) {
            std::vector<char16_t> buffer(261, u'\0');
            MDGetXmlBkgdPic(page, reinterpret_cast<WCHAR*>(buffer.data()), 260);
            if (const std::u16string picture = FieldText(buffer); gone(picture)) {
                missing << QString::fromStdU16String(picture);
                MDSetBackgndPicture(page, reinterpret_cast<const WCHAR*>(fallback.c_str()));
            }
            std::fill(buffer.begin(), buffer.end(), u'\0');
            MDGetBackgndAudio(page, reinterpret_cast<WCHAR*>(buffer.data()), 260);
            if (const std::u16string music = FieldText(buffer); gone(music)) {
                missing << QString::fromStdU16String(music);
                MDSetBackgndAudio(page, reinterpret_cast<const WCHAR*>(u""));
            }
        }
        if (MGNextMenuPage(host) == 0)
            break;
    }
    for (int i = 0; i < Menu->TitleCount(); ++i) {
        std::vector<char16_t> buffer(MAX_PATH + 1, u'\0');
        TLGetTitleThumbnailPath(Menu->TitleList(), i, reinterpret_cast<WCHAR*>(buffer.data()));
        if (const std::u16string thumb = FieldText(buffer); gone(thumb)) {
            missing << QString::fromStdU16String(thumb);
            TLSetTitleThumbnailPath(Menu->TitleList(), i, reinterpret_cast<const WCHAR*>(u" "));
        }
    }
}
