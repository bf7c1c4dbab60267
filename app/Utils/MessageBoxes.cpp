#include "MessageBoxes.h"

#include "MessageIcons.h"
#include "QZLogFile.h"
#include "RKSysUtils.h"
#include "SkinRoutines.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace {

struct BoxButton {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<BoxButton> ButtonsOf(uint32_t type)
{
    switch (type & 0x0F) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(uint32_t type)
{
    switch (type & 0x70) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A box stands centred over the window that asked for it: its owner, else
// the modal window up when it was asked for (the window manager may not yet
// have handed the activation to a dialog just shown), else the active
// window, else the program's main window; whatever the window manager does
// with a dialog: placed once it is laid out and before it is shown (Qt
// places a dialog before it knows its size, and one without an owner over
// the middle of the screen), again whenever its size changes while it
// shows, and once more when it first takes the activation with its frame
// known.
class CentredBox : public QMessageBox {
public:
    CentredBox(const QString& caption, const QString& text, QWidget* owner)
        : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, owner),
          asker_(owner ? owner->window() : Asking())
    {
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        Centre();
    }
    // The box lays itself out again after it shows (its size comes late on
    // a busy machine): it stays centred on its new size.
    void resizeEvent(QResizeEvent* e) override
    {
        QMessageBox::resizeEvent(e);
        if (isVisible())
            Centre();
    }
    bool event(QEvent* e) override
    {
        const bool handled = QMessageBox::event(e);
        if (e->type() == QEvent::WindowActivate && !framed_ && windowHandle() &&
            !windowHandle()->frameMargins().isNull()) {
            framed_ = true;
            Centre();
        }
        return handled;
    }

private:
    static QWidget* Asking()
    {
        QWidget* modal = QApplication::activeModalWidget();
        return modal ? modal : QApplication::activeWindow();
    }
    void Centre() { CenterWindow(asker_ && asker_->isVisible() ? asker_.data() : nullptr, this); }
    QPointer<QWidget> asker_;
    bool framed_ = false;
};

// The button Esc and the close box stand for.
int CancellingId(const std::vector<BoxButton>& buttons)
{
    for (int id : {IDCANCEL, IDNO, IDIGNORE})
        for (const BoxButton& b : buttons)
            if (b.id == id)
                return id;
    return buttons.front().id;
}

} // namespace

int ShowMessageBoxText(QWidget* owner, const std::string& text, const std::string& caption, uint32_t type)
{
    const std::vector<BoxButton> buttons = ButtonsOf(type);
    CentredBox box(QString::fromStdString(caption), QString::fromStdString(text), owner);
    vcl::SetMessageBoxIcon(box, IconOf(type));
    box.setTextFormat(Qt::PlainText);
    const int cancelId = CancellingId(buttons);
    for (const BoxButton& b : buttons) {
        QPushButton* button = box.addButton(b.button);
        if (b.id == cancelId)
            box.setEscapeButton(button);
    }
    const size_t byDefault = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(qobject_cast<QPushButton*>(box.button(buttons[byDefault].button)));
    box.exec();
    for (const BoxButton& b : buttons)
        if (box.clickedButton() == box.button(b.button))
            return b.id;
    return cancelId;
}

std::string MessageBoxCaption(uint32_t type)
{
    if ((type & MB_ICONWARNING) == MB_ICONWARNING)
        return "Warning";
    if (type & MB_ICONERROR)
        return "Error";
    if (type & MB_ICONQUESTION)
        return "Confirm";
    return "Information";
}

int ShowMessageBox(QWidget* owner, const std::string& text, uint32_t type)
{
    return ShowMessageBoxText(owner, text, MessageBoxCaption(type), type);
}

namespace {

// What a file dialog lists, for the folder it opens in.
enum class FileKind { Other, Video, Picture, Sound };

FileKind KindOfFilter(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QMimeDatabase types;
    int counts[4] = {};
    for (auto m = pattern.globalMatch(filter); m.hasNext();) {
        const QString type =
            types.mimeTypeForFile(QStringLiteral("a.") + m.next().captured(1), QMimeDatabase::MatchExtension).name();
        if (type.startsWith(QStringLiteral("video/")))
            ++counts[int(FileKind::Video)];
        else if (type.startsWith(QStringLiteral("image/")))
            ++counts[int(FileKind::Picture)];
        else if (type.startsWith(QStringLiteral("audio/")))
            ++counts[int(FileKind::Sound)];
        else
            ++counts[int(FileKind::Other)];
    }
    return FileKind(std::max_element(std::begin(counts), std::end(counts)) - std::begin(counts));
}

QString KindFolder(FileKind kind)
{
    QString folder;
    switch (kind) {
    case FileKind::Video: folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); break;
    case FileKind::Picture: folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case FileKind::Sound: folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation); break;
    case FileKind::Other: break;
    }
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

// The folder the last dialog of each kind went to in this run.
std::map<FileKind, QString>& LastFolders()
{
    static std::map<FileKind, QString> folders;
    return folders;
}

void RememberFolder(const QString& filter, const QString& folder)
{
    if (!folder.isEmpty())
        LastFolders()[KindOfFilter(filter)] = folder;
}

} // namespace

