/*
 * Drives the main window through a whole disc job with synthetic drop, mouse and key events,
 * checking the window's state after the actions. Run chains four stages in a fixed order, since
 * each starts from the page and titlesets the one before left, and the first to fail ends the
 * chain through Fail. While a TMainRoad lives, the form's question hooks are swapped for recording
 * ones; SetOutput and Start swap further hooks for their own length only. Waiting is done by
 * pumping events, so the window goes on working meanwhile.
 */
#include "MainRoad.h"

#include "ConverterForm.h"
#include "MainForm.h"
#include "PhotoView.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "MessageBoxes.h"
#include "RKPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace mainroad {

namespace {

// Tests done() before the clock, so a condition that already holds gives true even with a limit of
// 0. The limit is looked at only between turns: a handler that runs its own modal loop can overrun
// it.
bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; this wait keeps the loop from
        // spinning.
        QTest::qWait(10);
    }
    return true;
}

// The files dragged over the window and dropped on it.
void DropFiles(QWidget* target, const std::vector<std::filesystem::path>& files)
{
    // The events hold only a pointer to this local; sendEvent delivers them before it returns, so
    // it lives long enough.
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& f : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    data.setUrls(urls);
    // A third of the way in from the left and the top: a 900 by 600 target gets (300, 200).
    const QPoint at(target->width() / 3, target->height() / 3);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The pump afterwards runs what the click queued, so that callers can check the outcome on their
// next line.
void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
}

// Replaces the edit's text by typing.
void TypeInto(TRKCustomEdit* edit, const QString& text)
{
    // The keys go to the inner line edit, not to the control around it. Without Ctrl+A and Delete
    // the typed text would join the old.
    QLineEdit* field = edit->Field();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QApplication::processEvents();
}

// An empty list counts as built, so callers check the number of files first.
bool ThumbnailsBuilt(const TRKPhotoView* view)
{
    for (int i = 0; i < view->Photos()->Count(); ++i)
        if (!view->Photos()->Item(i)->Built)
            return false;
    return true;
}

// grab renders the widget itself rather than reading the screen, so windows lying over it stay out
// of the picture.
QImage Picture(QWidget* w)
{
    return w->grab().toImage();
}

} // namespace

// The window's own questions and messages on the way are recorded and
// answered yes.
TMainRoad::TMainRoad(TMainForm& form, TStepPicture onStep)
    : form_(form), onStep_(std::move(onStep)), savedMessageBox_(form.MessageBox),
      savedResetPath_(form.ResetPathDialog), savedMissingFiles_(form.ShowMissingFiles)
{
    form_.MessageBox = [this](const QString& text, const QString&, uint32_t) {
        windowMessages_ << text;
        return IDYES;
    };
    // Answered with false, unlike the question above; the recorded text can turn up later in
    // Start's error.
    form_.ResetPathDialog = [this](int status, double tempNeedMB, double outputNeedMB) {
        windowMessages_ << QStringLiteral("too little space (status %1: %2 MB work, %3 MB output needed)")
                               .arg(status)
                               .arg(tempNeedMB)
                               .arg(outputNeedMB);
        return false;
    };
    form_.ShowMissingFiles = [this](const QStringList& files, const QString& heading) {
        windowMessages_ << heading + QLatin1Char(' ') + files.join(QStringLiteral(", "));
    };
}

// Writes to the form, which therefore has to outlive this object. The hooks put back here replace
// lambdas that hold this.
TMainRoad::~TMainRoad()
{
    form_.MessageBox = savedMessageBox_;
    form_.ResetPathDialog = savedResetPath_;
    form_.ShowMissingFiles = savedMissingFiles_;
}

// Keeps the first text only, so Error() names the cause and not what followed from it. The
// constant false lets a step report and leave in one statement.
bool TMainRoad::Fail(const QString& text)
{
    if (error_.isEmpty())
        error_ = text;
    return false;
}

// Pending events are handled first so that the picture shows the window after its updates. Without
// a listener no picture is taken.
void TMainRoad::Step(const QString& name)
{
    QApplication::processEvents();
    if (onStep_)
        onStep_(name, Picture(&form_));
}

