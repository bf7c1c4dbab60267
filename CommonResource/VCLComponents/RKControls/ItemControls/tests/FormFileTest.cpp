// The item controls in a form file: registered classes, published
// properties by name, tab sheets joining the page control they are read in,
// the tool bar's main menu and its handler.
#include "ItemsTestSupport.h"
#include "MainMenu.h"
#include "RKComboBox.h"
#include "RKPageControl.h"
#include "RKToolBar.h"
#include "RKTreeView.h"
#include "RegisterItemControls.h"
#include "TestSupport.h"
#include "XMLReader.h"

#include <QTest>

namespace {

// A form whose handlers the form file binds.
class TItemForm : public vcl::TPanelControl {
    Q_OBJECT
public:
    TItemForm() : TPanelControl(nullptr) { SetName("Form"); }
    Q_INVOKABLE void tbMenuCustomDrawButton(QObject* sender, int button, vcl::TCustomDrawState state, bool& draw)
    {
        if (state & vcl::cdsHot)
            heard << QString("%1 hot").arg(button);
        if (state & vcl::cdsSelected)
            heard << QString("%1 down").arg(button);
        draw = sender != nullptr;
    }
    QStringList heard;
};

} // namespace

TEST(ItemFormFile, TheControlsAreReadWithTheirPublishedProperties)
{
    itemtest::UseDefaultSkin();
    RegisterItemControlClasses();
    for (const char* name : {"TRKComboBox", "TRKPageControl", "TRKTabSheet", "TRKTreeView", "TRKToolBar", "TMainMenu",
                             "TImageList"})
        EXPECT_TRUE(vcl::IsClassRegistered(name)) << name;

    TItemForm form;
    formkit::TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromData(
        "<?xml version=\"1.0\"?><xform><TItemForm Name='Form'>"
        "<TMainMenu Name='mmMain'/>"
        "<TRKComboBox Name='cbDisc' Style='csDropDownList' AutoCompleteDelay='300' SkinName='ComboBox(2)'/>"
        "<TRKPageControl Name='pcEdit' TabPosition='tpBottom' Transparent='True' ActivePage='tsWatermark'>"
        "  <TRKTabSheet Name='tsCrop' Caption='Crop'/>"
        "  <TRKTabSheet Name='tsTrim' Caption='Trim' TabVisible='False'/>"
        "  <TRKTabSheet Name='tsWatermark' Caption='Watermark'/>"
        "</TRKPageControl>"
        "<TRKTreeView Name='tvStoryBoard' Checkboxes='True' ClickExpand='True' ItemHeight='20' BorderColor='255'/>"
        "<TRKToolBar Name='tbMenu' ShowCaptions='True' List='True' ButtonWidth='15' ButtonHeight='19'"
        " Transparent='True' DoubleBuffered='True' Menu='mmMain' OnCustomDrawButton='tbMenuCustomDrawButton'/>"
        "</TItemForm></xform>"));
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);

    auto* combo = dynamic_cast<TRKComboBox*>(form.FindComponent("cbDisc"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Style(), TRKCustomComboBox::csDropDownList);
    EXPECT_EQ(combo->AutoCompleteDelay, 300);
    EXPECT_EQ(combo->SkinName(), "ComboBox");

    auto* pages = dynamic_cast<TRKPageControl*>(form.FindComponent("pcEdit"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->Pages(2)->Name(), "tsWatermark");
    EXPECT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(pages->TabCaption(1), "Watermark");
    EXPECT_EQ(pages->ActivePage(), pages->Pages(2)) << "the page the file names";
    EXPECT_EQ(pages->TabIndex(), 1);
    EXPECT_EQ(pages->TabPosition(), TRKCustomTabControl::tpBottom);
    EXPECT_TRUE(pages->Transparent());

    auto* tree = dynamic_cast<TRKTreeView*>(form.FindComponent("tvStoryBoard"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->Checkboxes());
    EXPECT_TRUE(tree->ClickExpand);
    EXPECT_EQ(tree->ItemHeight(), 20);
    EXPECT_EQ(tree->BorderColor(), vcl::TColor(255));

    auto* bar = dynamic_cast<TRKToolBar*>(form.FindComponent("tbMenu"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->ShowCaptions());
    EXPECT_TRUE(bar->List());
    EXPECT_EQ(bar->ButtonWidth(), 15);
    EXPECT_EQ(bar->ButtonHeight(), 19);
    EXPECT_TRUE(bar->Transparent());
    EXPECT_TRUE(bar->DoubleBuffered());
    auto* menu = dynamic_cast<vcl::TMainMenu*>(form.FindComponent("mmMain"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(bar->MainMenu(), menu);

    // The buttons are the main menu's items, as the program makes them.
    QMenu file("&File"), help("&Help");
    file.addAction("Open");
    menu->SetItems({&file});
    menu->Add(&help);
    ASSERT_EQ(bar->ButtonCount(), 2);
    EXPECT_EQ(bar->ButtonCaption(1), "&Help");
    EXPECT_EQ(bar->ButtonMenu(0), &file);

    // The handler hears each button drawn as the mouse makes it.
    bar->SetBounds(0, 0, 200, 19);
    itemtest::ShowActive(form, 220, 60);
    const struct {
        const char* action;
        std::function<void()> act;
        QString heard;
    } cases[] = {
        {"hover over Help", [&] { QTest::mouseMove(bar, bar->ButtonRect(1).center()); }, "1 hot"},
        {"press File", [&] { QTest::mousePress(bar, Qt::LeftButton, {}, bar->ButtonRect(0).center()); }, "0 down"},
    };
    for (const auto& c : cases) {
        form.heard.clear();
        c.act();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return form.heard.contains(c.heard); }))
            << c.action << ": " << form.heard.join(", ").toStdString();
    }
    ASSERT_TRUE(testsupport::pumpUntil([&] { return file.isVisible(); }));
    file.close();

    delete menu;
    EXPECT_EQ(bar->ButtonCount(), 0) << "the buttons go with the main menu";
    EXPECT_EQ(bar->MainMenu(), nullptr);
}

#include "FormFileTest.moc"
