/*
 * Sets up edit controls in fixed states so that pictures of them can be taken. Show fills one form
 * row by row with plain, button, spin and mask edits, memos and bevelled edits, and shows it
 * before sending any pointer event, since those need the controls laid out in a window. Hover and
 * press come from events sent straight to the controls, and the focus is set after them because a
 * press moves it. EditFocusLooks builds a form of its own, gives the focus to three stops in turn
 * and stacks one picture of each into a single image.
 */
#include "EditGallery.h"

#include "ControlsTestSupport.h"
#include "RKButtonEdit.h"
#include "RKEdit.h"
#include "RKMaskEdit.h"
#include "RKMemo.h"
#include "RKSpinEdit.h"
#include "SteadyPicture.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The pressed spin button must not step on while the picture is taken.
class StillTimer : public TSpinRepeatTimer {
public:
    void Start(UINT) override {}
    void Stop() override {}
};

// Only the width is given; the height stays the one the control was made with. Without a text the
// control keeps its own, which for a spin edit is 0.
template <typename T>
T* Place(vcl::TPanelControl& form, int x, int y, int w, const QString& text = {})
{
    auto* c = new T(&form);
    c->SetParent(&form);
    c->SetBounds(x, y, w, c->Height());
    if (!text.isEmpty())
        c->SetText(text);
    return c;
}

// Mouse input sent to the control itself: where the pointer lands at scale
// 2 is the platform's business.
void Mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

void EditGallery::Show()
{
    QApplication::setCursorFlashTime(0);  // a steady text cursor
    form.SetColor(vcl::TColor(0x00362F2B));
    form.setFont(QFont("DejaVu Sans", 9));

    Place<TRKEdit>(form, 10, 10, 140, "Normal");
    focused = Place<TRKEdit>(form, 160, 10, 140, "Focused");
    Place<TRKEdit>(form, 310, 10, 140, "Disabled")->SetEnabled(false);

    hot = Place<TRKEdit>(form, 10, 44, 140, "Hot");
    Place<TRKButtonEdit>(form, 160, 44, 140, "/home/videos")->SetButtonCaption("...");
    auto* buttonHot = Place<TRKButtonEdit>(form, 310, 44, 140, "Button hot");
    buttonHot->SetButtonCaption("...");

    auto* buttonDown = Place<TRKButtonEdit>(form, 10, 78, 140, "Button down");
    buttonDown->SetButtonCaption("...");
    auto* mode = Place<TRKButtonEdit>(form, 160, 78, 140, "Choose folder");
    mode->SetButtonMode(true);
    auto* disabledButton = Place<TRKButtonEdit>(form, 310, 78, 140, "Disabled");
    disabledButton->SetButtonCaption("...");
    disabledButton->SetEnabled(false);

    auto* spin = Place<TRKSpinEdit>(form, 10, 112, 80);
    spin->SetValue(12);
    auto* upHot = Place<TRKSpinEdit>(form, 100, 112, 80);
    upHot->SetValue(25);
    auto* downPressed = Place<TRKSpinEdit>(form, 190, 112, 80);
    // Has to be in place before the press below, whose Start then does nothing. The press itself
    // still takes its one step, from 8 to 7.
    downPressed->SetRepeatTimer(std::make_unique<StillTimer>());
    downPressed->SetValue(8);
    auto* spinOff = Place<TRKSpinEdit>(form, 280, 112, 80);
    spinOff->SetValue(100);
    spinOff->SetEnabled(false);
    auto* time = Place<TRKMaskEdit>(form, 370, 112, 80);
    time->SetEditMask("!99:99:99;1;0");
    time->SetText("01:23:45");

    const QStringList lines{"holiday-2026.mpg", "beach.avi", "garden.mov"};
    auto* flat = new TRKMemo(&form);
    flat->SetParent(&form);
    flat->SetBounds(10, 146, 215, 56);
    flat->SetCtl3D(false);
    flat->SetBorderColor(vcl::TColor(0x00F68D4C));
    for (TRKMemo* m : {flat, new TRKMemo(&form)}) {
        m->SetParent(&form);
        m->Font().SetName("DejaVu Sans");
        m->Font().SetSize(9);
        m->Font().SetColor(vcl::TColor(0x00EEE9E6));
        m->SetColor(vcl::TColor(0x0027221F));
        m->SetLines(lines);
    }
    // The loop kept no pointer to its second memo. That memo was given its parent last, so it is
    // the last in the form's list; a control added between the loop and this line would be taken
    // instead.
    auto* scrolled = static_cast<TRKMemo*>(form.Controls(form.ControlCount() - 1));
    scrolled->SetBounds(235, 146, 215, 56);
    scrolled->SetScrollBars(TRKCustomMemo::ssVertical);
    // Six lines instead of three, to give the vertical bar something to scroll.
    scrolled->SetLines(lines + lines);

    // Bevels round the border: the tile, flat and soft looks.
    struct Bevel {
        const char* text;
        TRKCustomEdit::TBevelKind kind;
        TRKCustomEdit::TBevelCut inner, outer;
    };
    int x = 10;
    for (const Bevel& b : {Bevel{"Tile bevel", TRKCustomEdit::bkTile, TRKCustomEdit::bvRaised, TRKCustomEdit::bvLowered},
                           Bevel{"Flat bevel", TRKCustomEdit::bkFlat, TRKCustomEdit::bvNone, TRKCustomEdit::bvRaised},
                           Bevel{"Left and top", TRKCustomEdit::bkTile, TRKCustomEdit::bvLowered, TRKCustomEdit::bvNone}}) {
        auto* e = Place<TRKEdit>(form, x, 212, 140, b.text);
        e->SetBevelKind(b.kind);
        e->SetBevelInner(b.inner);
        e->SetBevelOuter(b.outer);
        // The third of the bevels, as x runs 10, 160, 310: it alone is limited to two edges.
        if (x == 310)
            e->SetBevelEdges(TRKCustomEdit::beLeft | TRKCustomEdit::beTop);
        e->SetHeight(e->Height() + 4);
        x += 150;
    }

    ctltest::ShowActive(form, 460, 246);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), hot->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(hot, &enter);
    Mouse(buttonHot, QEvent::MouseMove, buttonHot->ButtonRect().center());
    Mouse(buttonDown, QEvent::MouseMove, buttonDown->ButtonRect().center());
    Mouse(buttonDown, QEvent::MouseButtonPress, buttonDown->ButtonRect().center());
    Mouse(upHot, QEvent::MouseMove, upHot->UpRect().center());
    // No move is needed first: the spin edit works out which half is hot from the press's own
    // position.
    Mouse(downPressed, QEvent::MouseButtonPress, downPressed->DownRect().center());
    // The presses took the focus: it goes to its edit last.
    focused->Field()->setFocus();
    // Position 7 is the end of the seven letters of "Focused"; setting it also drops a selection
    // that taking the focus may have made.
    focused->Field()->setCursorPosition(7);
    testsupport::steadyGrab(&form);  // what the form shows stands still
}

