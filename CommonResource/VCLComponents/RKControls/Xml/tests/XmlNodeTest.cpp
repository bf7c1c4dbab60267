// The interfaces, ownership and the node model: values, children,
// attributes, lists, copies and the node-class registry.
#include "XmlTestUtil.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// Reduces an interface query to yes or no, so a test can probe a node for an interface without
// keeping a typed pointer to it.
template <class T>
bool Answers(IXMLNode* node)
{
    return bool(Supports<T>(node));
}

// Refusals matter as much as grants here: a CDATA section is text but no comment, while a comment
// is character data but not text.
TEST(XmlInterfaces, NodesAnswerTheInterfacesOfTheirClasses)
{
    IntfPtr<IXMLDocument> doc(new TXMLDocument());
    IntfPtr<IXMLNode> cdata(doc->CreateCDATASection(u"x"));
    EXPECT_TRUE(Answers<IXMLCDATASection>(cdata.get()));
    EXPECT_TRUE(Answers<IXMLText>(cdata.get()));
    EXPECT_TRUE(Answers<IXMLCharacterData>(cdata.get()));
    EXPECT_TRUE(Answers<IXMLNodeAccess>(cdata.get()));
    EXPECT_FALSE(Answers<IXMLComment>(cdata.get()));

    IntfPtr<IXMLNode> comment(doc->CreateComment(u"x"));
    EXPECT_TRUE(Answers<IXMLCharacterData>(comment.get()));
    EXPECT_TRUE(Answers<IXMLComment>(comment.get()));
    EXPECT_FALSE(Answers<IXMLText>(comment.get()));

    // A document type also answers IXMLText, so a successful query for that interface does not
    // prove that the node is a text node.
    IntfPtr<IXMLNode> doctype(doc->CreateDocType(u"r"));
    EXPECT_TRUE(Answers<IXMLDocumentType>(doctype.get()));
    EXPECT_TRUE(Answers<IXMLText>(doctype.get()));
    EXPECT_FALSE(Answers<IXMLElement>(doctype.get()));

    IntfPtr<IXMLNode> element(doc->CreateElement(u"e"));
    EXPECT_TRUE(Answers<IXMLElement>(element.get()));
    EXPECT_FALSE(Answers<IXMLAttr>(element.get()));
    EXPECT_TRUE(Answers<IXMLDocument>(doc.get()));
}

// The enumerator has its own identity: asking it for the list it came from is refused, although it
// answers the base interface.
TEST(XmlInterfaces, EnumeratorIsOnlyHandedOutByLists)
{
    IntfPtr<IXMLDocument> doc(new TXMLDocument());
    IntfPtr<IXMLNodeEnumerator> e = doc->GetChildNodes()->GetEnumerator();
    void* obj = nullptr;
    EXPECT_EQ(e->QueryInterface(IXMLNodeList::IID, &obj), XML_E_NOINTERFACE);
    EXPECT_EQ(e->QueryInterface(IInterface::IID, &obj), XML_S_OK);
    // The successful query left a counted reference in a raw pointer, so it has to be released by
    // hand. The refused query before it left nothing to release.
    static_cast<IInterface*>(obj)->Release();
    // A new document has no children, so the very first step already reports the end.
    EXPECT_FALSE(e->MoveNext());
}

// Dropping the last document reference must cut the links upwards from nodes that are still held,
// while the subtree below such a node stays whole.
TEST(XmlOwnership, ElementOutlivesItsDocument)
{
    IntfPtr<IXMLNode> element;
    IntfPtr<IXMLNode> child;
    {
        // The only lasting reference to the document ends with this block; element and child are
        // declared outside it so that they survive.
        IntfPtr<IXMLDocument> doc = Parse("<r><e a='1'><c/></e></r>");
        element = doc->GetDocumentElement()->GetFirstChild();
        child = element->GetFirstChild();
    }
    EXPECT_FALSE(element->GetOwnerDocument());
    EXPECT_FALSE(element->GetParentNode());
    // The child keeps its parent because element itself is still held. Element lost its own
    // parent, r, which went with the document.
    EXPECT_EQ(child->GetParentNode(), element);
    EXPECT_FALSE(child->GetOwnerDocument());
    EXPECT_EQ(N(element->GetAttribute(u"a")), "1");
    EXPECT_EQ(N(element->GetXML()), "<e a=\"1\"><c/></e>");
    element->AddChild(u"more"); // a free element makes free elements
    // The parsed c and the added one make two, so a node without a document can still grow.
    EXPECT_EQ(element->GetChildNodes()->GetLength(), 2);
}

