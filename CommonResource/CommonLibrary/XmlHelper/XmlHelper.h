// The XML wrapper classes compiled into every library that reads or writes
// XML: XMLMake builds a document element by element and saves it, XMLMakeEx is
// XMLMake with indentation, XMLParse loads a document and answers queries,
// XMLParseEx is XMLParse under another name. All text is UTF-16.
//
// Nodes handed out are owned by the caller, who gives them back through
// XMLMake::CloseElement or XMLParse::ReleaseNode.
#pragma once
#include "MsXml.h"

#include <string>

using XmlNode = msxml::Node;

class XMLMake {
public:
    XMLMake(int indent, const WCHAR* encoding);
    virtual ~XMLMake();
    XMLMake(const XMLMake&) = delete;
    XMLMake& operator=(const XMLMake&) = delete;

    XmlNode* CreateElement(XmlNode* parent, const WCHAR* name);
    int AddTextElement(XmlNode* parent, const WCHAR* name, const WCHAR* text);
    int SetAttribute(XmlNode* element, const WCHAR* name, const WCHAR* value);
    int SetText(XmlNode* element, const WCHAR* text);
    int AppendNode(XmlNode* parent, XmlNode* node);
    void CloseElement(XmlNode*& element);
    int Save(const WCHAR* path);

protected:
    msxml::Document* document_ = nullptr;
    int indent_ = 0;

private:
    void IndentStep(XmlNode* parent);
    void AppendTextNode(XmlNode* parent, const std::u16string& text);
};

class XMLMakeEx : public XMLMake {
public:
    XMLMakeEx();
    int GetXml(std::u16string& xml);
};

class XMLParse {
public:
    XMLParse();
    virtual ~XMLParse();
    XMLParse(const XMLParse&) = delete;
    XMLParse& operator=(const XMLParse&) = delete;

    int Load(const WCHAR* path);
    int LoadXml(const WCHAR* text);
    XmlNode* GetRootElement();
    XmlNode* SelectNode(XmlNode* parent, const WCHAR* name, int index);
    int CountNodes(XmlNode* parent, const WCHAR* name);
    int GetNodeText(XmlNode* parent, const WCHAR* name, std::u16string& text);
    int GetAttribute(XmlNode* element, const WCHAR* name, std::u16string& value);
    int GetNodeName(XmlNode* node, std::u16string& name);
    int GetText(XmlNode* node, std::u16string& text);
    int GetAttributeCount(XmlNode* node);
    int GetAttributeByIndex(XmlNode* node, int index, std::u16string& name, std::u16string& value);
    void ReleaseNode(XmlNode*& node);

protected:
    msxml::Document* document_ = nullptr;
};

class XMLParseEx : public XMLParse {};

// Loads a file whose root element has the given name and a "version"
// attribute of the given value; the root element, or a null node when the
// file does not load or is of another kind or version.
XmlNode LoadVersionedRoot(XMLParse& reader, const WCHAR* path, const WCHAR* rootName, std::u16string_view version);

// Depth of a node: the number of steps up to a node without a parent
// (null 0, the root element 1, its children 2, ...).
int GetNodeDepth(const XmlNode* node);
