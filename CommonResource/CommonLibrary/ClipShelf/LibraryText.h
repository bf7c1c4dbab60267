// A UTF-16 XML text laid out exactly as the indenting XML writer lays out a
// document: the declaration, then a line break and one tab per level before
// each element, and the end tag of an element with children under its start
// tag. It is built straight into one string, so a large file is written
// without building a document first.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class LibraryText {
public:
    explicit LibraryText(size_t expectedLength = 0);

    // Starts an element; attributes is the text between its name and ">".
    void Open(std::u16string_view name, std::u16string_view attributes = {});
    // Ends the innermost element, which holds children.
    void Close();
    // Ends the innermost element as an empty element (it got no children).
    void CloseEmpty();
    // An element holding only a text (none: an empty element).
    void Leaf(std::u16string_view name, std::u16string_view content);

    const std::u16string& Text() const { return text_; }
    // Writes the text as UTF-16 with a byte-order mark.
    bool Save(const std::filesystem::path& path) const;

private:
    void Newline();
    void AppendEscaped(std::u16string_view content);

    std::u16string text_;
    std::vector<std::u16string_view> open_;
    size_t depth_ = 0;
};
