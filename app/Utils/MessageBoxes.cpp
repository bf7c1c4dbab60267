#include "MessageBoxes.h"

#include "MessageIcons.h"
#include "QZLogFile.h"
#include "RKSysUtils.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    vcl::SetMessageBoxIcon(box, IconOf(type));
    box.setTextFormat(Qt::PlainText);
    const int cancelId = CancellingId(buttons);
    for (const BoxButton& b : buttons) {
        QPushButton* button = box.addButton(b.button);
        if (b.id == cancelId)
            box.setEscapeButton(button);
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(box.button(buttons.front().button)));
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
    dialog.setDirectory(QString::fromStdString(folder.empty() ? root : folder));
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

bool CheckBurnResult(int code)
{
    if (code == 0)
        return true;
    WriteLog(Format("Burn error code : %d", code));
    return false;
}