bool TMainRoad::LoadAndAddTitlesets(const TRoadJob& job)
{
    auto* addAll = form_.Control<TRKButton>("btnAddall");
    auto* addTitleset = form_.Control<vcl::TControl>("btnAddSlide");
    if (!addAll || !addTitleset)
        return Fail(QStringLiteral("the edit page lacks its buttons"));
    auto* clearAll = form_.Control<vcl::TControl>("btnClearall");
    if (!clearAll)
        return Fail(QStringLiteral("the source list lacks \"Clear all\""));
    // Titleset 0 is the one the window already has; each later one is added by a click. The form
    // must therefore start with one titleset: at t = 1 the count has to become 2, at t = 2 it has
    // to become 3.
    for (size_t t = 0; t < job.titlesets.size(); ++t) {
        if (t > 0) {
            Click(addTitleset);
            if (form_.TitlesetCount() != int(t) + 1)
                return Fail(QStringLiteral("no new titleset came"));
            // The earlier titlesets' files leave the source list, so that
            // "Add all" gives this titleset its own files only.
            Click(clearAll);
            if (form_.pvReelpress->Photos()->Count() != 0)
                return Fail(QStringLiteral("\"Clear all\" left files in the source list"));
        }
        DropFiles(&form_, job.titlesets[t]);
        const int expected = int(job.titlesets[t].size());
        // Read straight after the drop, so the list has to be filled while the drop event is
        // handled. Nothing is cleared before the first titleset, so the source list must be empty
        // when the road starts.
        if (form_.pvReelpress->Photos()->Count() != expected)
            return Fail(QStringLiteral("the dropped files were not listed"));
        if (!PumpUntil([&] { return ThumbnailsBuilt(form_.pvReelpress); }, 20000))
            return Fail(QStringLiteral("the source list's thumbnails were not built"));
        // Step names count from 1 while the form's index counts from 0: t = 0 gives files-1 and
        // titleset-1.
        Step(QStringLiteral("files-%1").arg(t + 1));
        Click(addAll);
        if (form_.TitlesetLength(int(t)) <= 0)
            return Fail(QStringLiteral("\"Add all\" left titleset %1 empty").arg(t + 1));
        Step(QStringLiteral("titleset-%1").arg(t + 1));
    }
    return true;
}

// A title that cannot be edited does not fail this stage: it leaves a note and answers true, so
// the job goes on with the menu's own text.
bool TMainRoad::DesignMenu(const TRoadJob& job)
{
    Click(form_.btnMenu);
    if (form_.CurrentPage != mpMenu || !form_.Menu)
        return Fail(QStringLiteral("the menu page did not open"));
    auto* templates = form_.Control<TRKPhotoView>("pvMenu");
    // Two entries end the wait: one may be the template in use, which leaves another to pick.
    if (!templates || !PumpUntil([&] { return templates->Photos()->Count() > 1; }, 20000))
        return Fail(QStringLiteral("the menu templates were not listed"));
    Step(QStringLiteral("menu"));

    // A template other than the one the menu starts with, picked by the mouse.
    TRKPhotoItem* pick = nullptr;
    // The !pick test stops the loop at the first file name without "sea1"; if all contain it, pick
    // stays null.
    for (int i = 0; i < templates->Photos()->Count() && !pick; ++i)
        if (!QString::fromStdU16String(templates->Photos()->Item(i)->FileName()).contains(QStringLiteral("sea1")))
            pick = templates->Photos()->Item(i);
    if (!pick)
        return Fail(QStringLiteral("only one menu template"));
    // An item view takes its mouse events on the viewport, so the item's centre is mapped from the
    // photo view's coordinates to the viewport's.
    QWidget* port = templates->ItemView()->viewport();
    const QPoint at = port->mapFrom(templates, templates->ItemRect(templates->RowOf(pick), drBounds).center());
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    Step(QStringLiteral("menu-template"));

    // The title text: the templates combo's text list, then typing.
    auto* combo = form_.Control<TRKComboBox>("cbTemplates");
    if (!combo)
        return Fail(QStringLiteral("the menu page lacks its combo"));
    if (QComboBox* box = combo->findChild<QComboBox*>()) {
        // Down the list by the keyboard to the text entry.
        box->setFocus();
        // Home gives the walk a known start. It stops at the wanted entry, or at the last one when
        // the list is shorter.
        QTest::keyClick(box, Qt::Key_Home);
        while (box->currentIndex() < TMainForm::TemplateComboIndex(5) && box->currentIndex() + 1 < box->count())
            QTest::keyClick(box, Qt::Key_Down);
        QApplication::processEvents();
    }
    auto* textPanel = form_.Control<TRKPanel>("pnlTextEdit");
    // A missing panel and one that stays hidden end alike, in the note below.
    if (!PumpUntil([&] { return textPanel && textPanel->isVisible(); }, 5000)) {
        notes_ << QStringLiteral("the title text was not edited: the designer focused no text item");
        return true;
    }
    auto* edit = form_.Control<TRKEdit>("edtSlideText");
    if (!edit)
        return Fail(QStringLiteral("the menu page lacks its text edit"));
    TypeInto(edit, job.titleText);
    Step(QStringLiteral("menu-text"));
    return true;
}

