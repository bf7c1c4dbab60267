/*
 * Evaluates a small XPath-like query language over the node tree. The constructor cuts the path at
 * slashes outside quotes, and each piece is parsed into a node name, a descendant flag and a list
 * of predicates. Select begins with the children of the start node and runs the steps in order:
 * the nodes matched by one step are the contexts of the next, and the last step fills the result
 * list. Select also sets FSingle, which the descendant search reads, so one query object can serve
 * only one Select at a time.
 */
#include "XmlPath.h"

#include "XmlChars.h"
#include "XmlDocument.h"
#include "XmlLists.h"
#include "XmlNode.h"

#include <algorithm>

namespace {

bool IsInteger(std::u16string_view text)
{
    // The test for empty text is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return XMLIsDigit(c); });
}

// The children of a node, each held.
std::vector<IntfPtr<IXMLNode>> ChildrenOf(IXMLNode* node)
{
    std::vector<IntfPtr<IXMLNode>> children;
    TXMLNode* n = TXMLNode::From(node);
    if (!n || n->ChildCount() == 0)
        return children;
    TXMLNodeList* list = n->ChildList();
    children.reserve(list->Count());
    for (size_t i = 0; i < list->Count(); ++i)
        children.emplace_back(list->At(i));
    return children;
}

bool NameMatches(IXMLNode* node, std::u16string_view name)
{
    TXMLNode* n = TXMLNode::From(node);
    // A wrapper is asked for its name through the interface; other nodes are compared by the name
    // they hold themselves.
    if (n && !n->IsWrapper())
        return XMLSameName(n->NameRef(), name);
    return XMLSameName(node->GetNodeName(), name);
}

} // namespace

// ---- parsing --------------------------------------------------------------------------

void TXPathMatch::Parse(std::u16string_view step)
{
    std::u16string text = XMLTrimText(step);
    std::u16string_view s(text);
    size_t i = 0;
    if (s.substr(0, 2) == u"//") {
        Descendant = true;
        i = 2;
    } else if (s.substr(0, 1) == u"/") {
        i = 1;
    }
    // Once a predicate or "@" has been seen, stray characters no longer go into the node name.
    bool nameDone = false;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (c == u'@') {
            nameDone = true;
            // An attribute name runs to the next "@" or the end of the step, so "item@id" gives
            // the node name "item" and an Attribute predicate for "id".
            size_t end = s.find(u'@', i + 1);
            if (end == std::u16string_view::npos)
                end = s.size();
            TXPathPredicate p{std::u16string(s.substr(i + 1, end - i - 1)), u"", TXPathPredicate::Attribute};
            Predicates.emplace_back(p.AttrName, p);
            i = end;
            continue;
        }
        if (c != u'[') {
            if (!nameDone)
                NodeName.push_back(c);
            ++i;
            continue;
        }
        nameDone = true;
        const size_t first = i + 1;
        // The search starts one character late so that the "!" of "[!id]" is taken as the prefix
        // and not as the start of "!=". In "[@id="5"]", first is at "@", stop is at "=", and the
        // name between them is "id".
        const size_t stop = first < s.size() ? s.find_first_of(u"=]!", first + 1) : std::u16string_view::npos;
        if (stop == std::u16string_view::npos)
            break;
        TXPathPredicate p;
        p.AttrName = std::u16string(s.substr(first + 1, stop - first - 1));
        if (s[stop] == u']') {
            i = stop + 1;
            if (s[first] == u'@') {
                p.Kind = TXPathPredicate::Present;
            } else if (s[first] == u'!') {
                p.Kind = TXPathPredicate::Absent;
            } else if (IsInteger(s.substr(first, stop - first))) {
                p.Kind = TXPathPredicate::Position;
                // A position has no prefix character, so for "[12]" the name cut above would be
                // "2"; it is cleared and the full "12" goes into the value.
                p.AttrName.clear();
                p.Value = std::u16string(s.substr(first, stop - first));
            } else {
                // A bracket that is neither prefixed nor a number adds no predicate; i is already
                // past its "]".
                continue;
            }
            Predicates.emplace_back(p.AttrName, p);
            continue;
        }
        size_t equals = stop;
        if (s[stop] == u'!') {
            if (stop + 1 >= s.size() || s[stop + 1] != u'=') {
                i = stop + 1;
                continue;
            }
            p.Kind = TXPathPredicate::NotEquals;
            equals = stop + 1;
        } else {
            p.Kind = TXPathPredicate::Equals;
        }
        // The character after "=" opens the value; "" inside stands for ".
        size_t v = equals + 2;
        // Reads the value up to a lone quote, so "a""b" between the outer quotes yields a"b.
        // Slashes and brackets inside the value are plain characters here.
        while (v < s.size()) {
            if (s[v] == u'"') {
                if (v + 1 < s.size() && s[v + 1] == u'"') {
                    p.Value.push_back(u'"');
                    v += 2;
                    continue;
                }
                break;
            }
            p.Value.push_back(s[v++]);
        }
        Predicates.emplace_back(p.AttrName, p);
        i = v + 2; // past the closing quote and the "]" after it
    }
}

