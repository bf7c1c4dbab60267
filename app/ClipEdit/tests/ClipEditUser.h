// Tests of the clip edit dialog shown modally: the program's languages and
// Default skin with a silent player, and a stand-in user who waits for the
// dialog's picture and then acts on the dialog.
#pragma once
#include "VideoEditForm.h"

#include "Phrasery.h"
#include "PlayerTestHooks.h"
#include "RKButton.h"
#include "SkinEngine.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace cliptest {

class ClipEditDialogTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto pattern = (testsupport::programDir() / "Languages" / "*.dat").u16string();
        ASSERT_GE(MLInit(pattern.c_str()), 1);
        QApplication::setFont(QFont("DejaVu Sans", 9));
    }
    void SetUp() override
    {
        VPTestForceSilent(TRUE);
        const QString skin = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
        if (SkinEngine().SkinPath() != skin)
            SkinEngine().SetSkinPath(skin);
        for (const char16_t* f : {u"Controls", u"SkinForm"})
            ASSERT_TRUE(SkinEngine().LoadSkinFile(f));
    }
    void TearDown() override { VPTestForceSilent(FALSE); }
};

// Once the next visible dialog plays its picture, runs `act` on it and
// presses OK with the mouse; a dialog that does not play within a minute
// (however busy the machine) is aborted.
class ClipEditUser {
public:
    explicit ClipEditUser(std::function<void(TVideoEditForm*)> act) : act_(std::move(act))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
        clock_.start();
    }

private:
    void Tick()
    {
        TVideoEditForm* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TVideoEditForm*>(w); f && f->isVisible())
                dialog = f;
        if (clock_.elapsed() > 60000 && dialog) {
            timer_.stop();
            dialog->SetModalResult(vcl::mrAbort);
            return;
        }
        if (!dialog || !dialog->Player() || dialog->Player()->State() != kPlayerPlaying)
            return;
        timer_.stop();
        act_(dialog);
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                          dialog->btnOk->mapTo(dialog, dialog->btnOk->rect().center()));
    }

    std::function<void(TVideoEditForm*)> act_;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace cliptest
