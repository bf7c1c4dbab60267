// Applying a language file to a real form of skinned controls: the font,
// every attribute rule (texts, integers, colour names, 64-bit integers,
// kinds left alone, an error ending the attributes), child elements as
// components of the form, components of a component, dotted property
// paths, collections and string lists, forms found by class and name
// attribute, the question who applies an object and the broadcast after.
#include "LanguageMgr.h"
#include "ListColumns.h"
#include "RKButton.h"
#include "RKComboBox.h"
#include "RKLabel.h"
#include "RKListView.h"
#include "RKMemo.h"
#include "RKPageControl.h"
#include "RKPanel.h"
#include "TestSupport.h"
#include "WinText.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <map>

namespace {

class TLanguageTestForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit TLanguageTestForm(const QString& name)
    {
        SetName(name);
        SetCaption("Options");
        btnOK = Make<TRKButton>(this, "btnOK");
        btnCancel = Make<TRKButton>(this, "btnCancel");
        btnCancel->SetLeft(50);
        pnlTop = Make<TRKPanel>(this, "pnlTop");
        lblTitle = Make<TRKLabel>(pnlTop, "lblTitle");
        memNotes = Make<TRKMemo>(this, "memNotes");
        cbQuality = Make<TRKComboBox>(this, "cbQuality");
        cbQuality->SetItemTexts({"Low", "High"});
        lvFiles = Make<TRKListView>(this, "lvFiles");
        lvFiles->Columns()->Add();
        lvFiles->Columns()->Add();
        pcPages = Make<TRKPageControl>(this, "pcPages");
        tsFirst = Make<TRKTabSheet>(pcPages, "tsFirst");
        tsFirst->SetPageControl(pcPages);
        pcPages->SetActivePage(tsFirst);
        helper = new vcl::TComponentObject(this);
        helper->SetName("helper");
        inner = new vcl::TComponentObject(helper);
        inner->SetName("inner");
    }

    template <typename T>
    T* Make(vcl::TWinControl* parent, const char* name)
    {
        auto* control = new T(this);
        control->SetName(name);
        control->SetParent(parent);
        return control;
    }

    TRKButton* btnOK;
    TRKButton* btnCancel;
    TRKPanel* pnlTop;
    TRKLabel* lblTitle;
    TRKMemo* memNotes;
    TRKComboBox* cbQuality;
    TRKListView* lvFiles;
    TRKPageControl* pcPages;
    TRKTabSheet* tsFirst;
    vcl::TComponentObject* helper;
    vcl::TComponentObject* inner;
};

class Language : public ::testing::Test {
protected:
    void TearDown() override { LanguageMgr().UnloadLanguages(); }

    void Load(const std::string& forms)
    {
        const std::string file = (dir / "language.xml").string();
        testsupport::writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<LanguageResource FontName=\"DejaVu Serif\" FontSize=\"11\" FontCharset=\"204\">"
                                     "<Forms>" + forms + "</Forms></LanguageResource>");
        ASSERT_TRUE(LanguageMgr().LoadLanguage(win::ToUtf16(file)));
    }

    // What each control heard, in order: "name:L" for LM_LANGUAGECHANGED,
    // "name:S" for CM_SKINCHANGED, "name:A(object)" for LM_APPLYLANGUAGE.
    void Listen(vcl::TForm& form)
    {
        std::function<void(vcl::TControl*)> listen = [&](vcl::TControl* c) {
            c->AddHook(vcl::HookStage::Before, [this, c](vcl::Message& m) {
                if (m.msg == LM_LANGUAGECHANGED) {
                    heard.push_back(c->Name() + ":L");
                    EXPECT_EQ(m.wParam, WPARAM(LanguageMgr().Current()->Identifier));
                    EXPECT_EQ(m.lParam, LPARAM(LanguageMgr().Current()));
                } else if (m.msg == vcl::CM_SKINCHANGED) {
                    heard.push_back(c->Name() + ":S");
                } else if (m.msg == LM_APPLYLANGUAGE) {
                    heard.push_back(c->Name() + ":A(" + reinterpret_cast<QObject*>(m.wParam)->objectName() + ")");
                }
                return false;
            });
            if (auto* w = dynamic_cast<vcl::TWinControl*>(c))
                for (int i = 0; i < w->ControlCount(); ++i)
                    listen(w->Controls(i));
        };
        listen(&form);
    }

    QStringList Heard(const QString& suffix) const
    {
        QStringList out;
        for (const QString& h : heard)
            if (h.endsWith(suffix))
                out << h.left(h.size() - suffix.size());
        return out;
    }

    testsupport::TempDir dir;
    QStringList heard;
};

