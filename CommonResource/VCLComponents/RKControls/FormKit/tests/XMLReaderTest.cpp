// XML form files: properties through the registry, handlers by name, nested
// objects, custom properties, the error messages, where files come from and
// how a second instance is named.
#include "Forms.h"
#include "RKThread.h"
#include "XMLReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <thread>

using namespace formkit;

namespace {

// A control with one property of each kind the reader has to convert: a floating-point number, a
// reference to another component and an event.
class TFkButton : public vcl::TCustomControl {
    Q_OBJECT
    Q_PROPERTY(double Opacity READ Opacity WRITE SetOpacity)
    Q_PROPERTY(QObject* FocusControl READ FocusControl WRITE SetFocusControl)
public:
    explicit TFkButton(vcl::TComponent* owner) : vcl::TCustomControl(owner)
    {
        // Makes the event known by name, so that an OnClick attribute in a form file can be
        // matched to this member.
        vcl::PublishEvent(this, "OnClick", &OnClick);
    }
    double Opacity() const { return opacity_; }
    void SetOpacity(double v) { opacity_ = v; }
    QObject* FocusControl() const { return focus_; }
    void SetFocusControl(QObject* o) { focus_ = o; }
    // Fires the click without mouse events, so a test can check which handler the reader has
    // bound.
    void Press() { Click(); }

private:
    double opacity_ = 1;
    QObject* focus_ = nullptr;
};

// Keeps lines and a picture's bytes of its own, and counts how often its
// custom properties are asked for.
class TFkNotes : public vcl::TCustomControl, public IXmlCustomProperties {
    Q_OBJECT
public:
    explicit TFkNotes(vcl::TComponent* owner) : vcl::TCustomControl(owner) {}
    // Counts its own calls apart from those of the two callbacks: one pass over both properties
    // gives defines 1 and reads 2.
    void DefineProperties(TXmlFiler& filer) override
    {
        ++defines;
        filer.DefineProperty("Lines.Strings", [this](const XmlCustomValue& v) { lines = v.items; ++reads; }, true);
        filer.DefineBinaryProperty("Picture.Data", [this](const QByteArray& b) { data = b; ++reads; });
    }
    int defines = 0;
    int reads = 0;
    QStringList lines;
    QByteArray data;
};

// A list's column: an item of a collection with published properties.
class TFkColumn : public vcl::TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(int Width MEMBER width)
public:
    using vcl::TCollectionItem::TCollectionItem;
    QString caption;
    // The value an item keeps when its element gives no Width.
    int width = 50;
};

// A list with a collection of columns, one to begin with; counts the
// collection's updates.
class TFkList : public vcl::TCustomControl {
    Q_OBJECT
    Q_PROPERTY(vcl::TCollection* Columns READ Columns)
public:
    explicit TFkList(vcl::TComponent* owner) : vcl::TCustomControl(owner)
    {
        // Added before OnUpdate is set, so it does not count as an update. It is also the item
        // that reading a Columns element must replace.
        static_cast<TFkColumn*>(columns_.Add())->caption = "Name";
        columns_.OnUpdate = [this](vcl::TCollection*, vcl::TCollectionItem*) { ++updates; };
    }
    vcl::TCollection* Columns() { return &columns_; }
    // The cast relies on the collection having been made with Of<TFkColumn>, so that its items are
    // of that class; the index must be below Count().
    TFkColumn* Column(int i) { return static_cast<TFkColumn*>(columns_.Items(i)); }
    int updates = 0;

private:
    vcl::TCollection columns_{vcl::TCollection::Of<TFkColumn>()};
};

class TFkForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit TFkForm(vcl::TComponent* owner = nullptr) : vcl::TForm(owner) {}
    // Invokable, so that the method can be found at run time by the name in the file. It notes the
    // sender, which shows which button the call came from.
    Q_INVOKABLE void ButtonClick(QObject* sender) { clicked.push_back(sender); }
    std::vector<QObject*> clicked;
};

