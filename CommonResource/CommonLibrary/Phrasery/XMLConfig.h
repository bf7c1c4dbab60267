// XMLConfig: the whole of one XML file as a small tree of named nodes, each
// with a text and attributes, queried and changed by "/"-separated paths.
// Children and attributes are kept one per name, in name order (code unit by
// code unit). Returned texts point into the tree and stay valid until that
// node changes or the tree is reloaded, emptied or destroyed.
#pragma once
#include "WinTypes.h"

#include <map>
#include <memory>
#include <string>

struct XMLConfigNode {
    std::u16string text;
    std::map<std::u16string, std::unique_ptr<XMLConfigNode>> children;
    std::map<std::u16string, std::u16string> attributes;

    XMLConfigNode() = default;
    XMLConfigNode(const XMLConfigNode& other);
    XMLConfigNode& operator=(const XMLConfigNode& other);
    void Clear();
};

class XMLConfig {
public:
    XMLConfig() = default;
    XMLConfig(const XMLConfig&) = default;
    XMLConfig& operator=(const XMLConfig&) = default;
    virtual ~XMLConfig() = default;

    // Reads the file whose root element is named rootName ("config_root" when
    // null or empty). A null path empties the tree and gives 0; a file that
    // does not load or has another root gives 0 and keeps the tree.
    int Load(const WCHAR* path, const WCHAR* rootName);
    // Writes the tree as UTF-16 XML under the root; version ("V1.0" when null),
    // company and name become root attributes unless the root node has its own.
    int Save(const WCHAR* path, const WCHAR* rootName, const WCHAR* version, const WCHAR* company,
             const WCHAR* name) const;

    XMLConfigNode* FindNode(const WCHAR* path, bool create);
    const XMLConfigNode* FindNode(const WCHAR* path) const;

    const WCHAR* GetText(const WCHAR* path, const WCHAR* key) const;
    int SetText(const WCHAR* path, const WCHAR* key, const WCHAR* text);
    const WCHAR* GetAttribute(const WCHAR* path, const WCHAR* key, const WCHAR* attribute) const;
    int SetAttribute(const WCHAR* path, const WCHAR* key, const WCHAR* attribute, const WCHAR* value);
    // The text of the index-th child (in name order) of the node at the path,
    // its name through *name; null when the node or the index is missing.
    const WCHAR* GetChildByIndex(const WCHAR* path, int index, const WCHAR** name) const;

    void Clear() { root_.Clear(); }
    const XMLConfigNode& Root() const { return root_; }

private:
    const XMLConfigNode* FindKey(const WCHAR* path, const WCHAR* key) const;
    XMLConfigNode* MakeKey(const WCHAR* path, const WCHAR* key);

    XMLConfigNode root_;
};
