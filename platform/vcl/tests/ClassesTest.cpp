// Components: the owner list, state, Loaded and Assign; the class registry,
// published properties and event handlers by name, as a form file uses them.
#include "Classes.h"
#include "Controls.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <vector>

using namespace vcl;

namespace {

// Where Loaded notes the names of components, in the order of the calls. It points to a vector
// local to a test, so the test sets it back to null before that vector goes; while null, nothing
// is noted.
std::vector<QString>* g_loaded = nullptr;

// A component with one enumerated property and four published events. The class info declares the
// default that IsPropertyStored compares with, and the meta-object supplies the names that the
// tests look up.
class TTestButton : public TGraphicControl {
    Q_OBJECT
    Q_CLASSINFO("Default.Kind", "bkCustom")
    Q_PROPERTY(Kind Kind READ GetKind WRITE SetKind)
public:
    enum Kind { bkCustom, bkOK, bkCancel };
    // Registers the enumerators with the meta-object, which lets the property be set and read as
    // text such as "bkOK".
    Q_ENUM(Kind)
    explicit TTestButton(TComponent* owner) : TGraphicControl(owner)
    {
        // Ties an event name to the address of the member, so BindEvent can fill it by name. The
        // signature of the member decides which handlers fit.
        PublishEvent(this, "OnClick", &OnClick);
        PublishEvent(this, "OnPaintFace", &OnPaintFace);
        PublishEvent(this, "OnCanPress", &OnCanPress);
        PublishEvent(this, "OnMeasure", &OnMeasure);
    }
    // An event whose sender is the button's own class, one that answers,
    // and one without a sender.
    std::function<void(TTestButton* sender, const QRect& rect, bool& defaultDraw)> OnPaintFace;
    std::function<bool(QObject* sender, const QString& why)> OnCanPress;
    std::function<void(int& width, int& height)> OnMeasure;
    Kind GetKind() const { return kind_; }
    void SetKind(Kind k) { kind_ = k; }
    void Loaded() override
    {
        TGraphicControl::Loaded();
        if (g_loaded)
            g_loaded->push_back(Name());
    }
    void Press() { Click(); }

private:
    // Has to agree with the Default.Kind class info, or a button nobody touched would not count as
    // being at its default.
    Kind kind_ = bkCustom;
};

// The handlers are invokable so that BindEvent can find them by name in the meta-object; two of
// them exist to be refused.
class TTestForm : public TPanelControl {
    Q_OBJECT
public:
    explicit TTestForm(TComponent* owner) : TPanelControl(owner) {}
    Q_INVOKABLE void ButtonClick(QObject* sender) { clicks.push_back(sender); }
    Q_INVOKABLE void WrongShape(int) {}
    Q_INVOKABLE void PaintFace(QObject* sender, const QRect& rect, bool& defaultDraw)
    {
        clicks.push_back(sender);
        // The answer goes back through the reference: a width of 5 gives false, a width of 11
        // gives true.
        defaultDraw = rect.width() > 10;
    }
    Q_INVOKABLE bool CanPress(QObject*, const QString& why) { return why == "ok"; }
    Q_INVOKABLE void CanPressWithoutAnswer(QObject*, const QString&) {}
    Q_INVOKABLE void Measure(int& width, int& height)
    {
        width *= 2;
        height = 7;
    }
    void Loaded() override
    {
        TPanelControl::Loaded();
        if (g_loaded)
            g_loaded->push_back(Name());
    }
    std::vector<QObject*> clicks;
};

// Records the components whose removal it is told of. The pointers serve for comparison, as the
// components are being destroyed.
class TWatcher : public TComponentObject {
    Q_OBJECT
public:
    using TComponentObject::TComponentObject;
    void Notification(TComponent* c, TOperation op) override
    {
        TComponentObject::Notification(c, op);
        if (op == opRemove)
            removed.push_back(c);
    }
    std::vector<TComponent*> removed;
};

// A persistent that copies itself into fonts only.
class TFontSource : public TPersistent {
public:
    const char* ClassName() const override { return "TFontSource"; }

protected:
    bool AssignTo(TPersistent& dest) const override { return false; }
};

TEST(Classes, RegisteredClassesAreMadeByNameAndTakePropertiesAndHandlersByName)
{
    RegisterClass<TTestButton>("TTestButton");
    EXPECT_TRUE(IsClassRegistered("ttestbutton"));
    EXPECT_FALSE(IsClassRegistered("TNoSuchThing"));
    // An unknown class name yields null instead of an exception, so callers have to check.
    EXPECT_EQ(CreateComponent("TNoSuchThing", nullptr), nullptr);

    TTestForm form(nullptr);
    form.SetName("MainForm");
    TComponent* made = CreateComponent("TTestButton", &form);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "TTestButton") << "the class name is the meta-object's";
    auto* button = dynamic_cast<TTestButton*>(made);
    ASSERT_NE(button, nullptr);
    // Ownership came with CreateComponent and decides who frees the button; the parent is a
    // separate link and is set by hand.
    button->SetParent(&form);
    EXPECT_EQ(button->Owner(), &form);
    EXPECT_EQ(form.ComponentCount(), 1);