// A form class one level below TFkForm: its levels are read topmost first.
class TFkDerivedForm : public TFkForm {
    Q_OBJECT
public:
    using TFkForm::TFkForm;
};

// Gives each test the registered control classes and a way to read a form from a string. The form
// classes need no registration here, because the form object exists already and is handed to the
// reader.
class XmlForm : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A class name in a form file can be turned into an object only when it is registered;
        // otherwise reading fails with "Class ... not found".
        vcl::RegisterClass<TFkButton>("TFkButton");
        vcl::RegisterClass<TFkNotes>("TFkNotes");
        vcl::RegisterClass<TFkList>("TFkList");
    }
    // Reads a form file given as text into form; the error text when it fails.
    static std::string Read(vcl::TComponent* form, const std::string& body)
    {
        TXMLReader reader;
        // The body is wrapped in the xform root element, so a test writes just the form's own
        // element.
        if (!reader.LoadFromData(QByteArray::fromStdString("<?xml version=\"1.0\"?><xform>" + body + "</xform>")))
            return "not a form file";
        try {
            // An empty string means success. A null component, as from an empty body, is told
            // apart from a file that could not be loaded.
            return reader.ReadRootComponent(form) ? "" : "no root";
        } catch (const std::exception& e) {
            // Exceptions become plain text here, so the tests can compare whole messages.
            return e.what();
        }
    }
};