TEST_F(Language, EveryRuleOfTheFileReachesTheForm)
{
    Load("<OptionsForm Caption=\"Optionen\" Color=\"clBtnShadow\">"
         // Texts, integers, a colour name, a 64-bit integer; a Boolean is left alone.
         "<btnOK Caption=\"Fertig\" Width=\"91\" Color=\"clRed\" Tag=\"5000000000\" Default=\"True\">"
         "<Font Color=\"clBlue\" Size=\"12\"/></btnOK>"
         // A bad colour name ends the attributes; a word that is no number gives 0.
         "<btnCancel Caption=\"Abbrechen\" Left=\"wide\" Color=\"clNoSuchColour\" Hint=\"never\"/>"
         // A component of the form inside another's element.
         "<pnlTop Hint=\"Oben\"><lblTitle Caption=\"Titel\"/></pnlTop>"
         // String lists take the element's text as their lines.
         "<memNotes><Lines>Eins\nZwei\nDrei</Lines></memNotes>"
         "<cbQuality><Items>Niedrig\nHoch</Items></cbQuality>"
         // A collection, item by item; a missing third item is no error.
         "<lvFiles><Columns><Column Caption=\"Name\"/><Column Caption=\"Gr\u00f6\u00dfe\" Width=\"80\"/>"
         "<Column Caption=\"Extra\"/></Columns></lvFiles>"
         // A dotted path of object properties.
         "<pcPages><ActivePage.Font Color=\"clGreen\"/></pcPages>"
         // A component the form does not own, found as one of helper's.
         "<helper><inner Tag=\"7\"/></helper>"
         "</OptionsForm>");
    TLanguageTestForm form("OptionsForm");
    ASSERT_TRUE(LanguageMgr().ApplyToForm(&form));

    EXPECT_EQ(form.Font().Name(), "DejaVu Serif");
    EXPECT_EQ(form.Font().Size(), 11);
    EXPECT_EQ(form.Font().Charset(), 204);
    EXPECT_EQ(form.Caption(), "Optionen");
    EXPECT_EQ(form.Color(), vcl::clBtnShadow);

    EXPECT_EQ(form.btnOK->Caption(), "Fertig");
    EXPECT_EQ(form.btnOK->Width(), 91);
    EXPECT_EQ(form.btnOK->Color(), vcl::clRed);
    EXPECT_EQ(form.btnOK->GetTag(), 5000000000LL);
    EXPECT_FALSE(form.btnOK->property("Default").toBool());
    EXPECT_EQ(form.btnOK->Font().Color(), vcl::clBlue);
    EXPECT_EQ(form.btnOK->Font().Size(), 12);

    EXPECT_EQ(form.btnCancel->Caption(), "Abbrechen");
    EXPECT_EQ(form.btnCancel->Left(), 0);
    EXPECT_EQ(form.btnCancel->Hint(), "") << "the attributes after the error are left";

    EXPECT_EQ(form.pnlTop->Hint(), "Oben");
    EXPECT_EQ(form.lblTitle->Caption(), "Titel");
    EXPECT_EQ(form.memNotes->Lines(), QStringList({"Eins", "Zwei", "Drei"}));
    EXPECT_EQ(form.cbQuality->ItemTexts(), QStringList({"Niedrig", "Hoch"}));
    EXPECT_EQ(form.lvFiles->Column(0)->Caption(), "Name");
    EXPECT_EQ(form.lvFiles->Column(1)->Caption(), QString::fromUtf8("Gr\u00f6\u00dfe"));
    EXPECT_EQ(form.lvFiles->Column(1)->Width(), 80);
    EXPECT_EQ(form.lvFiles->Columns()->Count(), 2);
    EXPECT_EQ(form.tsFirst->Font().Color(), vcl::clGreen);
    EXPECT_EQ(form.inner->GetTag(), 7);
}