TXPathLite::TXPathLite(std::u16string_view path)
{
    const size_t n = path.size();
    if (n == 0)
        return;
    // Leading slashes are stepped over so that they do not cut off an empty first step; stepStart
    // stays 0, which leaves them in the text that Parse sees.
    size_t i = path.substr(0, 2) == u"//" ? 2 : (path[0] == u'/' ? 1 : 0);
    size_t stepStart = 0;
    auto addStep = [this](std::u16string_view text) {
        TXPathMatch match;
        match.Parse(text);
        FSteps.emplace_back(std::u16string(text), std::move(match));
    };
    while (i < n) {
        const char16_t c = path[i];
        // Quoted text is skipped so that a "/" in a predicate value does not split the step. A
        // doubled quote is passed over as a pair, matching how Parse reads values.
        if (c == u'"' || c == u'\'') {
            ++i;
            while (i < n) {
                if (path[i] == u'"') {
                    if (i + 1 < n && path[i + 1] == u'"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == u'/') {
            addStep(path.substr(stepStart, i - stepStart));
            // The next step keeps its own slashes, since Parse needs them to tell a child step
            // from a descendant one: "/a//b" becomes "/a" and "//b".
            stepStart = i;
            if (i + 1 < n && path[i + 1] == u'/')
                ++i;
        }
        ++i;
    }
    addStep(path.substr(stepStart));
}

// ---- evaluation -------------------------------------------------------------------------

bool TXPathLite::ValueMatches(std::u16string_view value, std::u16string_view pattern)
{
    std::u16string v = XMLLowerCase(value);
    std::u16string p = XMLLowerCase(pattern);
    // A trailing "*" asks for a prefix match: "Ab*" accepts "ABC" and "ab", but not "a". A lone
    // "*" leaves an empty prefix, which accepts any value, even an empty one.
    if (!p.empty() && p.back() == u'*') {
        p.pop_back();
        return v.compare(0, p.size(), p) == 0;
    }
    return v == p;
}

void TXPathLite::FindChildren(IXMLNode* node, std::u16string_view name, Nodes& found)
{
    // "*" takes children of any kind, text and comments included, while a name matches elements
    // only.
    for (auto& child : ChildrenOf(node))
        if (name == u"*" || (child->GetNodeType() == ELEMENT_NODE && NameMatches(child.get(), name)))
            found.push_back(child);
}

// The element children that match, then (unless a single node is wanted and
// one was found) the matches below each other child. The search does not go
// below a node that matched.
void TXPathLite::FindDescendants(IXMLNode* node, std::u16string_view name, Nodes& found)
{
    // The list may already hold nodes from the caller, so the tests below look only at what this
    // call has added.
    const size_t before = found.size();
    std::vector<IntfPtr<IXMLNode>> children = ChildrenOf(node);
    for (auto& child : children)
        if (child->GetNodeType() == ELEMENT_NODE && (name == u"*" || NameMatches(child.get(), name)))
            found.push_back(child);
    if (FSingle && found.size() > before)
        return;
    for (auto& child : children) {
        if (std::find(found.begin() + ptrdiff_t(before), found.end(), child) != found.end())
            continue;
        Nodes below;
        FindDescendants(child.get(), name, below);
        // With a single node wanted, each branch hands up at most its first match.
        if (FSingle && !below.empty())
            found.push_back(below.front());
        else
            found.insert(found.end(), below.begin(), below.end());
    }
}

// Appends to matches the nodes that one step selects from one context. Step 0 tests the context
// itself, because Select has already gone down to the children of the start node; later steps look
// at the children of the context, and a descendant step searches below it.
void TXPathLite::MatchStep(IXMLNode* context, size_t stepIndex, Nodes& matches)
{
    const TXPathMatch& step = FSteps[stepIndex].second;
    Nodes candidates;
    if (step.Descendant)
        FindDescendants(context, step.NodeName, candidates);
    else if (stepIndex == 0)
        candidates.emplace_back(context);
    else
        FindChildren(context, step.NodeName, candidates);

    bool positional = false;
    for (auto& candidate : candidates) {
        // Needed for step 0, whose candidate has not been filtered by name.
        if (step.NodeName != u"*" && !NameMatches(candidate.get(), step.NodeName))
            continue;
        // Predicates run in the order written against this node, which a position replaces. In
        // "item[1][@id]" the second predicate is therefore tested on the candidate at index 1.
        IntfPtr<IXMLNode> test = candidate;
        bool failed = false;
        for (const auto& [name, p] : step.Predicates) {
            switch (p.Kind) {
            case TXPathPredicate::Equals:
                failed = failed || !ValueMatches(test->GetAttribute(p.AttrName), p.Value);
                break;
            case TXPathPredicate::NotEquals:
                failed = failed || ValueMatches(test->GetAttribute(p.AttrName), p.Value);
                break;
            case TXPathPredicate::Present:
                // Presence is judged by the value, so an attribute that is there but empty counts
                // as absent.
                failed = failed || test->GetAttribute(p.AttrName).empty();
                break;
            case TXPathPredicate::Absent:
                failed = failed || !test->GetAttribute(p.AttrName).empty();
                break;
            case TXPathPredicate::Position: {
                positional = true;
                size_t index = 0;
                // Positions count from zero. The cap keeps a long run of digits from wrapping
                // round to a small, valid index; a capped number stays at the cap.
                for (char16_t d : p.Value)
                    index = std::min<size_t>(index * 10 + size_t(d - u'0'), size_t(1) << 40);
                if (index >= candidates.size())
                    failed = true;
                else
                    test = candidates[index];
                break;
            }
            case TXPathPredicate::Attribute:
                // The first candidate to get this far ends the step for this context, whether or
                // not it has the attribute. The result is the attribute node, not the element.
                if (!failed) {
                    if (IntfPtr<IXMLAttr> attr = test->GetAttributeNode(p.AttrName))
                        matches.emplace_back(attr);
                    return;
                }
                break;
            }
        }
        if (failed)
            continue;
        // A position names the same node for every candidate: list it once.
        if (positional && std::find(matches.begin(), matches.end(), test) != matches.end())
            continue;
        matches.push_back(test);
    }
}

void TXPathLite::Select(IXMLNode* start, bool single, IntfPtr<IXMLNodeList>& result)
{
    // Must be set before any step runs. The list can still end up with several nodes, and
    // SelectSingleNode takes the first.
    FSingle = single;
    IntfPtr<TXMLNodeList> list(new TXMLNodeList(nullptr));
    Nodes current = ChildrenOf(start);
    for (size_t k = 0; k < FSteps.size(); ++k) {
        const bool last = k + 1 == FSteps.size();
        Nodes next;
        for (auto& node : current) {
            if (last) {
                Nodes matches;
                MatchStep(node.get(), k, matches);
                for (auto& m : matches)
                    list->Add(m.get());
            } else {
                MatchStep(node.get(), k, next);
            }
        }
        current = std::move(next);
        if (single && list->Count() > 0)
            break;
    }
    result = IntfPtr<IXMLNodeList>(list.get());
}

// ---- the node operations ------------------------------------------------------------------

IntfPtr<IXMLNodeList> TXMLNode::SelectNodes(std::u16string_view path)
{
    TXPathLite xpath(path);
    IXMLNode* start = static_cast<IXMLNode*>(this);
    IntfPtr<IXMLElement> root;
    if (OwnerDoc() && !path.empty() && path[0] == u'/') {
        // A query adds nothing: without a document element nothing is selected.
        root = OwnerDoc()->FindDocumentElement();
        if (!root)
            return IntfPtr<IXMLNodeList>(new TXMLNodeList(nullptr));
        // The search begins with the children of the document element, so in a document
        // <a><b/></a> the path "/b" selects b.
        start = root.get();
    }
    IntfPtr<IXMLNodeList> result;
    xpath.Select(start, false, result);
    return result;
}

IntfPtr<IXMLNode> TXMLNode::SelectSingleNode(std::u16string_view path)
{
    TXPathLite xpath(path);
    IXMLNode* start = static_cast<IXMLNode*>(this);
    // Here the start is the document itself, so the first step is tested against its top-level
    // nodes: in <a><b/></a>, "/a/b" finds b.
    if (OwnerDoc() && !path.empty() && path[0] == u'/')
        start = static_cast<IXMLNode*>(OwnerDoc());
    IntfPtr<IXMLNodeList> result;
    xpath.Select(start, true, result);
    if (result->GetLength() == 0)
        return {};
    return result->GetItem(0);
}
