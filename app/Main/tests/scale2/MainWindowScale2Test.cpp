// The main window on a screen at scale 2: frame, page buttons, glyphs and
// controls drawn sharp from the skin's twice-size pictures.
#include "MainTestKeys.h"
#include "MainTestSupport.h"

#include "GuiWindows.h"
#include "Menu.h"
#include "RKButton.h"
#include "RKComboBox.h"
#include "RKPanel.h"

#include <QTest>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

using MainWindowScale2 = maintest::MainWindowTest;

TEST_F(MainWindowScale2, MatchesItsReferenceAtScaleTwo)
{
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    const QImage look = form->grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(967 * 2, 696 * 2));
    EXPECT_TRUE(maintest::MatchesReference(look, "main-window-scale2"));
}

TEST_F(MainWindowScale2, TheImageOptionsMatchTheirReferenceAtScaleTwo)
{
    const QImage look = maintest::ImageOptionsLook(*form);
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(maintest::MatchesReference(look, "page-output-image-scale2"));
}

// The focus of the image field, its button, the music field and the
// template list, drawn sharp.
TEST_F(MainWindowScale2, TheFocusLooksAtScaleTwo)
{
    const QImage looks = maintest::FocusLooks(*form);
    ASSERT_FALSE(looks.isNull());
    EXPECT_DOUBLE_EQ(looks.devicePixelRatio(), 2.0);
    EXPECT_TRUE(maintest::MatchesReference(looks, "focus-looks-scale2"));
}

// The titleset tree's choice and focus frame stay sharp.
TEST_F(MainWindowScale2, TheTitlesetTreeAtScaleTwo)
{
    const QImage looks = maintest::TitlesetTreeLooks(*form);
    ASSERT_FALSE(looks.isNull());
    EXPECT_DOUBLE_EQ(looks.devicePixelRatio(), 2.0);
    EXPECT_TRUE(maintest::MatchesReference(looks, "titleset-tree-scale2"));
}

// The pages whose layout is the most text: the effect page's hint in two
// lines, and the menu page's text panel with its colour field and swatch.
TEST_F(MainWindowScale2, TheEffectPageAndTheMenuTextPanelAtScaleTwo)
{
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    QTest::mouseClick(form->btnEffect, Qt::LeftButton);
    EXPECT_TRUE(maintest::MatchesReference(form->grab().toImage(), "page-effect-scale2"));

    const std::u16string templates =
        QString::fromStdString((maintest::ProgramFolder() / "templates").string() + "/").toStdU16String();
    form->Menu->SetTemplatesFolder(templates);
    ASSERT_TRUE(form->Menu->SetTemplatePath(templates + TMenu::kDefaultTemplate));
    form->ShowPage(mpMenu, true);
    form->OpenMenuPage();
    auto* combo = form->Control<TRKComboBox>("cbTemplates");
    combo->SetItemIndex(3);
    form->cbTemplatesChange();
    auto* panel = form->Control<TRKPanel>("pnlTextEdit");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return panel->isVisible(); }));
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(panel), "menu-text-panel-scale2"));
}

// The menu area and the preview at scale 2, each given the keys by Tab: the
// page in the disc's 4:3 shape, drawn in the screen's own pixels, with the
// frame that shows the keys are there; a square of the background stays
// square.
TEST_F(MainWindowScale2, TheMenuAndItsPreviewInTheDiscsShapeAtScaleTwo)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::u16string templates =
        QString::fromStdString((maintest::ProgramFolder() / "templates").string() + "/").toStdU16String();
    form->Menu->SetTemplatesFolder(templates);
    ASSERT_TRUE(form->Menu->SetTemplatePath(templates + TMenu::kDefaultTemplate));
    auto openMenu = [&] {
        form->ShowPage(mpMenu, true);
        form->OpenMenuPage();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return form->pnlMenu->isVisible(); }));
    };
    auto openPreview = [&] {
        form->ShowPage(mpPreview, false);
        form->OpenMenuPreviewPage();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return form->pnlPrevPlay->isVisible(); }));
    };
    openMenu();
    form->btnMenu->setFocus();
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("pnlMenu")));
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form->pnlMenu), "menu-area-scale2"));
    openPreview();
    form->btnPreview->setFocus();
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("pnlPrevPlay")));
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form->pnlPrevPlay), "menu-preview-scale2"));

    openMenu();
    const auto square = maintest::SquareBackground(home.home());
    form->ChooseFile = [&](const QString&) { return square.u16string(); };
    QTest::mouseClick(form->Control<QWidget>("btnAddPicture"), Qt::LeftButton);
    QWidget* designer = gui::WidgetOf(MGGetMDHwnd(form->Menu->PageHost()));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !maintest::DarkBox(designer->grab().toImage()).isEmpty(); },
                                       std::chrono::seconds(30)))
        << "the square shows";
    const QImage drawn = testsupport::steadyGrab(designer);
    ASSERT_DOUBLE_EQ(drawn.devicePixelRatio(), 2.0);
    const QRect box = maintest::DarkBox(drawn);
    EXPECT_NEAR(box.width(), box.height(), 3) << box.width() << " x " << box.height();
    EXPECT_NEAR(box.height(), 2 * 240.0 * designer->height() / 576, 3);
    openPreview();
    const QRect shown = maintest::DarkBox(gui::WidgetOf(MPGetPreviwerHwnd(form->Menu->Previewer()))->grab().toImage());
    EXPECT_NEAR(shown.width(), shown.height(), 3) << shown.width() << " x " << shown.height();
}

// The menu's captions, each at its own width and centred under its frame
// (one as the template gives it, one typed long, one typed short), sharp.
TEST_F(MainWindowScale2, TheMenusCaptionsAtScaleTwo)
{
    const QImage look = maintest::TypedCaptionsLook(*form);
    ASSERT_FALSE(look.isNull());
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(maintest::MatchesReference(look, "menu-captions-scale2"));
}

} // namespace
