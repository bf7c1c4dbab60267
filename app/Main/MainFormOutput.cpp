// The main window's output page: the disc estimate, the space labels, the
// burner list and disc check, and the job start.
#include "MainForm.h"

#include "ConverterForm.h"
#include "DiskSpace.h"
#include "ErrorInfo.h"
#include "Folders.h"
#include "Menu.h"
#include "MessageBoxes.h"
#include "OpenLink.h"
#include "QZLogFile.h"
#include "QZ_DiscScribe.h"
#include "QzBurnErrors.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "RKGaugeBar.h"
#include "RKGroupBox.h"
#include "RKLabel.h"
#include "RKSpinEdit.h"
#include "ResetPath.h"
#include "SysConfigs.h"
#include "TextRoutines.h"
#include "WinText.h"
#include "WindowTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

QString Utf16(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

QString Lang(const char16_t* key)
{
    return LangText(key, {});
}

// Megabytes as the page shows them: "#0.00" followed by "M".
QString MegabyteText(double mb)
{
    return QString::number(mb, 'f', 2) + QLatin1Char('M');
}

// The folder part of a file name (the text before its last "/").
QString FolderOf(const QString& file)
{
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : file.left(slash);
}

// Free megabytes of the file system holding the folder; negative when the
// query failed (a folder whose space is unknown never counts as empty).
double FreeMegabytes(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return -1;
    std::error_code ec;
    std::filesystem::path path(folder.toStdString());
    while (!path.empty() && !std::filesystem::exists(path, ec) && path != path.parent_path())
        path = path.parent_path();
    const auto info = std::filesystem::space(path, ec);
    if (ec)
        return -1;
    return double(info.available) / 1024 / 1024;
}

QString FreeSpaceText(const QString& folder)
{
    const double mb = FreeMegabytes(folder);
    return mb < 0 ? QStringLiteral("?") : MegabyteText(mb);
}

// Two paths lie on one file system (the nearest existing folder of each).
bool SameFileSystem(const QString& a, const QString& b)
{
    auto device = [](const QString& p) -> std::filesystem::path {
        std::error_code ec;
        std::filesystem::path path(p.toStdString());
        while (!path.empty() && !std::filesystem::exists(path, ec) && path != path.parent_path())
            path = path.parent_path();
        return path;
    };
    std::error_code ec;
    const auto pa = device(a), pb = device(b);
    if (pa.empty() || pb.empty())
        return false;
    struct stat sa {}, sb {};
    return ::stat(pa.c_str(), &sa) == 0 && ::stat(pb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// The volume label takes only letters, digits, spaces and backspace.
bool VolumeLabelKey(QChar key)
{
    const char16_t c = key.unicode();
    return c == 8 || c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

struct QualityRates {
    int estimate, video, maxVideo;
};
constexpr QualityRates kQualityRates[] = {{5120, 4000, 4800}, {7520, 6000, 7200}, {10112, 8000, 9600}};

// The minutes a disc of that many MB holds at an estimate rate (kbit/s).
int DiscMinutes(int capacityMB, int rate)
{
    return rate > 0 ? int(double(capacityMB) * 1000 * 8 / rate / 60 + 0.5) : 0;
}

// A language text with its placeholders ("%s", "%d") filled in order, in
// one pass: a value is never read as a placeholder.
QString Filled(const QString& pattern, const QStringList& values)
{
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const QChar kind = pattern[i + 1];
            if (kind == '%' || ((kind == 's' || kind == 'd') && next < values.size())) {
                out += kind == '%' ? QStringLiteral("%") : values[next++];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// How long the volume label's hint stays after a refused character.
constexpr int kLabelHintMs = 6000;

} // namespace

// ---- making ----

void TMainForm::BindOutputControls()
{
    edtLV = Control<TRKEdit>("edtLV");
    rbDVD = Control<TRKRadioButton>("rbDVD");
    rbDVDFolder = Control<TRKRadioButton>("rbDVDFolder");
    rbISO = Control<TRKRadioButton>("rbISO");
    rbNTSC = Control<TRKRadioButton>("rbNTSC");
    rbPAL = Control<TRKRadioButton>("rbPAL");
    rb43 = Control<TRKRadioButton>("rb43");
    rb169 = Control<TRKRadioButton>("rb169");
    gbDVDOptions = Control<TRKGroupBox>("gbDVDOptions");
    gbDVDFolder = Control<TRKGroupBox>("gbDVDFolder");
    gbISOOptions = Control<TRKGroupBox>("gbISOOptions");
    cbDriver = Control<TRKComboBox>("cbDriver");
    lblDirverInfo = Control<TRKLabel>("lblDirverInfo");
    SEdtBurnTime = Control<TRKSpinEdit>("SEdtBurnTime");
    beDVDOutDir = Control<TRKButtonEdit>("beDVDOutDir");
    edtISOFileName = Control<TRKButtonEdit>("edtISOFileName");
    lblDVDNeedDisk = Control<TRKLabel>("lblDVDNeedDisk");
    lblDVDSpareDisk = Control<TRKLabel>("lblDVDSpareDisk");
    lblISONeedDisk = Control<TRKLabel>("lblISONeedDisk");
    lblISOSpareDisk = Control<TRKLabel>("lblISOSpareDisk");
    btnStart = Control<TRKButton>("btnStart");
    const QObject* required[] = {edtLV, rbDVD, rbDVDFolder, rbISO, rbNTSC, rbPAL, rb43, rb169, gbDVDOptions,
                                 gbDVDFolder, gbISOOptions, cbDriver, lblDirverInfo, SEdtBurnTime, beDVDOutDir,
                                 edtISOFileName, lblDVDNeedDisk, lblDVDSpareDisk, lblISONeedDisk,
                                 lblISOSpareDisk, btnStart, cbDVDType};
    if (std::any_of(std::begin(required), std::end(required), [](const QObject* c) { return !c; }))
        throw std::runtime_error("The main window's form file lacks one of the output page's controls");
}

// The controls' events, the seams' defaults and the burner library's window.
void TMainForm::InitOutputPage()
{
    BindOutputControls();
    auto onClick = [this](TRKRadioButton* rb, void (TMainForm::*handler)(QObject*)) {
        connect(rb->Button(), &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(nullptr); });
    };
    onClick(rbDVD, &TMainForm::rbDVDClick);
    onClick(rbDVDFolder, &TMainForm::rbDVDFolderClick);
    onClick(rbISO, &TMainForm::rbISOClick);
    cbDVDType->OnChange = [this](QObject* s) { cbDVDTypeChange(s); };
    cbVideoquality->OnChange = [this](QObject* s) { cbDVDTypeChange(s); };
    cbVideoquality->OnDropDown = [this](QObject* s) { cbVideoqualityDropDown(s); };
    beDVDOutDir->OnButtonClick = [this](QObject* s) { beDVDOutDirButtonClick(s); };
    beDVDOutDir->OnChange = [this](QObject* s) { beDVDOutDirChange(s); };
    edtISOFileName->OnButtonClick = [this](QObject* s) { edtISOFileNameButtonClick(s); };
    edtISOFileName->OnChange = [this](QObject* s) { edtISOFileNameChange(s); };
    if (auto* b = Control<TRKButton>("btnDVDOutDir"))
        b->OnClick = [this](QObject* s) { btnDVDOutDirClick(s); };
    if (auto* b = Control<TRKButton>("btnISOOutDir"))
        b->OnClick = [this](QObject* s) { btnISOOutDirClick(s); };
    btnStart->OnClick = [this](QObject* s) { btnStartClick(s); };
    // A DVD's volume label holds at most 32 characters.
    edtLV->SetMaxLength(int(kMaxVolumeLabel));
    edtLV->OnKeyPress = [this](QObject* s, QChar& key) { edtLVKeyPress(s, key); };
    edtLV->OnChange = [this](QObject*) { KeepVolumeLabelChars(); };
    SEdtBurnTime->SetMinValue(1);
    SEdtBurnTime->SetMaxValue(100);
    SEdtBurnTime->SetValue(1);
    copies_ = 1;
    SEdtBurnTime->OnChange = [this](QObject* s) { SEdtBurnTimeChange(s); };

    MessageBox = [this](const QString& text, const QString& caption, uint32_t flags) {
        return ShowMessageBoxText(this, text.toStdString(), caption.toStdString(), flags);
    };
    ChooseFolder = [this](const QString& title, const QString& start) {
        std::string folder = start.toStdString();
        return SelectDirectory(this, title.toStdString(), "/", sdNewUI, folder) ? QString::fromStdString(folder)
                                                                                 : QString();
    };
    ChooseSaveFile = [this](const QString& title, const QString& filter, const QString& start) {
        return SaveFileDialog(this, title, filter, start);
    };
    ChooseOpenFile = [this](const QString& title, const QString& filter, const QString& start) {
        return OpenFileDialog(this, title, filter, start);
    };
    ResetPathDialog = [this](int status, double tempNeed, double outputNeed) {
        return ShowResetPathDialog(this, status, tempNeed, outputNeed);
    };
    ShowMissingFiles = [this](const QStringList& files, const QString& heading) {
        TErrorInfoForm form(this, files, heading);
        form.ShowModal();
    };
    RunConverter = [this](std::vector<TimelineDocument*> documents, int64_t bytes, int copies,
                          const TBurnInfo& info) { return ShowConverter(this, std::move(documents), bytes, copies, info); };
    CloseJob = [] { return CloseRunningConverter(); };

    ShowOutputGroup(gbDVDOptions);
    lblDirverInfo->SetVisible(false);
    // The burner library answers this window; its list arrives as a message.
    BNRegisterMsgHwnd(Handle());
    BNCheckNeroVersion();
    BNCheckBurnDriver();
}

// ---- estimates ----

int TMainForm::EstimateRate(int quality)
{
    return quality >= 0 && quality < 3 ? kQualityRates[quality].estimate : 0;
}

int TMainForm::DiscCapacityMB(int discType)
{
    return discType == 0 ? 4700 : 8500;
}

int64_t TMainForm::JobBytesNeeded(double seconds, int quality)
{
    return int64_t(std::llround(seconds * EstimateRate(quality) * 1024.0 / 8));
}

double TMainForm::TotalProgramSeconds() const
{
    double total = 0;
    for (int i = 0; i < TitlesetCount(); ++i)
        if (const double length = TitlesetLength(i); length > 0)
            total += length;
    return total + MenuMusicLength;
}

void TMainForm::RefreshUsageGauge()
{
    const double seconds = TotalProgramSeconds();
    const int rate = EstimateRate(cbVideoquality->ItemIndex());
    gbDVDVolume->SetPosition(int(seconds * rate / 8 / 1024));
    if (!lblTimerInfo)
        return;
    const int capacity = DiscCapacityMB(cbDVDType->ItemIndex() == 1 ? 1 : 0);
    const int minutes = int(seconds / 60 + 0.5);
    const int discMinutes = DiscMinutes(capacity, rate);
    lblTimerInfo->SetCaption(QStringLiteral("%1/%2 ").arg(minutes).arg(discMinutes) + Lang(u"LBL_Time_Tag"));
}

void TMainForm::TellTitlesLongerThanTheDisc()
{
    const int discMinutes = DiscMinutes(DiscCapacityMB(cbDVDType->ItemIndex() == 1 ? 1 : 0),
                                        EstimateRate(cbVideoquality->ItemIndex()));
    QStringList longer;
    for (int i = 0; i < TitlesetCount(); ++i)
        if (const double length = TitlesetLength(i); discMinutes > 0 && length > discMinutes * 60.0)
            longer << QStringLiteral("Titleset%1 (%2)")
                          .arg(i + 1)
                          .arg(QString::fromStdString(FormatSecondsHMSPadded(uint32_t(length + 0.5))));
    if (!longer.isEmpty())
        MessageBox(Filled(Lang(u"INF_ProjectTitlesTooLong"), {QString::number(discMinutes), longer.join(QStringLiteral(", "))}),
                   Lang(u"Info_Title"), MB_OK | MB_ICONINFORMATION);
}

void TMainForm::RefreshSpaceLabels()
{
    const QString temp = Utf16(SysConfig.ReadString(u"System", u"TempPath", u""));
    const double needed = TotalProgramSeconds() * EstimateRate(cbVideoquality->ItemIndex()) * 0.125 / 1024;
    auto show = [&](const QString& output, TRKLabel* spare, TRKLabel* need) {
        spare->SetCaption(FreeSpaceText(output));
        const bool apart = !SameFileSystem(output.trimmed(), temp);
        need->SetCaption(MegabyteText(apart ? needed : 2 * needed));
    };
    if (rbDVDFolder->Checked())
        show(beDVDOutDir->Text(), lblDVDSpareDisk, lblDVDNeedDisk);
    else if (rbISO->Checked())
        show(FolderOf(edtISOFileName->Text()), lblISOSpareDisk, lblISONeedDisk);
}

// ---- output kind ----

void TMainForm::ShowOutputGroup(TRKGroupBox* shown)
{
    for (TRKGroupBox* g : {gbDVDOptions, gbDVDFolder, gbISOOptions})
        g->SetVisible(g == shown);
}

void TMainForm::RerunOutputKind()
{
    if (rbDVDFolder->Checked())
        rbDVDFolderClick();
    else if (rbISO->Checked())
        rbISOClick();
}

void TMainForm::rbDVDClick(QObject*)
{
    ShowOutputGroup(gbDVDOptions);
    RefreshSpaceLabels();
}

void TMainForm::rbDVDFolderClick(QObject*)
{
    ShowOutputGroup(gbDVDFolder);
    std::u16string folder = SysConfig.ReadString(u"System", u"DVDFolderOutPath", u"");
    if (folder.empty()) {
        folder = win::ToUtf16(GetMyDocumentsFolder()) + SysConfig.ReadString(u"System", u"name", u"") + u"/DVD";
        SysConfig.WriteString(u"System", u"DVDFolderOutPath", folder);
        ForceDirectoriesW(folder);
    }
    beDVDOutDir->SetText(Utf16(folder));
    RefreshSpaceLabels();
}

void TMainForm::rbISOClick(QObject*)
{
    ShowOutputGroup(gbISOOptions);
    edtISOFileName->SetText(Utf16(MakeISOFileName()));
    RefreshSpaceLabels();
}

// The quality items name what their rates give: the lowest rate plays the
// longest. Each text gets the minutes a disc of the chosen type holds at its
// rate in place of its "%d".
void TMainForm::ShowQualityNames()
{
    static const char16_t* const keys[] = {u"GB_Videoquality_Highest", u"GB_Videoquality_Normal",
                                           u"GB_Videoquality_Low"};
    const int capacity = DiscCapacityMB(cbDVDType->ItemIndex() == 1 ? 1 : 0);
    for (int i = 0; i < 3 && i < cbVideoquality->Items().Count(); ++i) {
        const QString minutes = QString::number(DiscMinutes(capacity, kQualityRates[i].estimate));
        cbVideoquality->ComboWidget()->setItemText(i, Lang(keys[i]).replace(QLatin1String("%d"), minutes));
    }
}

void TMainForm::cbDVDTypeChange(QObject*)
{
    ShowQualityNames();
    gbDVDVolume->SetGaugeMode(cbDVDType->ItemIndex() != 0 ? GMD9 : GMD5);
    RefreshUsageGauge();
    if (CurrentPage == mpOutput)
        RefreshSpaceLabels();
}

void TMainForm::cbVideoqualityDropDown(QObject*)
{
    const QFontMetrics metrics(cbVideoquality->ComboWidget()->font());
    int widest = 100;
    for (const QString& text : cbVideoquality->ItemTexts())
        widest = std::max(widest, metrics.horizontalAdvance(text));
    cbVideoquality->ComboWidget()->view()->setMinimumWidth(widest + 36);
}

// ---- folder and image ----

void TMainForm::beDVDOutDirButtonClick(QObject*)
{
    QString start = beDVDOutDir->Text();
    for (;;) {
        const QString picked = ChooseFolder(Lang(u"INF_Select_Folder"), start);
        if (picked.isEmpty())
            return;
        if (!QFileInfo(picked).isDir()) {
            MessageBox(Lang(u"INF_Folder_UnExists"), Lang(u"Info_Title"), MB_OK | MB_ICONINFORMATION);
            continue;
        }
        // The root of the file system is no place for a DVD folder.
        if (QDir(picked).isRoot()) {
            MessageBox(Lang(u"INF_InvalidFolder"), Lang(u"Info_Title"), MB_OK | MB_ICONINFORMATION);
            return;
        }
        // A folder the job could not fill is refused now, not after the encode.
        if (!AcceptOutputFolder(picked, kSpaceDVDFolder, false)) {
            start = picked;
            continue;
        }
        beDVDOutDir->SetText(picked);
        return;
    }
}

void TMainForm::beDVDOutDirChange(QObject*)
{
    SysConfig.WriteString(u"System", u"DVDFolderOutPath", beDVDOutDir->Text().toStdU16String());
    lblDVDSpareDisk->SetCaption(FreeSpaceText(beDVDOutDir->Text()));
}

// Shows the folder in the desktop's file manager (made first when missing);
// where none can be started the user is told which folder it is.
void TMainForm::OpenOutputFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    ForceDirectoriesW(folder.toStdU16String());
    if (!QFileInfo(folder).isDir())
        MessageBox(Lang(u"INF_Folder_UnExists"), Lang(u"Info_Title"), MB_OK | MB_ICONINFORMATION);
    else if (!OpenLink(folder))
        MessageBox(Lang(u"INF_NoFileManager") + QLatin1Char('\n') + folder, Lang(u"Info_Title"),
                   MB_OK | MB_ICONINFORMATION);
}

void TMainForm::btnDVDOutDirClick(QObject*)
{
    OpenOutputFolder(beDVDOutDir->Text().trimmed());
}

void TMainForm::edtISOFileNameButtonClick(QObject*)
{
    const QString file =
        ChooseSaveFile(QString(), QStringLiteral("ISO File(*.iso)|*.iso"), Utf16(MakeISOFileName()));
    if (file.isEmpty())
        return;
    const QString named = file.endsWith(QLatin1String(".iso"), Qt::CaseInsensitive) ? file : file + ".iso";
    if (!AcceptOutputFolder(FolderOf(named), kSpaceISOImage, false))
        return;
    edtISOFileName->SetText(named);
    SysConfig.WriteString(u"System", u"ISOOutPath", FolderOf(named).toStdU16String());
}

void TMainForm::edtISOFileNameChange(QObject*)
{
    lblISOSpareDisk->SetCaption(FreeSpaceText(FolderOf(edtISOFileName->Text())));
}

void TMainForm::btnISOOutDirClick(QObject*)
{
    OpenOutputFolder(FolderOf(edtISOFileName->Text()));
}

// A character the volume label cannot hold is refused, and the hint beside
// the field says why.
void TMainForm::edtLVKeyPress(QObject*, QChar& key)
{
    if (VolumeLabelKey(key))
        return;
    key = QChar(0);
    ShowVolumeLabelHint();
}

// Text that came in another way (pasted, a project) keeps only what a label
// holds; the hint tells when something went.
void TMainForm::KeepVolumeLabelChars()
{
    const QString text = edtLV->Text();
    QString kept;
    for (QChar c : text)
        if (c.unicode() != 8 && VolumeLabelKey(c))
            kept += c;
    if (kept == text)
        return;
    const int caret = edtLV->Field()->cursorPosition() - int(text.size() - kept.size());
    edtLV->SetText(kept);
    edtLV->Field()->setCursorPosition(std::clamp(caret, 0, int(kept.size())));
    ShowVolumeLabelHint();
}

void TMainForm::ShowVolumeLabelHint()
{
    auto* hint = Control<TRKLabel>("lblLVInfo");
    if (!hint)
        return;
    hint->SetCaption(Lang(u"INF_VolumeLabelChars"));
    hint->SetVisible(true);
    if (!labelHintTimer_) {
        labelHintTimer_ = new QTimer(this);
        labelHintTimer_->setSingleShot(true);
        connect(labelHintTimer_, &QTimer::timeout, this, [hint] { hint->SetVisible(false); });
    }
    labelHintTimer_->start(kLabelHintMs);
}

// The copies stay from 1 to 100: any other number, or a text starting
// with "0", puts the last good number back.
void TMainForm::SEdtBurnTimeChange(QObject*)
{
    const QString text = SEdtBurnTime->Text();
    int i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        i = 1;
    int64_t n = 0;
    for (; i < text.size() && text[i].isDigit() && n < 1000; ++i)
        n = n * 10 + text[i].digitValue();
    if (negative)
        n = -n;
    if (n > 100 || n < 1 || text.startsWith(QLatin1Char('0'))) {
        SEdtBurnTime->SetText(QString::number(copies_));
        return;
    }
    copies_ = int(n);
}

// ---- burners ----

void TMainForm::FillBurnerList()
{
    cbDriver->Clear();
    const int count = BNGetBurnDriverCount();
    if (count < 1) {
        lblDirverInfo->SetCaption(Lang(u"INF_NotDVDDriver"));
        lblDirverInfo->SetVisible(true);
        return;
    }
    lblDirverInfo->SetVisible(false);
    for (int i = 0; i < count; ++i)
        if (const WCHAR* name = BNGetBurnDriverName(i))
            cbDriver->Items().Add(QString::fromUtf16(reinterpret_cast<const char16_t*>(name)));
    cbDriver->SetItemIndex(0);
}

// The waiting window is asked for first: the library's answer, posted
// after it, arrives inside the window's loop.
void TMainForm::StartDiscCheck()
{
    PostMessage(Handle(), mainmsg::kShowDiscCheck, 0, 0);
    BNGetDiskInfo(cbDriver->ItemIndex());
}

void TMainForm::FinishOutputPage()
{
    BNRegisterMsgHwnd(nullptr);
    if (HandleAllocated())
        KillTimer(Handle(), maintimer::kSpaceLabels);
}

void TMainForm::DiscScribeNotify(vcl::Message& m)
{
    switch (m.wParam & 0xFF) {
    case DISCSCRIBE_DRIVES_READY:
        FillBurnerList();
        break;
    case DISCSCRIBE_DISC_CHECKED:
        if (m.lParam != 0) {
            WriteLog("DISCSCRIBE_EVENT Faild");
            if (MessageBox(DiscCheckQuestion(m.lParam), Lang(u"Info_Title"), MB_YESNO | MB_ICONINFORMATION) == IDYES)
                BNGetDiskInfo(cbDriver->ItemIndex());
            else
                FreeDiscCheck();
            break;
        }
        FreeDiscCheck();
        PostMessage(Handle(), mainmsg::kStartJob, 0, 0);
        break;
    default:
        break;
    }
}

// What the disc check found, asked as a question: a burner that cannot be
// opened is named with the cause libburn or the system gave, not taken for
// a disc that cannot be written.
QString TMainForm::DiscCheckQuestion(LPARAM reason) const
{
    if (reason != disc::BurnNoDrive)
        return Lang(u"INF_NotDVDDisk");
    const QString why = Utf16(win::CopyIn([](WCHAR* b, int n) { return BNGetDiskErrorText(b, n); }));
    QString text = Lang(u"INF_BurnerNotOpened").replace(QLatin1String("%s"), cbDriver->ComboText());
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    return text + QLatin1Char('\n') + Lang(u"INF_CheckAgain");
}

// ---- the output folder ----

// Why the job could not put its output into the folder: it is missing (and
// cannot be made, when make is true, in which case it is made), or it takes
// no files. Empty when it can.
QString TMainForm::OutputFolderProblem(const QString& folder, bool make) const
{
    if (folder.trimmed().isEmpty())
        return Lang(u"INF_NoFolderGiven");
    const std::filesystem::path path(folder.toStdString());
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        if (!make)
            return QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message());
        std::filesystem::create_directories(path, ec);
        if (ec)
            return QString::fromStdString(ec.message());
    }
    return QString::fromStdString(WhyFolderTakesNoFiles(folder.toStdString()));
}

// The room the estimate asks on the folder's file system (twice the titles
// when the work folder lies there too), told when it is short. When the
// output is chosen; at Start the reset-path dialog takes a short room.
QString TMainForm::OutputRoomProblem(const QString& folder, int kind) const
{
    int64_t neededMB = 0, outputMB = 0;
    const uint16_t status =
        CheckFreeSpace(folder.toStdU16String(), kind, cbVideoquality->ItemIndex(), TotalProgramSeconds(), neededMB,
                       outputMB);
    if ((status & 0xFF) == 0)
        return {};
    const QString temp = Utf16(SysConfig.ReadString(u"System", u"TempPath", u""));
    const int64_t wanted = SameFileSystem(folder, temp) ? 2 * outputMB : outputMB;
    return Filled(Lang(u"INF_OutputFolderNoRoom"), {FreeSpaceText(folder), MegabyteText(double(wanted))});
}

// Tells the user why the folder cannot take the job's output, naming it;
// true when it can. Room is looked at only when the folder is chosen.
bool TMainForm::AcceptOutputFolder(const QString& folder, int kind, bool atStart)
{
    QString why = OutputFolderProblem(folder, atStart);
    if (why.isEmpty() && !atStart)
        why = OutputRoomProblem(folder, kind);
    if (why.isEmpty())
        return true;
    MessageBox(Filled(Lang(u"INF_OutputFolderUnusable"), {folder.trimmed(), why}), Lang(u"Info_Title"),
               MB_OK | MB_ICONWARNING);
    return false;
}

// ---- the job ----

// The job never starts from the reset-path dialog: the paths chosen there
// are stored, the page takes them (see btnStartClick) and the next Start
// checks them.
bool TMainForm::CheckDiskSpace(const std::u16string& outputPath, int kind)
{
    int64_t tempNeed = 0, outputNeed = 0;
    const uint16_t status =
        CheckFreeSpace(outputPath, kind, cbVideoquality->ItemIndex(), TotalProgramSeconds(), tempNeed, outputNeed);
    if (status == 0)
        return true;
    ResetPathDialog(status, double(tempNeed), double(outputNeed));
    return false;
}

void TMainForm::btnStartClick(QObject*)
{
    const QString info = Lang(u"Info_Title");
    auto tell = [&](const char16_t* key, uint32_t icon = MB_ICONINFORMATION) {
        MessageBox(Lang(key), info, MB_OK | icon);
    };
    if (rbDVD->Checked()) {
        if (lblDirverInfo->Visible()) {
            tell(u"INF_NotDVDDriver");
            return;
        }
        if (!CheckDiskSpace({}, kSpaceDisc))
            return;
    } else if (rbISO->Checked()) {
        // The image's folder is made when missing; one that cannot be, or
        // takes no files, stops the start before anything is encoded.
        const QString folder = FolderOf(edtISOFileName->Text());
        if (!AcceptOutputFolder(folder, kSpaceISOImage, true))
            return;
        if (!CheckDiskSpace((folder + '/').toStdU16String(), kSpaceISOImage)) {
            edtISOFileName->SetText(Utf16(MakeISOFileName()));
            return;
        }
    } else {
        // Only a folder output makes its folder, and a folder that cannot
        // be made, or takes no files, stops the start.
        const QString folder = beDVDOutDir->Text().trimmed();
        if (!AcceptOutputFolder(folder, kSpaceDVDFolder, true)) {
            beDVDOutDir->setFocus();
            beDVDOutDir->SelectAll();
            return;
        }
        if (!CheckDiskSpace(folder.toStdU16String(), kSpaceDVDFolder)) {
            beDVDOutDir->SetText(Utf16(SysConfig.ReadString(u"System", u"DVDFolderOutPath", u"")));
            return;
        }
    }
    if (rbDVD->Checked()) {
        if (cbDriver->ComboText().isEmpty()) {
            tell(u"INF_BurnDriverError", MB_ICONERROR);
            return;
        }
        StartDiscCheck();
        return;
    }
    if (rbISO->Checked()) {
        const QString file = edtISOFileName->Text();
        if (QFileInfo::exists(file)) {
            QString text = Lang(u"INF_ISOFile_Exists");
            text = text.contains(QLatin1String("%s")) ? text.replace(QLatin1String("%s"), file) : text + ' ' + file;
            if (MessageBox(text, info, MB_YESNO | MB_ICONINFORMATION) != IDYES)
                return;
        }
    }
    KillTimer(Handle(), maintimer::kSpaceLabels);
    PostMessage(Handle(), mainmsg::kStartJob, 0, 0);
}

// The documents of the titlesets with a length, in storyboard order; false
// (with the error window shown) when a clip file of one of them is missing.
bool TMainForm::FillJobDocuments(std::vector<TimelineDocument*>& documents)
{
    QStringList missing;
    for (int i = 0; i < TitlesetCount(); ++i) {
        TimelineDocument* doc = TitlesetTimelineDoc(i);
        if (!doc || !(TitlesetLength(i) > 0))
            continue;
        if (CollectMissingClipFiles(doc, missing))
            documents.push_back(doc);
    }
    if (missing.isEmpty())
        return true;
    ShowMissingFiles(missing, Lang(u"INF_No_Exist_List"));
    return false;
}

TBurnInfo TMainForm::MakeBurnInfo() const
{
    TBurnInfo info;
    info.TempPath = SysConfig.ReadString(u"System", u"TempPath", u"");
    if (!info.TempPath.empty() && info.TempPath.back() != u'/')
        info.TempPath += u'/';
    info.OutputType = rbISO->Checked() ? kOutputISO : rbDVD->Checked() ? kOutputDisc : kOutputFolder;
    info.OutputPath = info.OutputType == kOutputFolder ? beDVDOutDir->Text().trimmed().toStdU16String()
                                                       : info.TempPath;
    if (Menu) {
        info.MenuData = Menu->MenuData();
        info.TitleList = Menu->TitleList();
    }
    info.VolumeLabel = edtLV->Text().left(int(kMaxVolumeLabel)).toStdU16String();
    info.DriveIndex = cbDriver->ItemIndex();
    // A burner's name is its address.
    info.Drive = cbDriver->ComboText().toStdU16String();
    info.ISOFile = edtISOFileName->Text().toStdU16String();
    info.TVStandard = rbNTSC->Checked() ? 0 : 1;
    info.Aspect = rb43->Checked() ? 0 : 1;
    const int quality = std::clamp(cbVideoquality->ItemIndex(), 0, 2);
    info.VideoBitrate = kQualityRates[quality].video;
    info.MaxBitrate = kQualityRates[quality].maxVideo;
    return info;
}

void TMainForm::StartJob()
{
    // The space labels rest while a job runs, whatever its output.
    KillTimer(Handle(), maintimer::kSpaceLabels);
    // The work folder: made when missing, else the user's own default one.
    // A folder that is there is the job's to check (and to refuse, saying
    // why, when it is not the user's alone).
    std::u16string temp = SysConfig.ReadString(u"System", u"TempPath", u"");
    if (temp.empty() || !(QFileInfo(Utf16(temp)).isDir() || MakeWorkFolder(win::ToUtf8(temp)))) {
        temp = DefaultWorkFolder(SysConfig.ReadString(u"System", u"name", u""));
        std::error_code ec;
        std::filesystem::create_directories(UserCacheFolder(), ec);
        MakeWorkFolder(win::ToUtf8(temp));
        SysConfig.WriteString(u"System", u"TempPath", temp);
    }
    std::vector<TimelineDocument*> documents;
    if (!FillJobDocuments(documents))
        return;
    if (documents.empty()) {
        MessageBox(Lang(u"INF_NOResource"), Lang(u"Info_Title"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const TBurnInfo info = MakeBurnInfo();
    const int64_t bytes = JobBytesNeeded(TotalProgramSeconds(), cbVideoquality->ItemIndex());
    jobRunning_ = true;
    const bool made = RunConverter(std::move(documents), bytes, copies_, info);
    jobRunning_ = false;
    // A made image keeps its name: the next job gets a fresh one.
    if (made && info.OutputType == kOutputISO)
        edtISOFileName->SetText(Utf16(MakeISOFileName()));
    SetTimer(Handle(), maintimer::kSpaceLabels, maintimer::kSpaceLabelsMs);
    // The window was asked to close while the job ran: now it can.
    if (closeAfterJob_) {
        closeAfterJob_ = false;
        PostMessage(Handle(), WM_CLOSE, 0, 0);
    }
}