TEST_F(XmlForm, ReadsPropertiesFontStyleHandlersAndChildren)
{
    TFkForm form;
    // Unknown='7' and NoSuchThing='x' match no property and are passed over without an error, and
    // Tag is given as a child element instead of an attribute.
    const std::string error = Read(&form,
        "<TFkForm Name='MainForm' Caption='Reel &amp; press' Width='320' Unknown='7' Font.Style='[fsBold, fsItalic]'>"
        "  <Tag ValueType='Integer'>$1F</Tag>"
        "  <TFkButton Name='btnStart' Left='8' Top='9' OnClick='ButtonClick' Opacity='0.25' FocusControl='btnStop'"
        "             Color='clRed' Font.Name='DejaVu Sans' NoSuchThing='x'/>"
        "  <TFkButton Name='btnStop' Anchors='[akLeft,akBottom]' Align='alBottom'/>"
        "</TFkForm>");
    ASSERT_EQ(error, "");
    EXPECT_EQ(form.Name(), "MainForm");
    EXPECT_EQ(form.Caption(), "Reel & press");
    EXPECT_EQ(form.Font().Style(), vcl::fsBold | vcl::fsItalic);
    // The dollar sign marks a hexadecimal number: $1F is 31.
    EXPECT_EQ(form.Tag, 0x1F);
    auto* start = dynamic_cast<TFkButton*>(form.FindComponent("btnStart"));
    auto* stop = dynamic_cast<TFkButton*>(form.FindComponent("btnStop"));
    ASSERT_TRUE(start && stop);
    EXPECT_EQ(start->Parent(), &form);
    EXPECT_EQ(start->Left(), 8);
    EXPECT_EQ(start->Top(), 9);
    EXPECT_EQ(start->Color(), vcl::clRed);
    EXPECT_EQ(start->Font().Name(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(start->Opacity(), 0.25);
    // btnStop does not exist yet when the attributes of btnStart are read, so the name has to be
    // kept and resolved later.
    EXPECT_EQ(start->FocusControl(), stop) << "a reference to a component read later";
    EXPECT_EQ(stop->GetAnchors(), vcl::akLeft | vcl::akBottom);
    EXPECT_EQ(stop->GetAlign(), vcl::alBottom);
    EXPECT_FALSE(form.Loading());
    EXPECT_FALSE(start->Loading());
    start->Press();
    ASSERT_EQ(form.clicked.size(), 1u);
    // The handler was found on the form by its name, and the button that was pressed arrives as
    // the sender.
    EXPECT_EQ(form.clicked[0], start);
}

TEST_F(XmlForm, CollectionElementsAreReadAsItemsInOneUpdate)
{
    TFkForm form;
    // Three elements with different tags: the first sets its values as attributes, the second its
    // caption as a child element, and the third sets nothing.
    std::string error = Read(&form,
        "<TFkForm Name='F'><TFkList Name='list'>"
        "<Columns ClassName='TListColumns'>"
        "  <Item Caption='Title' Width='120'/>"
        "  <Column><Caption ValueType='String'>Length</Caption></Column>"
        "  <Anything/>"
        "</Columns></TFkList></TFkForm>");
    ASSERT_EQ(error, "");
    auto* list = dynamic_cast<TFkList*>(form.FindComponent("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Columns()->Count(), 3) << "the items replace the first column, one per element, whatever its tag";
    EXPECT_EQ(list->Column(0)->caption, "Title");
    EXPECT_EQ(list->Column(0)->width, 120);
    EXPECT_EQ(list->Column(1)->caption, "Length");
    // No Width was given for this item, so it keeps the default of 50.
    EXPECT_EQ(list->Column(1)->width, 50);
    EXPECT_EQ(list->Column(2)->Index(), 2);
    EXPECT_EQ(list->updates, 1) << "told once, after all items were read";

    // A text element of kind Collection empties the collection.
    TFkForm again;
    // The content is a single blank, so no items follow and the column the list began with is
    // removed, again in one update.
    error = Read(&again, "<TFkForm Name='G'><TFkList Name='list'><Columns ValueType='Collection'><![CDATA[ ]]></Columns>"
                         "</TFkList></TFkForm>");
    ASSERT_EQ(error, "");
    auto* emptied = dynamic_cast<TFkList*>(again.FindComponent("list"));
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(emptied->Columns()->Count(), 0);
    EXPECT_EQ(emptied->updates, 1);

    // A bad item value names the item's class.
    TFkForm bad;
    error = Read(&bad, "<TFkForm Name='H'><TFkList Name='list'><Columns ClassName='TListColumns'>"
                       "<Item Width='wide'/></Columns></TFkList></TFkForm>");
    // Only parts of the message are compared here: that reading failed and which property was at
    // fault.
    EXPECT_NE(error.find("Error reading"), std::string::npos) << error;
    EXPECT_NE(error.find("Width"), std::string::npos) << error;
}

// The ClassName attribute makes the difference. With it, the element fills the object held by the
// property of that name; without it, as for TFkButton, the element creates a child component.
TEST_F(XmlForm, AnElementWithAClassNameIsAnObjectPropertyNotAChild)
{
    TFkForm form;
    const std::string error = Read(&form,
        "<TFkForm Name='F'><TFkButton Name='b'>"
        "<Font ClassName='TFont' Name='DejaVu Serif' Style='[fsUnderline]' Size='11'/>"
        "</TFkButton></TFkForm>");
    ASSERT_EQ(error, "");
    auto* b = dynamic_cast<TFkButton*>(form.FindComponent("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ComponentCount(), 0) << "no component named after the font";
    // Only the button belongs to the form.
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(b->Font().Name(), "DejaVu Serif") << "Name on an object that is no component is a property";
    EXPECT_EQ(b->Font().Style(), vcl::fsUnderline);
    EXPECT_EQ(b->Font().Size(), 11);
    // An element with a ClassName must match a property. Unlike a plain unknown attribute, which
    // is passed over, a missing one is an error.
    EXPECT_EQ(Read(&form, "<TFkForm Name='F'><Nothing ClassName='TFont'/></TFkForm>"),
              "Error reading F.Nothing: Property Nothing does not exist");
}

TEST_F(XmlForm, NumbersAreReadInTheCLocale)
{
    // A default-constructed QLocale takes the current default, which is put back below.
    const QLocale previous;
    // German writes a decimal comma, so reading '1.5' by the default locale would not give 1.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TFkForm form;
    const std::string error = Read(&form, "<TFkForm Name='F'><TFkButton Name='b' Opacity='1.5'/></TFkForm>");
    // Restored before the first assertion, because a failing ASSERT returns at once and would
    // leave the German default to later tests.
    QLocale::setDefault(previous);
    ASSERT_EQ(error, "");
    EXPECT_DOUBLE_EQ(dynamic_cast<TFkButton*>(form.FindComponent("b"))->Opacity(), 1.5);
}

TEST_F(XmlForm, ErrorsNameTheComponentAndProperty)
{
    // Each pair holds a form and the whole message expected. A message starts with the component's
    // name and the full property path, so an error in the button names b and not F. Width.Style
    // fails in its own way because Width exists but is a number, so the path cannot go on from
    // there.
    const std::pair<const char*, const char*> cases[] = {
        {"<TFkForm Name='F'><TFkButton Name='b' Font.Style='[fsBold,fsShadow]'/></TFkForm>",
         "Error reading b.Font.Style: Invalid property value"},
        {"<TFkForm Name='F' Missing.Style='[fsBold]'/>", "Error reading F.Missing.Style: Property Missing does not exist"},
        {"<TFkForm Name='F' Width.Style='1'/>", "Error reading F.Width.Style: Invalid property path"},
        {"<TFkForm Name='F'><TFkButton Name='b' OnClick='NoSuchHandler'/></TFkForm>",
         "Error reading b.OnClick: Invalid property value"},
        {"<TFkForm Name='F' Width='wide'/>", "Error reading F.Width: 'wide' is not a valid integer value"},
        {"<TFkForm Name='F'><TNotRegistered Name='x'/></TFkForm>", "Class TNotRegistered not found"},
        {"<TFkForm Name='F'><TFkButton Name='b' Visible='maybe'/></TFkForm>",
         "Error reading b.Visible: Invalid property value"},
    };
    for (const auto& [xml, message] : cases) {
        SCOPED_TRACE(xml);
        // A new form for each case, because a failed read leaves behind whatever was set before
        // the error.
        TFkForm form;
        EXPECT_EQ(Read(&form, xml), message);
        EXPECT_FALSE(form.Loading()) << "the loading state ends also after an error";
    }
}

// Four names on this component are no published properties: Stray, Other and the two custom ones.
// DefineProperties must still be called once, not once for each name.
TEST_F(XmlForm, CustomPropertiesAreReadOncePerComponent)
{
    TFkForm form;
    const std::string error = Read(&form,
        "<TFkForm Name='F'><TFkNotes Name='n' Stray='1' Other='2'>"
        "<Lines.Strings>first line\nsecond line</Lines.Strings>"
        "<Picture.Data>0A 1b zz</Picture.Data>"
        "</TFkNotes></TFkForm>");
    ASSERT_EQ(error, "");
    auto* notes = dynamic_cast<TFkNotes*>(form.FindComponent("n"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->defines, 1);
    // One call each for the lines and the picture data; Stray and Other match no definition and
    // cause none.
    EXPECT_EQ(notes->reads, 2);
    // The line break inside the element separates the items.
    EXPECT_EQ(notes->lines, QStringList({"first line", "second line"}));
    // Hex digits are read in either case, and 'zz' adds no byte: "0A 1b zz" gives the two bytes 0A
    // and 1B.
    EXPECT_EQ(notes->data, QByteArray("\x0A\x1B", 2));
}

// Three ways to have nothing to read: another root element, a file that does not exist, and an
// xform element without a form in it. The last one loads, but its read returns null and leaves the
// form unnamed.
TEST_F(XmlForm, NotAFormFileReadsNothing)
{
    TXMLReader reader;
    EXPECT_FALSE(reader.LoadFromData("<form><TFkForm Name='F'/></form>"));
    EXPECT_FALSE(reader.LoadFromFile(QCoreApplication::applicationDirPath() + "/no-such.xfm"));
    TFkForm form;
    EXPECT_EQ(Read(&form, ""), "no root");
    EXPECT_EQ(form.Name(), "");
}

TEST_F(XmlForm, ABrokenFileIsUsedAsFarAsItWasRead)
{
    TFkForm form;
    TXMLReader reader;
    // The text ends in the middle of a tag. Loading still succeeds, and the form's attributes and
    // the complete button before the break are used.
    ASSERT_TRUE(reader.LoadFromData("<xform><TFkForm Name='F' Caption='kept'><TFkButton Name='b'/><Tf"));
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);
    EXPECT_EQ(form.Caption(), "kept");
    EXPECT_NE(form.FindComponent("b"), nullptr);
}

TEST_F(XmlForm, ASecondInstanceIsRenamedAndKeepsTheSkinName)
{
    // Both forms have to be alive together, since the second is renamed because the name is
    // already taken.
    TFkForm first, second;
    ASSERT_EQ(Read(&first, "<TFkForm Name='MainForm'/>"), "");
    ASSERT_EQ(Read(&second, "<TFkForm Name='MainForm'/>"), "");
    EXPECT_EQ(first.Name(), "MainForm");
    EXPECT_EQ(second.Name(), "MainForm_1");
    // The skin name stays the one in the file, so both instances share the same skin entries.
    EXPECT_EQ(XmlFormSkinName(&second), "MainForm");
}

TEST_F(XmlForm, LevelsAreReadFromTheProgramFolderOnly)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString base = dir + "/TFkForm.xfm";
    const QString own = dir + "/TFkDerivedForm.xfm";
    // The assertion inside returns from the lambda only, so the test itself goes on after a failed
    // write.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Only this level sets Width, and both set Caption. The form ends with the width of 200 from
    // here and the caption of its own level, which shows both the order and that the levels add
    // up.
    write(base, "<xform><TFkForm Name='Derived' Caption='from the base' Width='200'/></xform>");
    write(own, "<xform><TFkDerivedForm Name='Derived' Caption='own'/></xform>");
    TFkDerivedForm form;
    QString file;
    // The second argument bounds the climb through the base classes: with TForm, the levels of
    // both TFkForm and TFkDerivedForm are read. The path returned is that of the last one.
    EXPECT_TRUE(LoadFormLayout(&form, "TForm", &file));
    EXPECT_EQ(file, own);
    EXPECT_EQ(form.Caption(), "own") << "the form's own level is read last";
    EXPECT_EQ(form.Width(), 200);
    QFile::remove(base);
    QFile::remove(own);
    TFkDerivedForm other;
    // With both files gone no level has a layout, and the call returns false instead of failing
    // with an exception.
    EXPECT_FALSE(LoadFormLayout(&other, "TForm"));

    // Only in the xforms subfolder: that one is read.
    ASSERT_TRUE(QDir(dir).mkpath("xforms"));
    const QString sub = dir + "/xforms/TFkDerivedForm.xfm";
    write(sub, "<xform><TFkDerivedForm Name='Derived' Caption='from xforms'/></xform>");
    TFkDerivedForm third;
    // Only the derived level has a file now; the missing one for TFkForm is no error.
    EXPECT_TRUE(LoadFormLayout(&third, "TForm", &file));
    EXPECT_EQ(file, sub);
    EXPECT_EQ(third.Caption(), "from xforms");
    QFile::remove(sub);
    // These calls only build paths, so no TMainForm file has to exist. The ':/' prefix is Qt's
    // notation for data compiled into the program.
    EXPECT_EQ(FormFilePath(FormSource::XFormsFolder, "TMainForm"), dir + "/xforms/TMainForm.xfm");
    EXPECT_EQ(FormFilePath(FormSource::BuiltIn, "TMainForm"), ":/xforms/TMainForm.xfm");
}

// A form class whose layout is only in the built-in form data.
class TFkBuiltInForm : public TFkForm {
    Q_OBJECT
public:
    using TFkForm::TFkForm;
};

TEST_F(XmlForm, BuiltInFormDataIsReadWhenNoFileIsBesideTheProgram)
{
    // Conditions for the test rather than results: the built-in layout must be there, and a file
    // left beside the program would be read in its place.
    ASSERT_TRUE(QFile::exists(":/xforms/TFkBuiltInForm.xfm"));
    ASSERT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/TFkBuiltInForm.xfm"));
    TFkBuiltInForm form;
    QString file;
    ASSERT_TRUE(LoadFormLayout(&form, "TFkForm", &file));
    EXPECT_EQ(file, ":/xforms/TFkBuiltInForm.xfm");
    EXPECT_EQ(form.Name(), "BuiltIn");
    EXPECT_EQ(form.Caption(), "Built in");
    EXPECT_EQ(form.Width(), 240);
    auto* ok = dynamic_cast<TFkButton*>(form.FindComponent("btnOk"));
    ASSERT_NE(ok, nullptr);
    ok->Press();
    // The handler named in the layout is inherited from TFkForm and is found there.
    ASSERT_EQ(form.clicked.size(), 1u);
    auto* list = dynamic_cast<TFkList*>(form.FindComponent("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Columns()->Count(), 2);
    EXPECT_EQ(list->Column(1)->caption, "Length");
    EXPECT_EQ(list->Column(1)->width, 60);

    // A file beside the program overrides the built-in data.
    const QString beside = QCoreApplication::applicationDirPath() + "/TFkBuiltInForm.xfm";
    {
        // The inner block closes the file, so its text is written out before the form is read.
        QFile f(beside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xform><TFkBuiltInForm Name='Beside' Caption='beside'/></xform>");
    }
    TFkBuiltInForm second;
    // The result is kept until the file is removed. A failed assertion before the removal would
    // leave the file behind and spoil the next run's check that there is none.
    const bool read = LoadFormLayout(&second, "TFkForm", &file);
    QFile::remove(beside);
    ASSERT_TRUE(read);
    EXPECT_EQ(file, beside);
    EXPECT_EQ(second.Caption(), "beside");
    // The file replaces the built-in layout as a whole; nothing from the two is mixed.
    EXPECT_EQ(second.FindComponent("btnOk"), nullptr);
}

TEST_F(XmlForm, AReferenceIntoAnotherFormIsSetOnceThatFormHasBeenRead)
{
    // Held by pointer so that the form can be destroyed in the middle of the test, while others
    // live on.
    auto first = std::make_unique<TFkForm>();
    // In a dotted reference the part before the dot names a form and the part after it a component
    // on that form.
    ASSERT_EQ(Read(first.get(), "<TFkForm Name='Picker'><TFkButton Name='b' FocusControl='Chooser.target'/>"
                                "<TFkButton Name='own' FocusControl='Picker.b'/></TFkForm>"),
              "");
    auto* b = dynamic_cast<TFkButton*>(first->FindComponent("b"));
    auto* own = dynamic_cast<TFkButton*>(first->FindComponent("own"));
    ASSERT_TRUE(b && own);
    EXPECT_EQ(own->FocusControl(), b) << "the form's own name reaches its components";
    EXPECT_EQ(b->FocusControl(), nullptr) << "Chooser is not there yet";

    TFkForm chooser;
    ASSERT_EQ(Read(&chooser, "<TFkForm Name='Chooser'><TFkButton Name='target'/></TFkForm>"), "");
    // Reading Chooser has filled in the waiting reference of a form that was read before it.
    EXPECT_EQ(b->FocusControl(), chooser.FindComponent("target")->Object());

    // A form read after Chooser finds it at once; one that goes before its
    // reference is set leaves nothing behind.
    TFkForm late;
    ASSERT_EQ(Read(&late, "<TFkForm Name='Late'><TFkButton Name='b' FocusControl='Chooser.target'/>"
                          "<TFkButton Name='c' FocusControl='Nowhere.x'/></TFkForm>"),
              "");
    EXPECT_EQ(dynamic_cast<TFkButton*>(late.FindComponent("b"))->FocusControl(),
              chooser.FindComponent("target")->Object());
    first.reset();
    // The button c of Late has been waiting for a form of this name; reading it sets the
    // reference.
    TFkForm nowhere;
    EXPECT_EQ(Read(&nowhere, "<TFkForm Name='Nowhere'><TFkButton Name='x'/></TFkForm>"), "");
    EXPECT_EQ(dynamic_cast<TFkButton*>(late.FindComponent("c"))->FocusControl(), nowhere.FindComponent("x")->Object());
}

// The error goes two ways: to the application's handler, which shows it, and on to the caller,
// whose text is compared too.
TEST_F(XmlForm, AClassThatIsNotFoundIsShownByTheApplicationAndStopsTheReading)
{
    std::vector<std::string> shown;
    SetApplicationExceptionHandler([&](std::exception_ptr e) {
        try {
            // An exception_ptr gives no access to its content, so it is thrown again to get at the
            // message.
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            shown.push_back(x.what());
        }
    });
    TFkForm form;
    const std::string error = Read(&form, "<TFkForm Name='F'><TFkButton Name='a'/><TMissing Name='m'/>"
                                          "<TFkButton Name='z'/></TFkForm>");
    // The handler refers to the local list, so it must be gone before the test ends.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(error, "Class TMissing not found");
    EXPECT_EQ(shown, std::vector<std::string>{"Class TMissing not found"});
    // The button before the unknown class was created and stays; the one after it is not reached.
    EXPECT_NE(form.FindComponent("a"), nullptr);
    EXPECT_EQ(form.FindComponent("z"), nullptr);
}

// A button that looks, while it is read, whether another thread could take
// the global name space.
class TFkNameSpaceProbe : public TFkButton {
    Q_OBJECT
    Q_PROPERTY(bool Probe READ Probe WRITE SetProbe)
public:
    using TFkButton::TFkButton;
    bool Probe() const { return false; }
    // The reader calls this setter in the middle of its work, so the answer is the state of the
    // lock while the form is being read.
    void SetProbe(bool) { free = NameSpaceFree(); }
    static bool NameSpaceFree()
    {
        bool taken = false;
        // The attempt needs a thread of its own, since one made by the thread that holds the lock
        // would not tell whether others are kept out. A lock gained is given back at once.
        std::thread other([&] {
            taken = vcl::GlobalNameSpace().try_lock();
            if (taken)
                vcl::GlobalNameSpace().unlock();
        });
        // Joining first makes the other thread's result complete before it is returned.
        other.join();
        return taken;
    }
    // Starts as true, the value the test rejects, so a probe whose setter was not called cannot
    // pass.
    bool free = true;
};

// A class of its own gives this test a file name that no other test writes.
class TFkLockedForm : public TFkForm {
    Q_OBJECT
public:
    using TFkForm::TFkForm;
};

TEST_F(XmlForm, TheGlobalNameSpaceIsLockedWhileAFormIsRead)
{
    vcl::RegisterClass<TFkNameSpaceProbe>("TFkNameSpaceProbe");
    const QString path = QCoreApplication::applicationDirPath() + "/TFkLockedForm.xfm";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xform><TFkLockedForm Name='Locked'><TFkNameSpaceProbe Name='p' Probe='True'/></TFkLockedForm></xform>");
    }
    TFkLockedForm form;
    // Kept in a variable so that the file is removed before any assertion can end the test.
    const bool read = LoadXMLForm(&form, "TFkForm", FormSource::ProgramFolder);
    QFile::remove(path);
    ASSERT_TRUE(read);
    auto* probe = dynamic_cast<TFkNameSpaceProbe*>(form.FindComponent("p"));
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->free) << "another thread waits while the form is read";
    // Asked from the test after the read has ended, which shows that the lock was released.
    EXPECT_TRUE(TFkNameSpaceProbe::NameSpaceFree()) << "and is free again afterwards";
}

} // namespace

#include "XMLReaderTest.moc"