    // The rows are applied in order to the same button, so the refused "bkNothing" comes after
    // "bkOK" and must leave that value standing.
    struct {
        const char* name;
        QVariant value;
        bool ok;
    } props[] = {
        {"Name", QString("OkButton"), true},
        {"left", 12, true},  // names ignore case
        {"Top", 7, true},
        {"Width", 80, true},
        {"Caption", QString("&OK"), true},
        {"Kind", QString("bkOK"), true},
        {"Kind", QString("bkNothing"), false},
        {"Anchors", QString("[akLeft,akRight]"), true},
        {"Color", int(clRed), true},
        {"NoSuchProperty", 1, false},
    };
    for (const auto& p : props)
        EXPECT_EQ(SetPublishedProperty(button, p.name, p.value), p.ok) << p.name;
    EXPECT_EQ(button->Name(), "OkButton");
    EXPECT_EQ(form.FindComponent("okbutton"), button);
    EXPECT_EQ(button->Left(), 12);
    EXPECT_EQ(button->Width(), 80);
    EXPECT_EQ(button->Caption(), "&OK");
    EXPECT_EQ(button->GetKind(), TTestButton::bkOK) << "an unknown enumeration name changes nothing";
    EXPECT_EQ(button->GetAnchors(), TAnchors(akLeft | akRight));
    EXPECT_EQ(button->Color(), clRed);
    EXPECT_EQ(PublishedProperty(button, "Top").toInt(), 7);
    // As a form file writes them; one at the default its class declares is not written.
    EXPECT_EQ(PublishedPropertyText(button, "Kind"), "bkOK");
    EXPECT_EQ(PublishedPropertyText(button, "Anchors"), "[akLeft,akRight]");
    EXPECT_EQ(PublishedPropertyText(button, "Caption"), "&OK");
    EXPECT_TRUE(IsPropertyStored(button, "Kind"));
    EXPECT_TRUE(IsPropertyStored(button, "Caption")) << "no default declared";
    // Kind goes from bkOK back to its declared default, which turns the answer of IsPropertyStored
    // from true to false.
    ASSERT_TRUE(SetPublishedProperty(button, "Kind", QString("bkCustom")));
    EXPECT_FALSE(IsPropertyStored(button, "Kind"));
    EXPECT_FALSE(IsPropertyStored(button, "NoSuchProperty"));
    const auto names = PublishedPropertyNames(button);
    EXPECT_NE(std::find(names.begin(), names.end(), QByteArray("Kind")), names.end());

    EXPECT_TRUE(SetPublishedProperty(button, "Align", QString("alClient")));
    EXPECT_EQ(button->GetAlign(), alClient);

