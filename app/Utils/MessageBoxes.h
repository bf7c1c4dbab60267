// The program's message boxes, the folder and file dialogs and the check of
// a burn's result. Texts are UTF-8 and shown as plain text, never as markup.
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

class QWidget;

// Type flags of a message box: the buttons in the low four bits, the icon
// in bits 4 to 6, the default button in bits 8 to 11 (the first one when 0).
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x02;
constexpr uint32_t MB_YESNOCANCEL = 0x03;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_RETRYCANCEL = 0x05;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
// The second button is the default one (Enter's), not the first.
constexpr uint32_t MB_DEFBUTTON2 = 0x100;

// The button a box was closed with.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal box over owner (may be null) with the caption given; answers the
// button pressed. Closing the box without a button answers the cancelling
// one (Cancel, No, or the only button there is).
int ShowMessageBoxText(QWidget* owner, const std::string& text, const std::string& caption, uint32_t type);
// The same, captioned after its icon (MessageBoxCaption).
int ShowMessageBox(QWidget* owner, const std::string& text, uint32_t type);
// "Warning" for the warning icon, else "Error", "Confirm" or "Information".
std::string MessageBoxCaption(uint32_t type);

// Options of SelectDirectory.
constexpr int sdAllowCreate = 1;
constexpr int sdPerformCreate = 2;
constexpr int sdPrompt = 4;
constexpr int sdNewUI = 8;
constexpr int sdShowFiles = 16;
constexpr int sdValidate = 32;

// The folder dialog: starts at folder (cleared first when it does not
// exist), else at root, else where DialogStartFolder says; true when a
// folder was chosen, which is written to folder. The other windows of the
// program are blocked while it is up.
bool SelectDirectory(QWidget* owner, const std::string& caption, const std::string& root, int options,
                     std::string& folder);

// The file dialogs' filters: the language file writes them as pairs of a
// text and its patterns, "Pictures (*.jpg;*.png)|*.jpg;*.png", pairs again
// separated by "|"; the dialog lists "Pictures (*.jpg *.png)", filters
// separated by ";;". A filter already in the dialog's form passes as it is.
QString DialogNameFilters(const QString& filter);

// Where a file dialog with this filter opens when its caller names no
// place: the folder a dialog of the same kind went to last in this run,
// else the user's folder of that kind (Videos, Pictures or Music, as most
// of the filter's patterns name videos, pictures or sounds; home for any
// other kind), else home when that folder does not exist. Never the
// program's working folder.
QString DialogStartFolder(const QString& filter);

// The file dialogs, each with a filter in the language file's form (above):
// a file to open, files to open, a file to save (start: the folder or the
// file the dialog shows first; empty: DialogStartFolder). Empty when
// cancelled. The other windows of the program are blocked while one is up.
QString OpenFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& start = {});
QStringList OpenFilesDialog(QWidget* owner, const QString& title, const QString& filter, const QString& start = {});
QString SaveFileDialog(QWidget* owner, const QString& title, const QString& filter, const QString& start = {});

// True for 0; any other code is logged as "Burn error code : %d".
bool CheckBurnResult(int code);
