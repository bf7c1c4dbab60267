// The main road through the window, driven by Qt input as a user drives it:
// video files dropped on the window, "Add all" into titlesets, a menu
// template picked and a title text typed on the menu page, the output page
// set, and Start pressed; the converting window runs the job to its end.
// The whole-road test, the sample program and the benchmark all go this way.
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

class TMainForm;

namespace mainroad {

enum class TOutputKind { DvdFolder, IsoImage };

struct TRoadJob {
    // Files dropped for each titleset, in order: the source list is cleared,
    // titleset i's files dropped on it and "Add all" pressed, so that each
    // titleset holds its own files.
    std::vector<std::vector<std::filesystem::path>> titlesets;
    QString titleText = QStringLiteral("Summer 2026");
    bool pal = false;
    bool wide = false;
    TOutputKind output = TOutputKind::DvdFolder;
    // The DVD folder, or the ISO image's file name.
    std::filesystem::path target;
};

class TMainRoad {
public:
    // onStep hears each step's name and the window's picture after it (and
    // the converting window's while it runs).
    using TStepPicture = std::function<void(const QString& step, const QImage& picture)>;
    TMainRoad(TMainForm& form, TStepPicture onStep = {});
    ~TMainRoad();

    // The steps; each answers false and sets Error() when the window did
    // not do what the step asked.
    bool LoadAndAddTitlesets(const TRoadJob& job);
    bool DesignMenu(const TRoadJob& job);
    bool SetOutput(const TRoadJob& job);
    // Presses Start and waits until the converting window has closed;
    // false unless the job finished (the converting window's messages are
    // then in Error()).
    bool Start();
    // All of them in order.
    bool Run(const TRoadJob& job);

    const QString& Error() const { return error_; }
    // What the converting window showed in its message boxes.
    const QStringList& ConverterMessages() const { return converterMessages_; }
    // What the main window's own message boxes said on the way to the job.
    const QStringList& WindowMessages() const { return windowMessages_; }
    // Steps the window could not take that the road went on without.
    const QStringList& Notes() const { return notes_; }
    // How long Start waits for the converting window to close.
    void SetJobLimit(int milliseconds) { jobLimitMs_ = milliseconds; }
    // True when the last Start's converting window came up.
    bool ConverterShown() const { return converterShown_; }

private:
    bool Fail(const QString& text);
    void Step(const QString& name);

    TMainForm& form_;
    TStepPicture onStep_;
    std::function<int(const QString& text, const QString& caption, uint32_t flags)> savedMessageBox_;
    std::function<bool(int status, double tempNeedMB, double outputNeedMB)> savedResetPath_;
    std::function<void(const QStringList& files, const QString& heading)> savedMissingFiles_;
    QString error_;
    QStringList converterMessages_;
    QStringList notes_;
    QStringList windowMessages_;
    bool converterShown_ = false;
    int jobLimitMs_ = 30 * 60 * 1000;
};

} // namespace mainroad