    // Three ways to be refused: no such handler, a handler with other parameters, and no such
    // event.
    EXPECT_FALSE(BindEvent(button, "OnClick", &form, "NoSuchHandler"));
    EXPECT_FALSE(BindEvent(button, "OnClick", &form, "WrongShape")) << "a handler takes the sender";
    EXPECT_FALSE(BindEvent(button, "OnNothing", &form, "ButtonClick"));
    ASSERT_TRUE(BindEvent(button, "onclick", &form, "ButtonClick"));
    button->Press();
    ASSERT_EQ(form.clicks.size(), 1u);
    EXPECT_EQ(form.clicks[0], button);
    // A sender of the event's own class reaches the handler as the sender;
    // an answer comes back; an event without a sender binds a handler of
    // its parameters alone.
    ASSERT_TRUE(BindEvent(button, "OnPaintFace", &form, "PaintFace"));
    // Starts as true, so a false afterwards can only have been written by the handler through the
    // reference.
    bool defaultDraw = true;
    button->OnPaintFace(button, QRect(0, 0, 5, 5), defaultDraw);
    EXPECT_FALSE(defaultDraw);
    ASSERT_EQ(form.clicks.size(), 2u);
    EXPECT_EQ(form.clicks[1], button);
    EXPECT_FALSE(BindEvent(button, "OnCanPress", &form, "CanPressWithoutAnswer")) << "the answer is part of the shape";
    ASSERT_TRUE(BindEvent(button, "OnCanPress", &form, "CanPress"));
    EXPECT_TRUE(button->OnCanPress(button, "ok"));
    EXPECT_FALSE(button->OnCanPress(button, "no"));
    // ButtonClick expects a sender, which this event does not have.
    EXPECT_FALSE(BindEvent(button, "OnMeasure", &form, "ButtonClick"));
    ASSERT_TRUE(BindEvent(button, "OnMeasure", &form, "Measure"));
    int width = 20, height = 0;
    // Both values are passed by reference: 20 is doubled to 40, and the height is overwritten with
    // 7.
    button->OnMeasure(width, height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 7);

    // Two components of one owner cannot share a name.
    TTestButton other(&form);
    // The first button is called "OkButton", and names are compared without regard to case. The
    // second one is a local declared after the form, so it is destroyed first and has left the
    // owner's list before the form frees what it owns.
    EXPECT_THROW(other.SetName("OKBUTTON"), EConvertError);
}

TEST(Classes, AnOwnerFreesWhatItOwnsAndLoadedRunsOwnedFirst)
{
    auto* form = new TTestForm(nullptr);
    form->SetName("Form");
    // This button has an owner but no parent, while b gets both, so the deletion of the form is
    // tried on either kind.
    auto* a = new TTestButton(form);
    a->SetName("A");
    auto* b = new TTestButton(form);
    b->SetName("B");
    b->SetParent(form);
    QPointer<TTestButton> pa(a), pb(b);

    std::vector<QString> loaded;
    g_loaded = &loaded;
    form->BeginLoading();
    EXPECT_TRUE(a->Loading());
    // Ending the load of the form ends it for the buttons too and calls Loaded, on the owned ones
    // in order of creation and on the form last.
    form->EndLoading();
    g_loaded = nullptr;
    EXPECT_EQ(loaded, (std::vector<QString>{"A", "B", "Form"}));
    EXPECT_FALSE(form->Loading());
    EXPECT_FALSE(a->Loading());

    form->SetDesigning(true);
    EXPECT_TRUE(b->Designing()) << "design mode reaches what the form owns";
    auto* late = new TTestButton(form);
    EXPECT_TRUE(late->Designing()) << "and what it takes later";

    // Free notification: a watcher hears that a component it knows goes.
    TWatcher watcher(nullptr);
    // The watcher neither owns the button nor is owned by it, so this request is what brings it
    // the opRemove notice.
    watcher.FreeNotification(a);
    delete a;
    ASSERT_EQ(watcher.removed.size(), 1u);
    EXPECT_EQ(watcher.removed[0], static_cast<TComponent*>(a));
    // The form owned a, b and late; without a, two are left.
    EXPECT_EQ(form->ComponentCount(), 2) << "a freed component leaves its owner's list";

    delete form;
    EXPECT_TRUE(pa.isNull());
    EXPECT_TRUE(pb.isNull()) << "owned and parented: freed once";
}

// A reader of a tiny stored form: a name and a size for the form, two buttons.
class TListReader : public TReader {
public:
    std::vector<QString> states;
    void ReadProperties(TComponent* c) override
    {
        // Noted before a name is given here, so the form, still unnamed, shows up as " loading"
        // with nothing in front.
        states.push_back(c->Name() + (c->Loading() ? " loading" : " idle"));
        if (c->Name().isEmpty())
            SetPublishedProperty(c, "Name", QString("Form"));
        SetPublishedProperty(c, "Width", 120);
    }
    void ReadChildren(TComponent* c) override
    {
        for (const char* name : {"One", "Two"}) {
            TComponent* child = CreateComponent("TTestButton", c);
            // Named before ReadProperties runs, so the entry reads "One loading" and the branch
            // for an empty name is passed over.
            SetPublishedProperty(child, "Name", QString(name));
            ReadProperties(child);
        }
    }
};