bool TMainRoad::SetOutput(const TRoadJob& job)
{
    Click(form_.btnBurn);
    if (form_.CurrentPage != mpOutput)
        return Fail(QStringLiteral("the output page did not open"));
    const bool folder = job.output == TOutputKind::DvdFolder;
    // One button from each pair: a folder job with pal false and wide true clicks rbDVDFolder,
    // rbNTSC and rb169. The folder flag also picks the target field further down.
    const char* names[] = {folder ? "rbDVDFolder" : "rbISO", job.pal ? "rbPAL" : "rbNTSC", job.wide ? "rb169" : "rb43"};
    for (const char* name : names) {
        auto* radio = form_.Control<TRKRadioButton>(name);
        if (!radio)
            return Fail(QStringLiteral("the output page lacks %1").arg(QLatin1String(name)));
        QTest::mouseClick(radio->Button(), Qt::LeftButton);
        QApplication::processEvents();
        if (!radio->Checked())
            return Fail(QStringLiteral("%1 did not take the click").arg(QLatin1String(name)));
    }
    // The target through the field's own browse button; the driver answers
    // the dialog.
    auto* target = form_.Control<TRKButtonEdit>(folder ? "beDVDOutDir" : "edtISOFileName");
    if (!target)
        return Fail(QStringLiteral("the output page lacks its target field"));
    const QString wanted = QString::fromStdString(job.target.string());
    // The temporary hooks refer to locals of this call, so they are put back before the check
    // below can return.
    const auto savedFolder = form_.ChooseFolder;
    const auto savedFile = form_.ChooseSaveFile;
    form_.ChooseFolder = [&](const QString&, const QString&) { return wanted; };
    form_.ChooseSaveFile = [&](const QString&, const QString&, const QString&) { return wanted; };
    QTest::mouseClick(target, Qt::LeftButton, {}, target->ButtonRect().center());
    QApplication::processEvents();
    form_.ChooseFolder = savedFolder;
    form_.ChooseSaveFile = savedFile;
    // Cleaning both sides lets spellings of one path match, such as "/out/disc/" and "/out/disc".
    if (QDir::cleanPath(target->Text()) != QDir::cleanPath(wanted))
        return Fail(QStringLiteral("the target field shows %1, not %2").arg(target->Text(), wanted));
    Step(QStringLiteral("output"));
    return true;
}

