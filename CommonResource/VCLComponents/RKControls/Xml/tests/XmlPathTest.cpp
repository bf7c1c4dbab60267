// The path subset: absolute paths, relative paths, predicates and
// attribute selection.
#include "XmlTestUtil.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// The ids run from 1 to 4 in document order, so an expected id names exactly one node. Both names
// differ in case from the queries, to show that values are compared without regard to it.
const char* kForms = "<?xml version=\"1.0\"?>"
                     "<r><Forms><Main id='1'/><TMainForm name='MAIN' id='2'/><TMainForm name='other' id='3'/></Forms>"
                     "<Forms><Main id='4'/></Forms></r>";

// Turns a missing node into the word none, so that a path without a match can be listed like the
// other cases.
std::string Id(IXMLNode* node) { return node ? N(node->GetAttribute(u"id")) : "none"; }

// Joins the ids in list order, so one comparison checks both which nodes were selected and their
// sequence.
std::string Ids(IXMLNodeList* list)
{
    std::string ids;
    for (int32_t i = 0; i < list->GetLength(); ++i)
        ids += (i ? "," : "") + Id(list->GetItem(i).get());
    return ids;
}

// An absolute path starts at the document whatever node it is called on, so the path names the
// root r. A relative path starts at the node: Forms/Main finds nothing from the document, whose
// child is r, but works from r.
TEST(XmlPath, SelectSingleNodeReadsAbsolutePathsFromTheDocument)
{
    IntfPtr<IXMLDocument> doc = Parse(kForms);
    IntfPtr<IXMLNode> fromDoc(doc);
    IntfPtr<IXMLNode> deep = doc->GetDocumentElement()->GetLastChild()->GetFirstChild();
    // The table holds raw pointers, which stay valid because doc keeps the whole tree alive during
    // the loop.
    const struct {
        IXMLNode* start;
        const char* path;
        const char* id;
    } cases[] = {
        {fromDoc.get(), "/r/Forms/Main", "1"},
        {deep.get(), "/r/Forms/Main", "1"},
        {fromDoc.get(), "/r/Forms/TMainForm[@name=\"Main\"]", "2"},
        {fromDoc.get(), "/R/FORMS/tmainform[@name=\"OTHER\"]", "3"},
        {fromDoc.get(), "/r/Forms/TMainForm[@name=\"nobody\"]", "none"},
        {fromDoc.get(), "Forms/Main", "none"},
        {IntfPtr<IXMLNode>(doc->GetDocumentElement()).get(), "Forms/Main", "1"},
        {fromDoc.get(), "//Main", "1"},
        {fromDoc.get(), "", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Id(c.start->SelectSingleNode(U(c.path)).get()), c.id) << c.path;
}

// SelectNodes starts one level lower than SelectSingleNode, at the root element, so r must be left
// out of the path and /r/Forms finds nothing. The same absolute path cannot be used for both
// calls.
TEST(XmlPath, SelectNodesReadsAbsolutePathsFromTheDocumentElement)
{
    IntfPtr<IXMLDocument> doc = Parse(kForms);
    IntfPtr<IXMLNode> main = doc->GetDocumentElement()->GetFirstChild()->GetFirstChild();
    EXPECT_EQ(doc->SelectNodes(u"/Forms")->GetLength(), 2);
    EXPECT_EQ(main->SelectNodes(u"/Forms")->GetLength(), 2);
    EXPECT_EQ(doc->SelectNodes(u"/r/Forms")->GetLength(), 0);
    EXPECT_EQ(Ids(doc->SelectNodes(u"/Forms/Main").get()), "1,4");
    EXPECT_EQ(Ids(doc->SelectNodes(u"/Forms/*").get()), "1,2,3,4");

    // GetDocumentElement adds an element when there is none, so a query on a document without a
    // root must not go through it blindly.
    IntfPtr<IXMLDocument> empty = Parse("<!--nothing else-->");
    EXPECT_EQ(empty->SelectNodes(u"/Forms")->GetLength(), 0);
    EXPECT_EQ(empty->GetChildNodes()->GetLength(), 1); // the query added no element
}

// Positions count from zero, so x/a[1] is the second a, with id 1. Ids 0 and 3 count as having no
// v, and != also accepts nodes without the attribute. A trailing * matches by prefix, ignoring
// case, and predicates in a row must all hold.
TEST(XmlPath, PredicatesAndPositions)
{
    IntfPtr<IXMLDocument> doc = Parse("<r><x>"
                                      "<a id='0' v=''/><a id='1' v='abc'/><a id='2' v='ABX'/><a id='3'/>"
                                      "<a id='4' v='x'/></x></r>");
    IntfPtr<IXMLNode> r(doc->GetDocumentElement());
    IntfPtr<IXMLNode> x = r->GetFirstChild();
    const struct {
        IXMLNode* start;
        const char* path;
        const char* ids;
    } cases[] = {
        {x.get(), "a[1]", ""},
        {r.get(), "x/a[1]", "1"},
        {r.get(), "x/a[9]", ""},
        {x.get(), "a[@v]", "1,2,4"},
        {x.get(), "a[!v]", "0,3"},
        {x.get(), "a[@v=\"ab*\"]", "1,2"},
        {x.get(), "a[@v=\"abc\"]", "1"},
        {x.get(), "a[@v!=\"x\"]", "0,1,2,3"},
        {x.get(), "a[@v!=\"x\"][@v]", "1,2"},
        {x.get(), "*[@id=\"4\"]", "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(c.start->SelectNodes(U(c.path)).get()), c.ids) << c.path;
}

// A slash inside quotes does not split the path, and a doubled quote stands for one, so the second
// path looks for say "hi".
TEST(XmlPath, QuotedValuesKeepSlashesAndDoubledQuotes)
{
    IntfPtr<IXMLDocument> doc = Parse("<r><f p='a/b' id='1'/><f p='say \"hi\"' id='2'/></r>");
    EXPECT_EQ(Id(doc->SelectSingleNode(u"/r/f[@p=\"a/b\"]").get()), "1");
    EXPECT_EQ(Id(doc->SelectSingleNode(u"/r/f[@p=\"say \"\"hi\"\"\"]").get()), "2");
}

// The first a has no v, so the search ends there without trying the second a, which has one. If it
// succeeds, the result is the attribute node itself.
TEST(XmlPath, AttributeSelectionStopsAtTheFirstCandidate)
{
    IntfPtr<IXMLDocument> doc = Parse("<r><a/><a v='late'/><b v='1'/></r>");
    EXPECT_FALSE(doc->SelectSingleNode(u"/r/a@v"));
    IntfPtr<IXMLNode> v = doc->SelectSingleNode(u"/r/b@v");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetNodeType(), ATTRIBUTE_NODE);
    EXPECT_EQ(N(v->GetNodeValue()), "1");
    EXPECT_EQ(doc->SelectNodes(u"/a@v")->GetLength(), 1); // each first-step node is its own context
}

// Once b 1 matches below c, its inner b 2 is not searched. The two calls with //b also give
// different results, 3 against 1 and 4, so one cannot replace the other.
TEST(XmlPath, DescendantStepsDoNotDescendIntoMatches)
{
    IntfPtr<IXMLDocument> doc = Parse("<b id='0'><c><b id='1'><b id='2'/></b></c><b id='3'/><d><e><b id='4'/></e></d></b>");
    EXPECT_EQ(Id(doc->SelectSingleNode(u"//b").get()), "3");
    EXPECT_EQ(Ids(doc->GetDocumentElement()->SelectNodes(u"c//b").get()), "1");
    EXPECT_EQ(Ids(IntfPtr<IXMLNode>(doc->GetDocumentElement())->SelectNodes(u"//b").get()), "1,4");
}

TEST(XmlPath, SingleSlashSelectsOnlyAnElementWithAnEmptyName)
{
    IntfPtr<IXMLDocument> doc = Parse("<r><a/></r>");
    // The lone slash is a step with an empty name, which r does not match.
    EXPECT_FALSE(doc->SelectSingleNode(u"/"));
    IntfPtr<IXMLDocument> unnamed(new TXMLDocument());
    unnamed->GetDocumentElement(); // an element with an empty name
    EXPECT_TRUE(unnamed->SelectSingleNode(u"/"));
}

// A double slash stays with the step it introduces and marks it as descendant, while the slash in
// 1/2 is quoted and splits nothing. The trailing @d becomes a predicate of the last step, whose
// name is then just c.
TEST(XmlPath, StepsAreSplitOutsideQuotes)
{
    TXPathLite path(u"//a/b[@x=\"1/2\"]//c@d");
    ASSERT_EQ(path.Steps().size(), 3u);
    EXPECT_EQ(path.Steps()[0].first, u"//a");
    EXPECT_TRUE(path.Steps()[0].second.Descendant);
    EXPECT_EQ(path.Steps()[1].second.NodeName, u"b");
    ASSERT_EQ(path.Steps()[1].second.Predicates.size(), 1u);
    EXPECT_EQ(path.Steps()[1].second.Predicates[0].second.Value, u"1/2");
    EXPECT_EQ(path.Steps()[2].first, u"//c@d");
    EXPECT_EQ(path.Steps()[2].second.NodeName, u"c");
    EXPECT_EQ(path.Steps()[2].second.Predicates[0].second.Kind, TXPathPredicate::Attribute);
}

} // namespace