// Here the document is held by a raw pointer with a count of zero, so the test ends it with delete
// instead of a last release.
TEST(XmlOwnership, DocumentWithoutReferenceIsFreedExplicitly)
{
    TXMLDocument* doc = XMLDocumentFromString("<r><e/></r>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->RefCount(), 0);
    IntfPtr<IXMLNode> e = doc->GetDocumentElement()->GetFirstChild();
    // This node is created by the document but never inserted, so walking the tree at destruction
    // would miss it; the document has to reach such nodes another way to clear their owner.
    IntfPtr<IXMLNode> made(doc->CreateElement(u"detached"));
    delete doc;
    EXPECT_FALSE(e->GetOwnerDocument());
    EXPECT_FALSE(e->GetParentNode());
    EXPECT_FALSE(made->GetOwnerDocument()); // not in the tree, still let go of
    EXPECT_EQ(N(e->GetNodeName()), "e");
}

TEST(XmlOwnership, RemovedChildForgetsItsParent)
{
    IntfPtr<IXMLNode> removed;
    {
        IntfPtr<IXMLDocument> doc = Parse("<r><a/></r>");
        IntfPtr<IXMLNode> r(doc->GetDocumentElement());
        // RemoveChild hands back the node it took out, and this reference keeps it alive past the
        // document. The parent link is gone at once, not just when the document dies.
        removed = r->RemoveChild(r->GetFirstChild().get());
        EXPECT_FALSE(removed->GetParentNode());
    }
    EXPECT_FALSE(removed->GetParentNode());
    EXPECT_FALSE(removed->GetOwnerDocument());
}

// Tests share one document through this fixture. It starts empty, and Element replaces it with a
// parsed one, so nodes made from doc before that call belong to the earlier document.
class XmlNodeModel : public ::testing::Test {
protected:
    IntfPtr<IXMLDocument> doc{new TXMLDocument()};
    // Stores the parsed document in the fixture before returning its root, because a root whose
    // document has gone loses its owner. A failed parse is reported with the XML text, but the
    // test runs on.
    IntfPtr<IXMLNode> Element(const char* xml)
    {
        bool ok = false;
        doc = Parse(xml, &ok);
        EXPECT_TRUE(ok) << xml;
        return IntfPtr<IXMLNode>(doc->GetDocumentElement());
    }
};

// The value joins the text pieces a and b with the instruction's data d, giving abd. The y inside
// x and the comment's c are left out.
TEST_F(XmlNodeModel, ElementValueSkipsElementsAndComments)
{
    auto e = Element("<e>a<!--c--><x>y</x>b<?pi d?></e>");
    EXPECT_EQ(N(e->GetNodeValue()), "abd");
    EXPECT_FALSE(e->IsTextElement());
}

TEST_F(XmlNodeModel, TextIsTrimmedOnlyWithoutPreservation)
{
    auto e = Element("<e>x</e>");
    // Setting the value on the text node itself bypasses the parser, so the blanks are certain to
    // be stored.
    e->GetFirstChild()->SetNodeValue(u"  x\n");
    EXPECT_EQ(N(e->GetText()), "  x\n");
    // Nothing but the flag changes between the two reads, so trimming happens when the text is
    // read and the stored value keeps its blanks.
    doc->SetPreserveWhiteSpace(false);
    EXPECT_EQ(N(e->GetText()), "x");
}

// An element takes a value if it holds plain text or nothing at all. Mixed content such as a<b/>
// is refused with code 89, since a single value could not stand for it.
TEST_F(XmlNodeModel, SetNodeValueOnElements)
{
    auto e = Element("<r><one>a</one><two>a<b/></two><none/></r>");
    auto one = e->GetChildNodes()->GetNode(u"one");
    one->SetNodeValue(u"z");
    EXPECT_EQ(N(one->GetXML()), "<one>z</one>");
    try {
        e->GetChildNodes()->GetNode(u"two")->SetNodeValue(u"z");
        // Reached only if nothing was thrown; without it a call that wrongly succeeds would pass
        // unnoticed.
        FAIL();
    } catch (const EXMLException& ex) {
        EXPECT_EQ(ex.ParseErrorCode, 89);
        EXPECT_EQ(ex.DomErrorCode, XML_DOM_NO_MODIFICATION);
        EXPECT_STREQ(ex.what(), "This operation can not be performed with a Node of type ELEMENT.");
    }
    auto none = e->GetChildNodes()->GetNode(u"none");
    // With no text child to change, the call has to create one, and the new child must also be
    // linked back to its element.
    none->SetNodeValue(u"new");
    EXPECT_TRUE(none->IsTextElement());
    EXPECT_EQ(none->GetFirstChild()->GetParentNode(), none);
}

// Unlike SetNodeValue, which refuses mixed content, SetText discards all existing children,
// elements included, before it stores the new text.
TEST_F(XmlNodeModel, SetTextReplacesChildren)
{
    auto e = Element("<e>a<b/>c</e>");
    e->SetText(u"");
    EXPECT_FALSE(e->HasChildNodes());
    e->SetText(u"t");
    EXPECT_TRUE(e->IsTextElement());
    EXPECT_EQ(N(e->GetText()), "t");
}

// Line ends are folded when the node is created, but SetData stores its argument untouched. Code
// that needs folded line ends must therefore not rely on SetData.
TEST_F(XmlNodeModel, CharacterDataNormalisesLineEndsButSetDataDoesNot)
{
    IntfPtr<IXMLText> t = doc->CreateTextNode(u"a\r\nb");
    EXPECT_EQ(N(t->GetNodeValue()), "a\nb");
    t->SetData(u"c\r\nd");
    EXPECT_EQ(N(t->GetData()), "c\r\nd");
    // The carriage return and the line feed count separately: c, CR, LF and d make four.
    EXPECT_EQ(t->GetLength(), 4);
    EXPECT_THROW(t->SplitText(1), EXMLNotImplemented);
    EXPECT_THROW(t->AppendData(u"x"), EXMLNotImplemented);
}

// The closing sequence is refused both on creation and in SetData, because it would end the
// section early when written out. Two brackets without the > are fine, and CR LF is kept, unlike
// in text nodes.
TEST_F(XmlNodeModel, CDataRefusesItsClosingSequence)
{
    EXPECT_THROW(doc->CreateCDATASection(u"a]]>b"), EXMLException);
    IntfPtr<IXMLCDATASection> c = doc->CreateCDATASection(u"a\r\n]]b");
    EXPECT_EQ(N(c->GetNodeValue()), "a\r\n]]b");
    try {
        c->SetData(u"]]>");
        FAIL();
    } catch (const EXMLException& e) {
        EXPECT_EQ(e.ParseErrorCode, 50);
    }
    // The old value is still there after the refusal, so the check runs before anything is stored.
    EXPECT_EQ(N(c->GetNodeValue()), "a\r\n]]b");
}

// AppendChild looks at the node type and refuses an attribute before touching the list, so the
// length stays 1. InsertBefore accepts the same attribute, returns it and brings the length to 2.
TEST_F(XmlNodeModel, AttributesCannotBeAppendedAsChildrenButCanBeInserted)
{
    auto e = Element("<e><c/></e>");
    IntfPtr<IXMLAttr> attr = doc->CreateAttribute(u"a");
    try {
        e->AppendChild(attr.get());
        FAIL();
    } catch (const EXMLException& ex) {
        EXPECT_EQ(ex.DomErrorCode, XML_DOM_HIERARCHY_REQUEST);
        EXPECT_STREQ(ex.what(), "This operation can not be performed with a Node of type ATTRIBUTE.");
    }
    EXPECT_EQ(e->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(e->InsertBefore(attr.get(), e->GetFirstChild().get()), IntfPtr<IXMLNode>(attr));
    EXPECT_EQ(e->GetChildNodes()->GetLength(), 2);
}

// The reference node must be a child of the element the call is made on; a detached element raises
// the not-found code instead of falling back to an append.
TEST_F(XmlNodeModel, InsertBeforeNeedsAChildAsReference)
{
    auto e = Element("<e><a/><b/></e>");
    IntfPtr<IXMLNode> other(doc->CreateElement(u"o"));
    try {
        e->InsertBefore(doc->CreateElement(u"x").get(), other.get());
        FAIL();
    } catch (const EXMLException& ex) {
        EXPECT_EQ(ex.DomErrorCode, XML_DOM_NOT_FOUND);
        EXPECT_STREQ(ex.what(), "Invalid RefChild");
    }
    // The temporary pointer lives until the end of the statement, which is long enough for the
    // list to take its own reference to x.
    e->InsertBefore(doc->CreateElement(u"x").get(), e->GetLastChild().get());
    EXPECT_EQ(N(e->GetXML()), "<e><a/><x/><b/></e>");
}

// In contrast to InsertBefore, a node that is not a child gives an empty result here and no
// exception, so callers have to test what comes back.
TEST_F(XmlNodeModel, ReplaceAndRemoveIgnoreNodesThatAreNotChildren)
{
    auto e = Element("<e><a/></e>");
    IntfPtr<IXMLNode> stranger(doc->CreateElement(u"s"));
    EXPECT_FALSE(e->ReplaceChild(doc->CreateElement(u"n").get(), stranger.get()));
    EXPECT_FALSE(e->RemoveChild(stranger.get()));
    EXPECT_EQ(N(e->GetXML()), "<e><a/></e>");
    // The replaced node is returned without a parent, and the new one takes both its place and its
    // parent link.
    IntfPtr<IXMLNode> old = e->ReplaceChild(doc->CreateElement(u"n").get(), e->GetFirstChild().get());
    EXPECT_EQ(N(old->GetNodeName()), "a");
    EXPECT_FALSE(old->GetParentNode());
    EXPECT_EQ(N(e->GetXML()), "<e><n/></e>");
    EXPECT_EQ(e->GetFirstChild()->GetParentNode(), e);
}

// A node sits in one child list at a time, so inserting it elsewhere first takes it out of its old
// parent, with no RemoveChild needed.
TEST_F(XmlNodeModel, AppendingANodeWithAParentMovesIt)
{
    auto r = Element("<r><a><x/></a><b/></r>");
    auto a = r->GetFirstChild();
    auto b = r->GetLastChild();
    auto x = a->GetFirstChild();
    b->AppendChild(x.get());
    EXPECT_EQ(N(r->GetXML()), "<r><a/><b><x/></b></r>");
    EXPECT_EQ(x->GetParentNode(), b);
    // Moving a in front of x takes it out of r as well, which leaves b as the sole child of r.
    b->InsertBefore(a.get(), x.get());
    EXPECT_EQ(N(r->GetXML()), "<r><b><a/><x/></b></r>");
    b->AppendChild(a.get()); // within the same parent: to the end
    EXPECT_EQ(N(r->GetXML()), "<r><b><x/><a/></b></r>");
}

// Accepting one of these nodes would close a loop in the tree, and a walk down it would not end.
// The list includes b itself, since a node may not become its own child either.
TEST_F(XmlNodeModel, AppendingAnAncestorIsRefused)
{
    auto r = Element("<r><a><b/></a></r>");
    auto a = r->GetFirstChild();
    auto b = a->GetFirstChild();
    for (IXMLNode* ancestor : {a.get(), r.get(), b.get()}) {
        try {
            b->AppendChild(ancestor);
            // Records the failure without leaving the test, so the remaining ancestors are still
            // tried.
            ADD_FAILURE() << N(ancestor->GetNodeName());
        } catch (const EXMLException& ex) {
            EXPECT_EQ(ex.DomErrorCode, XML_DOM_HIERARCHY_REQUEST);
        }
    }
    // InsertBefore makes the same ancestor check, here without a reference child.
    EXPECT_THROW(b->InsertBefore(r.get(), nullptr), EXMLException);
    EXPECT_EQ(N(r->GetXML()), "<r><a><b/></a></r>");
}

TEST_F(XmlNodeModel, NodeFromAnotherDocumentIsAdopted)
{
    // Declared outside the block so that the node can be examined after its first document is
    // gone.
    IntfPtr<IXMLNode> moved;
    auto r = Element("<r/>");
    {
        IntfPtr<IXMLDocument> other = Parse("<o><p q='1'>t</p></o>");
        moved = other->GetDocumentElement()->GetFirstChild();
        r->AppendChild(moved.get());
    }
    // Adoption has to reach the whole subtree, so the text child and the attribute are checked as
    // well as the node itself. One left out would have lost its owner along with the other
    // document.
    EXPECT_EQ(moved->GetOwnerDocument(), doc);
    EXPECT_EQ(moved->GetFirstChild()->GetOwnerDocument(), doc);
    EXPECT_EQ(moved->GetAttributeNode(u"q")->GetOwnerDocument(), doc);
    EXPECT_EQ(N(r->GetXML()), "<r><p q=\"1\">t</p></r>");
}

// Lookup ignores case and takes the first match, so NAME finds Name and not name. Setting a value
// changes that first match and keeps its spelling.
TEST_F(XmlNodeModel, AttributesByNameIgnoreCase)
{
    auto e = Element("<e Name='a' name='b'/>");
    EXPECT_EQ(N(e->GetAttribute(u"NAME")), "a");
    e->SetAttribute(u"nAmE", u"c");
    EXPECT_EQ(N(e->GetXML()), "<e Name=\"c\" name=\"b\"/>");
    // A missing attribute reads as empty text, just like one with an empty value; GetAttributeNode
    // is the call that tells them apart.
    EXPECT_EQ(N(e->GetAttribute(u"missing")), "");
    EXPECT_FALSE(e->GetAttributeNode(u"missing"));
    // Values are written in double quotes, so the double quote is escaped along with & and <,
    // while the apostrophe can stay as it is.
    e->SetAttribute(u"new", u"v&\"<'");
    EXPECT_EQ(N(e->GetXML()), "<e Name=\"c\" name=\"b\" new=\"v&amp;&quot;&lt;'\"/>");
}

// Without a value the call creates a missing attribute but leaves an existing one alone; with a
// value it overwrites. So a stays 1 at first and becomes 2 through A, keeping its lower-case name.
TEST_F(XmlNodeModel, ForceAttributeKeepsAValueWhenGivenNone)
{
    auto e = Element("<e a='1'/>");
    EXPECT_EQ(N(e->ForceAttribute(u"a", u"")->GetValue()), "1");
    EXPECT_EQ(N(e->ForceAttribute(u"b", u"")->GetValue()), "");
    EXPECT_EQ(N(e->ForceAttribute(u"A", u"2")->GetValue()), "2");
    EXPECT_EQ(N(e->GetXML()), "<e a=\"2\" b=\"\"/>");
    // RemoveAttribute throws; the attribute map's RemoveNamedItem is the call that does take an
    // attribute out.
    EXPECT_THROW(e->RemoveAttribute(u"a"), EXMLNotImplemented);
}

// Children are found by name regardless of case and keep their spelling when changed: NAME updates
// Name. If none is found, the setter adds a child spelled as given, as with Size.
TEST_F(XmlNodeModel, ChildValuesAndForcedChildren)
{
    auto r = Element("<r><Name>n</Name></r>");
    EXPECT_EQ(N(r->GetChildValue(u"name")), "n");
    EXPECT_EQ(N(r->GetChildValue(u"absent")), "");
    r->SetChildValue(u"NAME", u"m");
    r->SetChildValue(u"Size", u"3");
    EXPECT_EQ(N(r->GetXML()), "<r><Name>m</Name><Size>3</Size></r>");
    // ForceChild returns the existing Size for size, while Extra has to be created, which brings
    // the children to three.
    EXPECT_EQ(r->ForceChild(u"size"), r->GetLastChild());
    EXPECT_EQ(N(r->ForceChild(u"Extra")->GetNodeName()), "Extra");
    EXPECT_EQ(r->GetChildNodes()->GetLength(), 3);
}

// The search is depth first, ignores case and goes on inside a match, so b 2 within b 1 is found
// before B 3. The starting element is not a candidate, hence no result for r.
TEST_F(XmlNodeModel, ElementsByTagNameInDocumentOrder)
{
    auto r = Element("<r><b id='1'><b id='2'/></b><c><!--x--><B id='3'/></c></r>");
    auto list = r->GetElementsByTagName(u"b");
    ASSERT_EQ(list->GetLength(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(N(list->GetItem(i)->GetAttribute(u"id")), std::to_string(i + 1));
    EXPECT_EQ(r->GetElementsByTagName(u"r")->GetLength(), 0);
}

TEST_F(XmlNodeModel, SiblingsAtTheEndsAreNone)
{
    auto r = Element("<r><a/><b/></r>");
    EXPECT_FALSE(r->GetLastChild()->GetNextSibling());
    EXPECT_FALSE(r->GetFirstChild()->GetPreviousSibling());
    EXPECT_EQ(r->GetFirstChild()->GetNextSibling(), r->GetLastChild());
    EXPECT_EQ(r->GetLastChild()->GetPreviousSibling(), r->GetFirstChild());
    // An element without a parent has no list to look in, and must answer none for both
    // neighbours.
    IntfPtr<IXMLNode> free(doc->CreateElement(u"f"));
    EXPECT_FALSE(free->GetNextSibling());
    EXPECT_FALSE(free->GetPreviousSibling());
}

// Built straight on the base class with no document, to give the copy test a node type that
// CloneNode refuses.
class TNotationNode : public TXMLNode {
public:
    TNotationNode() : TXMLNode(nullptr, NOTATION_NODE, u"n") {}
};

TEST_F(XmlNodeModel, Copies)
{
    IntfPtr<IXMLNode> cdata(doc->CreateCDATASection(u"d"));
    // With no target document the copy is free, even though the node it was made from has an
    // owner.
    IntfPtr<IXMLNode> free = cdata->CloneNodeTo(nullptr, false);
    EXPECT_FALSE(free->GetOwnerDocument());
    EXPECT_EQ(free->GetNodeType(), CDATA_SECTION_NODE);
    EXPECT_EQ(N(free->GetNodeValue()), "d");

    IntfPtr<IXMLNode> notation(new TNotationNode());
    EXPECT_THROW(notation->CloneNode(true), EXMLException);
    EXPECT_THROW(IntfPtr<IXMLNode>(doc->CreateDocType(u"x"))->CloneNode(true), EXMLNotImplemented);

    auto e = Element("<e k='v'>a<x>y</x>c</e>");
    // A shallow copy still carries the attributes and the text children; only the element x is
    // dropped, so a and c end up side by side.
    IntfPtr<IXMLNode> shallow = e->CloneNode(false);
    EXPECT_EQ(N(shallow->GetXML()), "<e k=\"v\">ac</e>");
    EXPECT_EQ(shallow->GetOwnerDocument(), doc);
    IntfPtr<IXMLNode> deep = e->CloneNode(true);
    EXPECT_EQ(N(deep->GetXML()), "<e k=\"v\">a<x>y</x>c</e>");
    // Children of a deep copy must point to the copy, not to the original element they were copied
    // from.
    EXPECT_EQ(deep->GetFirstChild()->GetParentNode(), deep);

    IntfPtr<IXMLNode> docCopy = IntfPtr<IXMLNode>(doc)->CloneNode(true);
    EXPECT_EQ(N(docCopy->GetXML()), N(IntfPtr<IXMLNode>(doc)->GetXML()));
    // Nodes in a copied document belong to the new document; if they still named the old one, they
    // would lose their owner when it went.
    EXPECT_EQ(docCopy->GetFirstChild()->GetOwnerDocument(), docCopy.as<IXMLDocument>());
}

// FindNode and GetNode differ in how they report a missing name: the first returns nothing, the
// second raises an exception whose two error codes are both zero.
TEST_F(XmlNodeModel, ListsSearchByNameAndRaiseForAMissingNode)
{
    auto r = Element("<r><a/><B/><c/></r>");
    auto list = r->GetChildNodes();
    EXPECT_EQ(list->IndexOfName(u"b"), 1);
    EXPECT_FALSE(list->FindNode(u"z"));
    try {
        list->GetNode(u"z");
        FAIL();
    } catch (const EXMLException& e) {
        EXPECT_STREQ(e.what(), "Node \"z\" not found");
        EXPECT_EQ(e.ParseErrorCode, 0);
        EXPECT_EQ(e.DomErrorCode, 0);
    }
    EXPECT_THROW(list->GetItem(3), EListError);
    // Taken before the deletion so that b stays alive and can be checked afterwards. DeleteNode
    // returns the index it removed, 1, while Remove gives -1 for a node no longer in the list.
    auto b = list->GetItem(1);
    EXPECT_EQ(list->DeleteNode(u"B"), 1);
    EXPECT_FALSE(b->GetParentNode());
    EXPECT_EQ(list->Remove(b.get()), -1);

    int seen = 0;
    auto e = list->GetEnumerator();
    while (e->MoveNext())
        seen += e->GetCurrent() ? 1 : 0;
    EXPECT_EQ(seen, 2);
    // NextNode steps through the list by a position the list itself keeps, so a walk begins with
    // Reset and ends with an empty result.
    list->Reset();
    EXPECT_EQ(N(list->NextNode()->GetNodeName()), "a");
    EXPECT_EQ(N(list->NextNode()->GetNodeName()), "c");
    EXPECT_FALSE(list->NextNode());
}

// The new A takes over the slot of a, so order is kept but the name changes its spelling, unlike
// SetAttribute, which keeps the old one.
TEST_F(XmlNodeModel, AttributeMapReplacesByName)
{
    auto e = Element("<e a='1' b='2'/>");
    auto map = e->GetAttributes();
    IntfPtr<IXMLAttr> a = doc->CreateAttribute(u"A");
    a->SetValue(u"9");
    map->SetNamedItem(a.get());
    EXPECT_EQ(N(e->GetXML()), "<e A=\"9\" b=\"2\"/>");
    EXPECT_EQ(N(map->RemoveNamedItem(u"B")->GetNodeValue()), "2");
    EXPECT_FALSE(map->RemoveNamedItem(u"B"));
    EXPECT_EQ(map->GetLength(), 1);
}

// Adds nothing to its base; the test needs just a distinct type that dynamic_cast can recognise.
class TItemElement : public TXMLElement {
};

// Registration happens after parsing, yet children read afterwards appear as the registered class
// with name, attributes and text intact. Matching ignores case, so Item is covered too, while
// other keeps its ordinary class.
TEST_F(XmlNodeModel, RegisteredChildrenAppearAsTheirClass)
{
    auto r = Element("<r><item n='1'>x</item><other/><Item n='2'/></r>");
    IntfPtr<IXMLNodeAccess> access = r.as<IXMLNodeAccess>();
    access->RegisterChildNode(u"item", &XMLNodeClassOf<TItemElement>);
    auto list = r->GetChildNodes();
    ASSERT_EQ(list->GetLength(), 3);
    auto first = list->GetItem(0);
    EXPECT_TRUE(dynamic_cast<TItemElement*>(first.get()));
    EXPECT_TRUE(first->GetDOMNode());
    EXPECT_EQ(N(first->GetNodeName()), "item");
    EXPECT_EQ(N(first->GetAttribute(u"n")), "1");
    EXPECT_EQ(N(first->GetText()), "x");
    EXPECT_FALSE(dynamic_cast<TItemElement*>(list->GetItem(1).get()));
    EXPECT_TRUE(dynamic_cast<TItemElement*>(list->GetItem(2).get()));
    // Two names arrive with a single class entry, a null one, and the call throws instead of
    // registering part of them.
    EXPECT_THROW(access->RegisterChildNodes({u"a", u"b"}, {nullptr}), EXMLException);
}

} // namespace

namespace {

TEST(XmlNodeLists, EnumeratorKeepsAListNobodyElseHolds)
{
    IntfPtr<IXMLDocument> doc = Parse("<r><b/><c><b/></c></r>");
    // The list is a temporary that nobody else holds once this statement ends, so the enumerator
    // must keep its own reference for the loop below to work.
    IntfPtr<IXMLNodeEnumerator> e = doc->GetElementsByTagName(u"B")->GetEnumerator();
    int count = 0;
    while (e->MoveNext())
        count += e->GetCurrent()->GetNodeName() == u"b" ? 1 : 0;
    EXPECT_EQ(count, 2);
}

// An empty subclass again, there to be told apart by its type.
class TRootElement : public TXMLElement {
};

// The name root finds the existing Root regardless of case, and its attribute and child show
// through the bound class. In an empty document the call creates the element, spelled as given,
// and adds it.
TEST(XmlNodeLists, DocBindingRegistersTheRootClass)
{
    IntfPtr<IXMLDocument> doc = Parse("<Root a='1'><x/></Root>");
    IntfPtr<IXMLElement> root = doc->GetDocBinding(u"root", &XMLNodeClassOf<TRootElement>);
    EXPECT_TRUE(dynamic_cast<TRootElement*>(root.get()));
    EXPECT_EQ(N(root->GetAttribute(u"a")), "1");
    EXPECT_EQ(root->GetChildNodes()->GetLength(), 1);

    IntfPtr<IXMLDocument> empty(new TXMLDocument());
    IntfPtr<IXMLElement> made = empty->GetDocBinding(u"Made", &XMLNodeClassOf<TRootElement>);
    EXPECT_EQ(N(made->GetNodeName()), "Made");
    EXPECT_EQ(empty->GetChildNodes()->GetLength(), 1);
}

// View and master hold the very same list object, so a child added through r shows up in the view
// without any copying.
TEST(XmlNodeLists, ViewSharesItsMastersChildren)
{
    IntfPtr<IXMLDocument> doc = Parse("<r><a/><b/></r>");
    IntfPtr<IXMLNode> r(doc->GetDocumentElement());
    IntfPtr<IXMLNode> view = r.as<IXMLNodeAccess>()->CreateView(&XMLNodeClassOf<TXMLElement>, TXMLViewRecord{}, u"");
    EXPECT_EQ(view->GetChildNodes(), r->GetChildNodes());
    r->AddChild(u"c");
    EXPECT_EQ(view->GetChildNodes()->GetLength(), 3);
    // Both references must go, because the document keeps the root alive by itself.
    r.reset();
    doc.reset(); // the master goes; the view keeps the list it was given
    EXPECT_EQ(view->GetChildNodes()->GetLength(), 3);
    // The children's parent was the master, not the view, so they have none once it is gone.
    EXPECT_FALSE(view->GetChildNodes()->GetItem(0)->GetParentNode());
}

} // namespace