// Weighs three signals: ran, whether RunConverter was called; finished, what it returned; and
// ended, whether the converting window was gone within the limit.
bool TMainRoad::Start()
{
    auto* start = form_.Control<TRKButton>("btnStart");
    if (!start || !start->Enabled())
        return Fail(QStringLiteral("Start is not there or not enabled"));
    // The converting window runs modally inside the click; its pictures are
    // taken while it runs and its message boxes are answered.
    const auto savedBox = TConverterForm::MessageBox;
    const auto savedOpen = TConverterForm::OpenFolder;
    TConverterForm::MessageBox = [this](QWidget*, const QString& text, uint32_t) {
        converterMessages_ << text;
        return IDOK;
    };
    TConverterForm::OpenFolder = [](const QString&) {};

    // What this job came to: the converting window's end, read through the
    // main window's call of it.
    converterShown_ = false;
    bool ran = false, finished = false;
    const auto savedRun = form_.RunConverter;
    // Wraps the saved function instead of replacing it, so the real job still runs while its
    // result is noted.
    form_.RunConverter = [&](std::vector<TimelineDocument*> documents, int64_t bytes, int copies,
                             const TBurnInfo& info) {
        ran = true;
        converterShown_ = true;
        finished = savedRun(std::move(documents), bytes, copies, info);
        return finished;
    };
    // The messages gather over this object's life; the length now marks where this job's begin.
    // With 2 kept already, mid(2) gives just the new ones.
    const int messagesBefore = int(converterMessages_.size());

    int shots = 0;
    // The modal window's event loop delivers these timeouts, so pictures can be taken before the
    // click has returned.
    QTimer watch;
    watch.setInterval(250);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* converter = dynamic_cast<TConverterForm*>(w); converter && converter->isVisible()) {
                converterShown_ = true;
                // The first picture once the encode shows, then one a step.
                if (shots == 0 || converter->StepPicture() > shots) {
                    // At least 1, so that the first picture is taken once: step values 0, 0, 1, 2
                    // give converting-1 at the first and converting-2 at the last.
                    shots = std::max(1, converter->StepPicture());
                    if (onStep_)
                        onStep_(QStringLiteral("converting-%1").arg(shots), Picture(converter));
                }
            }
    });
    watch.start();
    // Start posts the job to the window; the converting window then runs
    // modally while the events are pumped here.
    Click(start);
    // Searches the windows afresh on each call instead of keeping a pointer, as the window may be
    // gone by then.
    auto converterOpen = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TConverterForm*>(w) && w->isVisible())
                return true;
        return false;
    };
    // A job that ran to its end inside the click has no window left to find; converterShown_
    // spares it the full 10 seconds.
    PumpUntil([&] { return converterShown_ || converterOpen(); }, 10000);
    // Also true at once when no converting window ever came, which is why converterShown_ is
    // tested separately below.
    const bool ended = PumpUntil([&] { return !converterOpen(); }, jobLimitMs_);
    // The timer is stopped and the hooks restored ahead of every return below, since they use this
    // call's locals.
    watch.stop();
    form_.RunConverter = savedRun;
    TConverterForm::MessageBox = savedBox;
    TConverterForm::OpenFolder = savedOpen;
    Step(QStringLiteral("done"));
    if (ran && ended && !finished) {
        const QStringList said = converterMessages_.mid(messagesBefore);
        return Fail(QStringLiteral("the job did not finish: %1")
                        .arg(said.isEmpty() ? QStringLiteral("the converting window said nothing") : said.join('\n')));
    }
    if (!converterShown_ || !ended) {
        // Names each visible top-level window, so that a dialog standing in the way shows up in
        // the error.
        QStringList open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                open << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
        return Fail(QStringLiteral("%1; open windows: %2")
                        .arg(converterShown_ ? QStringLiteral("the job did not end in time")
                                             : QStringLiteral("the converting window did not come"),
                             open.join(QStringLiteral(", ")))
                    + (windowMessages_.isEmpty() ? QString() : QStringLiteral("; the window said: ") + windowMessages_.join('\n')));
    }
    return true;
}

// Can be true with entries in Notes(), so a caller that needs the title typed has to look there
// too.
bool TMainRoad::Run(const TRoadJob& job)
{
    return LoadAndAddTitlesets(job) && DesignMenu(job) && SetOutput(job) && Start();
}

} // namespace mainroad
