// Walking a loaded document without handing out nodes: children by name in
// document order, texts of children, and an element's XML text in one
// canonical form (the layout whitespace between elements left out).
#pragma once
#include "XmlHelper.h"

#include <string>
#include <string_view>
#include <vector>

// The child elements of parent named name, in document order; none for a
// null parent.
std::vector<XmlNode> ChildElements(const XmlNode& parent, std::u16string_view name);
// The first child element named name; a null node when there is none.
XmlNode ChildElement(const XmlNode& parent, std::u16string_view name);
// The text of the first child element named name; empty when there is none.
std::u16string ChildText(const XmlNode& parent, std::u16string_view name);
// The element with its subtree as XML text; empty for a null node.
std::u16string ElementXml(const XmlNode& element);