TEST_F(Language, AFormFoundByClassNamesItsComponentsByAttribute)
{
    Load("<TLanguageTestForm name=\"Second\" Caption=\"Zweites\">"
         "<Button name=\"btnOK\" Caption=\"Ja\"/><Button name=\"btnCancel\" Caption=\"Nein\"/>"
         "</TLanguageTestForm>");
    TLanguageTestForm form("Second");
    ASSERT_TRUE(LanguageMgr().ApplyToForm(&form));
    EXPECT_TRUE(LanguageMgr().Current()->ByNameAttribute);
    EXPECT_EQ(form.Caption(), "Zweites");
    EXPECT_EQ(form.btnOK->Caption(), "Ja");
    EXPECT_EQ(form.btnCancel->Caption(), "Nein");

    // A form the file does not name keeps its texts; it still hears of the language.
    TLanguageTestForm other("Third");
    ASSERT_TRUE(LanguageMgr().ApplyToForm(&other));
    EXPECT_EQ(other.Caption(), "Options");
    EXPECT_EQ(other.btnOK->Caption(), "");
}

// Every control hears of the new language, the form first and depth first;
// a control that answers it, and the form, get no skin change after it.
TEST_F(Language, TheFormAndItsControlsHearOfTheLanguage)
{
    Load("<OptionsForm Caption=\"Optionen\"/>");
    TLanguageTestForm form("OptionsForm");
    form.lblTitle->SetHandler(LM_LANGUAGECHANGED, [](vcl::Message& m) { m.result = 1; });
    Listen(form);
    ASSERT_TRUE(LanguageMgr().ApplyToForm(&form));
    EXPECT_EQ(Heard(":L"), QStringList({"OptionsForm", "btnOK", "btnCancel", "pnlTop", "lblTitle", "memNotes",
                                        "cbQuality", "lvFiles", "pcPages", "tsFirst"}));
    EXPECT_EQ(Heard(":S"), QStringList({"btnOK", "btnCancel", "pnlTop", "memNotes", "cbQuality", "lvFiles",
                                        "pcPages", "tsFirst"}));
    // Each control hears it before its skin changes.
    EXPECT_LT(heard.indexOf("btnOK:L"), heard.indexOf("btnOK:S"));
    EXPECT_LT(heard.indexOf("btnOK:S"), heard.indexOf("btnCancel:L"));
}

// A form asked who applies an object may take it over; applying the form
// again from inside the question or the broadcast neither asks nor tells
// twice.
TEST_F(Language, AFormThatAnswersTheQuestionAppliesTheObjectItself)
{
    Load("<OptionsForm Caption=\"Optionen\"><btnOK Caption=\"Fertig\"/><btnCancel Caption=\"Abbrechen\"/>"
         "</OptionsForm>");
    TLanguageTestForm form("OptionsForm");
    int reentered = 0;
    form.SetHandler(LM_APPLYLANGUAGE, [&](vcl::Message& m) {
        if (reinterpret_cast<QObject*>(m.wParam) != form.btnCancel)
            return;
        m.result = 1;
        form.btnCancel->SetCaption("Taken over");
    });
    form.btnOK->SetHandler(LM_LANGUAGECHANGED, [&](vcl::Message&) {
        if (reentered++ == 0)
            LanguageMgr().ApplyToForm(&form);
    });
    Listen(form);
    ASSERT_TRUE(LanguageMgr().ApplyToForm(&form));

    EXPECT_EQ(form.btnOK->Caption(), "Fertig");
    EXPECT_EQ(form.btnCancel->Caption(), "Taken over");
    // The outer application asked for the form and its two buttons; the one
    // inside the broadcast asked the same again, and told no one.
    EXPECT_EQ(heard.filter(":A("), QStringList({"OptionsForm:A(OptionsForm)", "OptionsForm:A(btnOK)",
                                                "OptionsForm:A(btnCancel)", "OptionsForm:A(OptionsForm)",
                                                "OptionsForm:A(btnOK)", "OptionsForm:A(btnCancel)"}));
    EXPECT_EQ(Heard(":L").count("btnOK"), 1);
    EXPECT_EQ(reentered, 1);
}

// Without a language nothing changes and no control hears anything.
TEST_F(Language, WithoutALanguageTheFormStaysAsItIs)
{
    TLanguageTestForm form("OptionsForm");
    Listen(form);
    EXPECT_FALSE(LanguageMgr().ApplyToForm(&form));
    EXPECT_EQ(form.Caption(), "Options");
    EXPECT_TRUE(heard.isEmpty());
}

} // namespace

#include "LanguageTest.moc"