TEST(Classes, ReadingAFormsStateIsATemplateMethodWithAVirtualReader)
{
    RegisterClass<TTestButton>("TTestButton");
    TTestForm form(nullptr);
    TListReader reader;
    std::vector<QString> loaded;
    g_loaded = &loaded;
    // ReadState drives the reader: the properties of the form first, then its children, all while
    // loading, and the Loaded calls at the end.
    form.ReadState(reader);
    g_loaded = nullptr;
    EXPECT_EQ(reader.states, (std::vector<QString>{" loading", "One loading", "Two loading"}))
        << "what is made while its owner is read is loading too";
    EXPECT_EQ(loaded, (std::vector<QString>{"One", "Two", "Form"}));
    EXPECT_EQ(form.Width(), 120);
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_FALSE(form.Components(1)->Loading());
}

TEST(Classes, AssignBetweenClassesThatDoNotKnowEachOtherRaises)
{
    TFontSource a, b;
    // AssignTo of the source answers false for whatever destination it is given, so no side knows
    // how to copy and Assign raises.
    EXPECT_THROW(a.Assign(b), EConvertError);
    TFont f1, f2;
    f2.SetSize(14);
    f2.SetStyle(fsBold);
    f1.Assign(f2);
    EXPECT_EQ(f1.Size(), 14);
    EXPECT_EQ(f1.Style(), fsBold);
    // 14 points are 14 * 96 / 72 = 18.67 pixels, rounded to 19. The negative sign marks a
    // character height, as in the GDI.
    EXPECT_EQ(f1.Height(), -19) << "points at 96 pixels per inch";
}

} // namespace

TEST(Classes, CollectionOwnsItsItemsAndTellsChangesOncePerUpdate)
{
    std::vector<TCollectionItem*> told;
    auto* c = new TCollection(nullptr);
    // The item is the one that changed, or null when the change concerns the collection as a
    // whole.
    c->OnUpdate = [&](TCollection*, TCollectionItem* item) { told.push_back(item); };
    TCollectionItem* a = c->Add();
    TCollectionItem* b = c->Add();
    EXPECT_EQ(told, (std::vector<TCollectionItem*>{a, b}));
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(b->Collection(), c);

    told.clear();
    c->BeginUpdate();
    c->Add();
    // Updates nest: the first EndUpdate closes the inner one and stays silent, and the second
    // reports the addition and the deletion together.
    c->BeginUpdate();
    c->Delete(0);
    c->EndUpdate();
    EXPECT_TRUE(told.empty()) << "nothing while an update runs";
    c->EndUpdate();
    EXPECT_EQ(told, (std::vector<TCollectionItem*>{nullptr})) << "once, for the whole collection";
    // Two items plus one added less one deleted; with the first gone, b moves from index 1 to 0.
    EXPECT_EQ(c->Count(), 2);
    EXPECT_EQ(b->Index(), 0);

    told.clear();
    delete b;  // an item deleted on its own leaves the collection
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(told.size(), 1u);
    const QPointer<TCollectionItem> last(c->Items(0));
    told.clear();
    c->EndUpdate();  // an unmatched end changes nothing
    EXPECT_TRUE(told.empty());
    delete c;
    EXPECT_TRUE(last.isNull()) << "the collection frees its items";
}

TEST(Classes, ACollectionItemMovesToAnotherIndex)
{
    TCollection c(nullptr);
    TCollectionItem* a = c.Add();
    TCollectionItem* b = c.Add();
    TCollectionItem* d = c.Add();
    int told = 0;
    // Counts just the calls with a null item, which stand for a change of the whole collection.
    c.OnUpdate = [&](TCollection*, TCollectionItem* item) { told += item == nullptr; };
    // Moving the first item to index 2 shifts the other two down by one, giving b, d, a.
    a->SetIndex(2);
    EXPECT_EQ(c.Items(0), b);
    EXPECT_EQ(c.Items(1), d);
    EXPECT_EQ(c.Items(2), a);
    EXPECT_EQ(told, 1) << "told once, for the whole collection";
    // The index is cut back to 2, where the item already is, so nothing moves and the count of
    // notices stays at 1.
    a->SetIndex(9);
    EXPECT_EQ(a->Index(), 2) << "beyond the end: the last place";
    d->SetIndex(-1);
    EXPECT_EQ(d->Index(), 1) << "a negative index moves nothing";
    EXPECT_EQ(told, 1);
}

#include "ClassesTest.moc"
