/*
 * Builds an indented XML text in one string and writes it to a file. Open and Close keep the
 * nesting depth and a stack of element names in step, and Leaf adds text elements at the current
 * depth. The stack holds views, so a name passed to Open must stay valid until its element is
 * closed.
 */
#include "LibraryText.h"

#include <bit>
#include <fstream>

LibraryText::LibraryText(size_t expectedLength)
{
    text_.reserve(expectedLength);
    text_ = u"<?xml version='1.0' encoding='UTF-16'?>";
}

void LibraryText::Open(std::u16string_view name, std::u16string_view attributes)
{
    Newline();
    // Raised after Newline, so the tag is indented at its parent's level and the root gets no line
    // break.
    ++depth_;
    text_ += u'<';
    text_ += name;
    text_ += attributes;
    text_ += u'>';
    open_.push_back(name);
}

void LibraryText::Close()
{
    text_ += u"\r\n";
    text_.append(depth_ - 1, u'\t');
    --depth_;
    text_ += u"</";
    text_ += open_.back();
    text_ += u'>';
    open_.pop_back();
}

void LibraryText::CloseEmpty()
{
    --depth_;
    // Takes back the ">" that Open wrote last, so nothing may be added between Open and this call.
    text_.pop_back();
    text_ += u"/>";
    open_.pop_back();
}

void LibraryText::Leaf(std::u16string_view name, std::u16string_view content)
{
    Newline();
    text_ += u'<';
    text_ += name;
    if (content.empty()) {
        text_ += u"/>";
        return;
    }
    text_ += u'>';
    AppendEscaped(content);
    text_ += u"</";
    text_ += name;
    text_ += u'>';
}

void LibraryText::Newline()
{
    if (depth_ == 0)
        return;
    text_ += u"\r\n";
    text_.append(depth_, u'\t');
}

// Markup characters as entities, control characters other than tab and line
// breaks as two-digit character references.
void LibraryText::AppendEscaped(std::u16string_view content)
{
    for (char16_t c : content) {
        switch (c) {
        case u'&': text_ += u"&amp;"; break;
        case u'<': text_ += u"&lt;"; break;
        case u'>': text_ += u"&gt;"; break;
        default:
            // Values here stay below 32, so two digits suffice: 0x1F becomes "&#31;", 0x01 becomes
            // "&#01;".
            if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
                text_ += u"&#";
                text_ += char16_t(u'0' + c / 10);
                text_ += char16_t(u'0' + c % 10);
                text_ += u';';
            } else {
                text_ += c;
            }
        }
    }
}

bool LibraryText::Save(const std::filesystem::path& path) const
{
    static_assert(std::endian::native == std::endian::little, "the text is written as UTF-16LE as it stands");
    const char16_t mark = u'\xFEFF';
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(&mark), sizeof mark);
    file.write(reinterpret_cast<const char*>(text_.data()), std::streamsize(text_.size() * sizeof(char16_t)));
    // Closed before the test so that a failed final flush also yields false.
    file.close();
    return bool(file);
}
