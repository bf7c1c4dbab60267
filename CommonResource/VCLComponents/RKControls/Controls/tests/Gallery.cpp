/*
 * Builds one 500 by 300 form that lays out the controls in rows, each put into a fixed state, so
 * that a single grab of it can be compared with a reference picture. States that a property can
 * hold (down, checked, disabled, default) are set while building; focus and mouse-over come last,
 * once the form is shown and active. Show() leaves hotButton and focusButton pointing at two inner
 * buttons, so the caller can check both before grabbing. Positions, fonts and colours are fixed
 * numbers here, and changing one changes the picture.
 */
#include "Gallery.h"

#include "ControlsTestSupport.h"
#include "TestSupport.h"
#include "RKButton.h"
#include "RKCheckBox.h"
#include "RKGaugeBar.h"
#include "RKGroupBox.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKProgressBar.h"
#include "RKSkinButton.h"
#include "RKTrackBar.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

void Gallery::Show()
{
    // Where an earlier test left the mouse would make a control hot.
    QCursor::setPos(0, 0);
    // TColor holds blue, green, red from the high byte down, QColor takes red first: this is the
    // same colour as QColor(0x2B, 0x2F, 0x36) below.
    form.SetColor(vcl::TColor(0x00362F2B));
    form.setFont(QFont("DejaVu Sans", 9));
    QPalette pal = form.palette();
    pal.setColor(QPalette::WindowText, QColor(0xE6, 0xE9, 0xEE));
    pal.setColor(QPalette::ButtonText, QColor(0xE6, 0xE9, 0xEE));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6A, 0x70, 0x7A));
    pal.setColor(QPalette::Light, QColor(0x20, 0x23, 0x28));
    form.setPalette(pal);

    const char* names[] = {"Normal", "Hot", "Down", "Focused", "Disabled", "Default"};
    TRKButton* buttons[6];
    for (int i = 0; i < 6; ++i) {
        buttons[i] = new TRKButton(&form);
        buttons[i]->SetParent(&form);
        buttons[i]->SetCaption(names[i]);
        // A step of 82 leaves 7 pixels between buttons; the last one ends at 10 + 5 * 82 + 75 =
        // 495, inside the form's 500.
        buttons[i]->SetBounds(10 + i * 82, 10, 75, 25);
    }
    buttons[2]->Button()->setDown(true);
    buttons[4]->SetEnabled(false);
    buttons[5]->SetDefault(true);
    hotButton = buttons[1]->Button();
    focusButton = buttons[3]->Button();

    const char* checks[] = {"Unchecked", "Checked", "Pressed", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        auto* c = new TRKCheckBox(&form);
        c->SetParent(&form);
        c->SetBounds(10 + i * 120, 48, c->Width(), c->Height());
        c->SetCaption(checks[i]);
        // Index 3 is checked as well as disabled, so the picture shows a greyed mark and not just
        // a greyed box.
        c->SetChecked(i == 1 || i == 3);
        c->Button()->setDown(i == 2);
        c->SetEnabled(i != 3);
        auto* r = new TRKRadioButton(&form);
        r->SetParent(&form);
        r->SetBounds(10 + i * 120, 72, r->Width(), r->Height());
        r->SetGroupIndex(i);  // each its own group, so several show checked
        r->SetCaption(checks[i]);
        r->SetChecked(i == 1 || i == 3);
        r->Button()->setDown(i == 2);
        r->SetEnabled(i != 3);
    }

    for (int i = 0; i < 4; ++i) {
        auto* s = new TRKSkinButton(&form);
        s->SetParent(&form);
        s->SetBounds(10 + i * 36, 100, 28, 24);
        s->SetSkinName("Button");
        // Alternates between ScrollBar(4) and ScrollBar(5), so neighbours carry different glyphs.
        s->SetGlyphSkinName(QString("ScrollBar(%1)").arg(4 + i % 2));
        s->SetExclusive(true);
        // All four share group 1 and are exclusive, so only one of them, the second, may be
        // latched.
        s->SetGroupIndex(1);
        s->SetDown(i == 1);
        s->SetEnabled(i != 3);
    }
    auto* captioned = new TRKSkinButton(&form);  // glyph and caption without a face
    captioned->SetParent(&form);
    captioned->SetBounds(160, 100, 90, 24);
    captioned->SetGlyphSkinName("ScrollBar(5)");
    captioned->SetCaption("Next");

    const char* labels[] = {"Plain label", "https://example.org", "Disabled label", "Version 1.0"};
    for (int i = 0; i < 4; ++i) {
        auto* l = new TRKLabel(&form);
        l->SetParent(&form);
        l->Font().SetName("DejaVu Sans");
        l->Font().SetSize(9);
        l->Font().SetColor(vcl::TColor(0x00EEE9E6));
        const int xs[] = {10, 100, 240, 370};
        // Zero width and height leave the size to the label, which measures its own text; only the
        // left edges are chosen here.
        l->SetBounds(xs[i], 136, 0, 0);
        l->SetCaption(labels[i]);
        l->SetIsHyperLink(i == 1);
        l->SetInactiveFontColor(vcl::TColor(0x00F68D4C));
        l->SetEnabled(i != 2);
        if (i == 3)
            l->SetTrailLabel("Update");
    }

    auto* group = new TRKGroupBox(&form);
    group->SetParent(&form);
    group->SetBounds(270, 92, 220, 38);
    group->Font().SetName("DejaVu Sans");
    group->Font().SetSize(8);
    group->Font().SetColor(vcl::TColor(0x00EEE9E6));
    group->SetParentColor(true);
    group->SetCaption("&Group box");

    auto* progress = new TRKProgressBar(&form);
    progress->SetParent(&form);
    progress->SetBounds(10, 164, 230, 16);
    progress->SetPosition(40);
    progress->SetShowPercent(true);
    auto* gauge = new TRKGaugeBar(&form);
    gauge->SetParent(&form);
    gauge->SetBounds(250, 160, 240, 30);
    gauge->Font().SetName("DejaVu Sans");
    gauge->Font().SetSize(7);
    gauge->SetPosition(5000);

    auto* track = new TRKVideoTrackBar(&form);
    track->SetParent(&form);
    track->SetBounds(10, 198, 480, 24);
    track->SetTickStep(10);
    track->ShowTicks = true;
    track->ShowCuts = true;
    track->SetCutEndPos(80);
    track->SetCutStartPos(20);
    track->SetPosition(60);

    auto* logo = new TRKSkinImage(&form);
    logo->SetParent(&form);
    logo->SetBounds(10, 234, 56, 56);
    logo->SetSkinName("Logo");

    // A picture at half size, centred, and the same picture turned.
    QImage picture(160, 96, QImage::Format_RGB32);
    {
        // The block ends the painter before the picture is handed to a control. A new QImage has
        // undefined pixels, so the gradient has to cover all of it.
        QPainter p(&picture);
        QLinearGradient g(0, 0, 160, 96);
        g.setColorAt(0, QColor(0x4C, 0x8D, 0xF6));
        g.setColorAt(1, QColor(0x2B, 0x2F, 0x36));
        p.fillRect(picture.rect(), g);
        // The square sits off centre, so a wrong turn or a mirrored picture would show.
        p.fillRect(QRect(20, 20, 40, 40), QColor(0xE6, 0xE9, 0xEE));
    }
    auto* half = new TRKImage(&form);
    half->SetParent(&form);
    half->SetBounds(76, 234, 100, 56);
    half->SetCenter(true);
    half->SetPicture(picture);
    // 160 x 96 at 50% is 80 x 48, which leaves margins of 10 and 4 in the 100 x 56 control.
    half->SetZoom(50);
    auto* turned = new TRKImage(&form);
    turned->SetParent(&form);
    turned->SetBounds(186, 234, 56, 56);
    turned->SetCenter(true);
    turned->SetPicture(picture);
    turned->SetZoom(30);
    turned->SetRotation(90);

    auto* panel = new TRKPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(252, 234, 238, 56);
    auto* inPanel = new TRKLabel(&form);
    // Owned by the form but placed in the panel, so its bounds count from the panel's corner.
    inPanel->SetParent(panel);
    inPanel->Font().SetName("DejaVu Sans");
    inPanel->Font().SetSize(9);
    inPanel->Font().SetColor(vcl::TColor(0x00EEE9E6));
    inPanel->SetBounds(10, 10, 0, 0);
    inPanel->SetCaption("Panel");

    ctltest::ShowActive(form, 500, 300);
    // Only after ShowActive: a widget has the keyboard focus only while its window is active.
    focusButton->setFocus();
    // The mouse enters the hot button (sent: where the pointer lands at
    // scale 2 is the platform's business).
    QEnterEvent enter(QPointF(30, 12), QPointF(30, 12), hotButton->mapToGlobal(QPointF(30, 12)));
    QApplication::sendEvent(hotButton, &enter);
    // The hot look fades in: shown once it is all there.
    hotButton->repaint();
    testsupport::pumpUntil([this] { return !hotButton->Fade().Running(); });
}