QImage EditFocusLooks()
{
    vcl::TPanelControl form(nullptr);
    form.SetColor(vcl::TColor(0x00362F2B));
    form.setFont(QFont("DejaVu Sans", 9));
    auto* edit = Place<TRKEdit>(form, 10, 10, 200, "/home/viewer/Music/tune.mp3");
    edit->SetReadOnly(true);
    auto* memo = new TRKMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 44, 200, 50);
    memo->Font().SetName("DejaVu Sans");
    memo->Font().SetSize(9);
    memo->Font().SetColor(vcl::TColor(0x00EEE9E6));
    memo->SetColor(vcl::TColor(0x0027221F));
    memo->SetLines({"1. broken.mp4: not a video file"});
    memo->SetReadOnly(true);
    auto* folder = Place<TRKButtonEdit>(form, 10, 104, 200, "/home/viewer/Videos");
    folder->SetReadOnly(true);
    folder->SetSkinName("FolderEdit");
    folder->SetButtonWidth(24);
    ctltest::ShowActive(form, 220, 138);
    std::vector<QImage> looks;
    // The third stop is the folder edit's button and not its text field, so the picture shows the
    // focus on the button.
    const std::vector<QWidget*> stops = {edit->Field(), memo->findChild<QPlainTextEdit*>(), folder->ButtonStop()};
    for (QWidget* stop : stops) {
        // The focus comes as if by the Tab key, because the reason can change the look: a
        // QLineEdit selects its text on it.
        stop->setFocus(Qt::TabFocusReason);
        // A stop that does not get the focus within 30 seconds ends the whole run with a null
        // image, so callers never get a partial stack.
        if (!testsupport::pumpUntil([&] { return stop->hasFocus(); }, std::chrono::seconds(30)))
            return {};
        looks.push_back(testsupport::steadyGrab(&form));
    }
    const QImage& first = looks.front();
    // Sizes here are in device pixels: the form of 220 by 138 at scale 2 gives pictures of 440 by
    // 276, and three of them need a height of 828.
    QImage all(first.width(), first.height() * int(looks.size()), QImage::Format_ARGB32);
    all.setDevicePixelRatio(first.devicePixelRatio());
    QPainter p(&all);
    // With the pixel ratio set on the image the painter counts in logical units, so the offset is
    // divided by it: at scale 2 the second picture starts at 276 / 2 = 138.
    for (size_t i = 0; i < looks.size(); ++i)
        p.drawImage(QPointF(0, double(i) * first.height() / first.devicePixelRatio()), looks[i]);
    return all;
}