QString DialogStartFolder(const QString& filter)
{
    const FileKind kind = KindOfFilter(filter);
    const auto last = LastFolders().find(kind);
    if (last != LastFolders().end() && QDir(last->second).exists())
        return last->second;
    return KindFolder(kind);
}

bool SelectDirectory(QWidget* owner, const std::string& caption, const std::string& root, int options,
                     std::string& folder)
{
    if (!folder.empty() && !QDir(QString::fromStdString(folder)).exists())
        folder.clear();
    QFileDialog dialog(owner, QString::fromStdString(caption));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, (options & sdShowFiles) == 0);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    const std::string start = folder.empty() ? root : folder;
    dialog.setDirectory(start.empty() ? DialogStartFolder({}) : QString::fromStdString(start));
    if (!folder.empty())
        dialog.selectFile(QString::fromStdString(folder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = QDir::cleanPath(dialog.selectedFiles().constFirst());
    if (!QDir(chosen).exists())
        return false;
    folder = chosen.toStdString();
    return true;
}

namespace {

// "Text (*.a;*.b)" and "*.a;*.b" give "Text" and {"*.a", "*.b"}.
QString DescriptionOf(const QString& text)
{
    const QString t = text.trimmed();
    const int open = t.lastIndexOf(u'(');
    return t.endsWith(u')') && open >= 0 ? t.left(open).trimmed() : t;
}

QStringList PatternsIn(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QString OneFilter(const QString& description, const QStringList& patterns)
{
    const QString list = patterns.join(u' ');
    return description.isEmpty() ? list : description + QStringLiteral(" (") + list + u')';
}

// Runs a file dialog of the mode given on the filter and the start place;
// the files chosen, or none when cancelled.
QStringList RunFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& start,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen)
{
    QFileDialog dialog(owner, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    dialog.setNameFilters(DialogNameFilters(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    const QFileInfo at(start);
    if (start.isEmpty()) {
        dialog.setDirectory(DialogStartFolder(filter));
    } else if (at.isDir()) {
        dialog.setDirectory(start);
    } else {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        RememberFolder(filter, QFileInfo(chosen.constFirst()).absolutePath());
    return chosen;
}

} // namespace

QString DialogNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    if (parts.size() < 2) {
        // The dialog's own form, or a text alone: the patterns in its brackets.
        const QString t = filter.trimmed();
        const int open = t.lastIndexOf(u'(');
        if (t.isEmpty() || !t.endsWith(u')') || open < 0)
            return t;
        return OneFilter(DescriptionOf(t), PatternsIn(t.mid(open + 1, t.size() - open - 2)));
    }
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << OneFilter(DescriptionOf(parts[i]), PatternsIn(parts[i + 1]));
    return filters.join(QStringLiteral(";;"));
}

QString OpenFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& start)
{
    return RunFileDialog(owner, title, filter, start, QFileDialog::ExistingFile).value(0);
}

QStringList OpenFilesDialog(QWidget* owner, const QString& title, const QString& filter, const QString& start)
{
    return RunFileDialog(owner, title, filter, start, QFileDialog::ExistingFiles);
}

QString SaveFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& start)
{
    return RunFileDialog(owner, title, filter, start, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
}

bool CheckBurnResult(int code)
{
    if (code == 0)
        return true;
    WriteLog(Format("Burn error code : %d", code));
    return false;
}
