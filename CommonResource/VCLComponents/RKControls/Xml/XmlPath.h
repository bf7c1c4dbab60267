// The path subset of SelectSingleNode and SelectNodes: steps separated by
// "/", a "//" step that searches descendants, a name or "*", bracketed
// attribute tests and a position, and an attribute selection ("a@name").
#pragma once
#include "XmlIntf.h"

#include <string>
#include <utility>
#include <vector>

class TXMLNodeList;

struct TXPathPredicate {
    enum Kind : uint8_t { Equals = 0, NotEquals = 1, Present = 2, Absent = 3, Attribute = 4, Position = 5 };
    std::u16string AttrName;
    std::u16string Value;
    uint8_t Kind = Equals;
};

class TXPathMatch {
public:
    void Parse(std::u16string_view step);

    std::vector<std::pair<std::u16string, TXPathPredicate>> Predicates;
    std::u16string NodeName;
    bool Descendant = false;
};

class TXPathLite {
public:
    explicit TXPathLite(std::u16string_view path);
    // The nodes the path selects from start; with single on, evaluation stops
    // at the first step that gives a result.
    void Select(IXMLNode* start, bool single, IntfPtr<IXMLNodeList>& result);

    const std::vector<std::pair<std::u16string, TXPathMatch>>& Steps() const { return FSteps; }

private:
    using Nodes = std::vector<IntfPtr<IXMLNode>>;
    void MatchStep(IXMLNode* context, size_t step, Nodes& matches);
    void FindDescendants(IXMLNode* node, std::u16string_view name, Nodes& found);
    static void FindChildren(IXMLNode* node, std::u16string_view name, Nodes& found);
    static bool ValueMatches(std::u16string_view value, std::u16string_view pattern);

    std::vector<std::pair<std::u16string, TXPathMatch>> FSteps;
    bool FSingle = false;
};
