/*
 * Turns numeric parse error codes into message texts and builds the XML exception from them. The
 * constructor that takes codes converts its UTF-16 arguments to UTF-8, looks up the row for the
 * parse code and fills the row's placeholders in order; the finished message goes to the base
 * class while both codes stay with the exception for handlers to read. A code outside the table or
 * a missing argument raises no error of its own and simply becomes empty text. Row order is the
 * contract, since a code is nothing but an index into the table.
 */
#include "XmlException.h"

#include "XmlChars.h"

#include <vector>

namespace {

// The parse message table: the row of each code is its index.
const char* const kMessages[XML_PARSE_MESSAGE_COUNT] = {
    /*   0 */ "%s",
    /*   1 */ "The value passed in to formatIndex needs to be greater than zero.",
    /*   2 */ "Invalid format string.",
    /*   3 */ "System error: %s.",
    /*   4 */ "Missing equals sign between attribute and attribute value.",
    /*   5 */ "Expected token %s found %s.",
    /*   6 */ "Unexpected token %s.",
    /*   7 */ "A string literal was expected, but no opening quote character was found.",
    /*   8 */ "Incorrect syntax was used in a comment.",
    /*   9 */ "A name started with an invalid character.",
    /*  10 */ "A name contained an invalid character.",
    /*  11 */ "The character \"<\" cannot be used in an attribute value.",
    /*  12 */ "Invalid syntax for an xml declaration.",
    /*  13 */ "An invalid character was found in text content.",
    /*  14 */ "Required white space was missing.",
    /*  15 */ "The character \">\" was expected.",
    /*  16 */ "Invalid character found in DTD.",
    /*  17 */ "An invalid character was found inside a DTD declaration.",
    /*  18 */ "A semi colon character was expected.",
    /*  19 */ "An invalid character was found inside an entity reference.",
    /*  20 */ "Unbalanced parentheses.",
    /*  21 */ "An opening \"[\" character was expected.",
    /*  22 */ "Invalid syntax in a conditional section.",
    /*  23 */ "Internal error: %s",
    /*  24 */ "Whitespace is not allowed at this location.",
    /*  25 */ "End of file reached in invalid state for current encoding.",
    /*  26 */ "Mixed content model cannot contain this character.",
    /*  27 */ "Mixed content model must be defined as zero or more(\"*\").",
    /*  28 */ "Invalid character in content model.",
    /*  29 */ "Missing parenthesis.",
    /*  30 */ "Invalid character found in ATTLIST enumeration.",
    /*  31 */ "Invalid syntax in processing instruction declaration.",
    /*  32 */ "A single or double closing quote character (' or \") is missing.",
    /*  33 */ "Multiple colons are not allowed in a name.",
    /*  34 */ "Invalid character for decimal digit.",
    /*  35 */ "Invalid character for hexadecimal digit.",
    /*  36 */ "Invalid Unicode character value for this platform.",
    /*  37 */ "Expecting white space or \"?\".",
    /*  38 */ "The parser is suspended.",
    /*  39 */ "The parser is stopped.",
    /*  40 */ "End tag was not expected at this location.",
    /*  41 */ "The following tags were not closed: %s.",
    /*  42 */ "Duplicate attribute.",
    /*  43 */ "Only one top level element is allowed in an XML document.",
    /*  44 */ "Invalid character at the top level of the document.",
    /*  45 */ "Invalid XML declaration.",
    /*  46 */ "XML document must have a top level element.",
    /*  47 */ "Unexpected end of file.",
    /*  48 */ "Parameter entities cannot be used inside markup declarations in an internal subset.",
    /*  49 */ "The replacement text for a parameter entity must be properly nested with parenthesized groups.",
    /*  50 */ "The literal string \"]]>\" is not allowed in element content.",
    /*  51 */ "Processing instruction was not closed.",
    /*  52 */ "Element was not closed.",
    /*  53 */ "End element was missing the character \">\".",
    /*  54 */ "A string literal was not closed.",
    /*  55 */ "A comment was not closed.",
    /*  56 */ "A declaration was not closed.",
    /*  57 */ "A markup declaration was not closed.",
    /*  58 */ "A CDATA section was not closed.",
    /*  59 */ "Declaration has an invalid name.",
    /*  60 */ "External ID is invalid.",
    /*  61 */ "An XML element is not allowed inside a DTD.",
    /*  62 */ "The namespace prefix is not allowed to start with the reserved string \"xml\".",
    /*  63 */ "The version attribute is required at this location.",
    /*  64 */ "The encoding attribute is required at this location.",
    /*  65 */ "At least one name is required at this location.",
    /*  66 */ "The specified attribute was not expected at this location. The attribute may be case-sensitive.",
    /*  67 */ "End tag %s does not match the start tag %s.",
    /*  68 */ "System does not support the specified encoding.",
    /*  69 */ "Switch from current encoding to specified encoding not supported.",
    /*  70 */ "NDATA keyword is missing.",
    /*  71 */ "Content model is invalid.",
    /*  72 */ "Invalid type defined in ATTLIST.",
    /*  73 */ "XML space attribute has invalid value. Must specify \"default\" or \"preserve\".",
    /*  74 */ "Multiple names found in attribute value when only one was expected.",
    /*  75 */ "Invalid ATTDEF declaration. Expected #REQUIRED, #IMPLIED, or #FIXED.",
    /*  76 */ "The name \"xml\" is reserved and must be lowercase.",
    /*  77 */ "Conditional sections are not allowed in an internal subset.",
    /*  78 */ "CDATA is not allowed in a DTD.",
    /*  79 */ "The standalone attribute must have the value \"yes\" or \"no\".",
    /*  80 */ "The standalone attribute cannot be used in external entities.",
    /*  81 */ "Cannot have a DOCTYPE declaration in a DTD.",
    /*  82 */ "Reference to an undefined entity.",
    /*  83 */ "Entity reference is resolved to an invalid name character.",
    /*  84 */ "Cannot have a DOCTYPE declaration outside of a prolog.",
    /*  85 */ "Invalid version number.",
    /*  86 */ "Cannot have a DTD declaration outside of a DTD.",
    /*  87 */ "Cannot have multiple DOCTYPE declarations.",
    /*  88 */ "Error processing resource %s.",
    /*  89 */ "This operation can not be performed with a Node of type %s.",
    /*  90 */ "Error opening input file: '%s'.",
    /*  91 */ "Reference to undefined entity %s.",
    /*  92 */ "Entity %s contains an infinite entity reference loop.",
    /*  93 */ "Cannot use the NDATA keyword in a parameter entity declaration.",
    /*  94 */ "Cannot use a general parsed entity '%s' as the value for attribute '%s'.",
    /*  95 */ "Cannot use unparsed entity %s in an entity reference.",
    /*  96 */ "Cannot reference an external general parsed entity %s in an attribute value.",
    /*  97 */ "XML parser stopped by user.",
    /*  98 */ "Error while parsing entity %s. %s.",
    /*  99 */ "Parameter entity must be defined before it is used.",
    /* 100 */ "The same name must not appear more than once in a single mixed-content declaration: %s.",
    /* 101 */ "Entity, EntityRef, PI, Notation names, or NMToken cannot contain a colon.",
    /* 102 */ "The element %s is used but not declared in the DTD/Schema.",
    /* 103 */ "The attribute %s references the ID %s, which is not defined anywhere in the document.",
    /* 104 */ "Error in the default attribute value defined in DTD/Schema.",
    /* 105 */ "Reserved namespace \"%s\" cannot be redeclared.",
    /* 106 */ "Element cannot be empty according to the DTD/Schema.",
    /* 107 */ "Element content is incomplete according to the DTD/Schema.",
    /* 108 */ "The name of the top-most element must match the name of the DOCTYPE declaration.",
    /* 109 */ "Element content is invalid according to the DTD/Schema.",
    /* 110 */ "The attribute %s on this element is not defined in the DTD/Schema.",
    /* 111 */ "Attribute %s has a value which does not match the fixed value defined in the DTD/Schema.",
    /* 112 */ "Attribute %s has an invalid value according to the DTD/Schema.",
    /* 113 */ "Text is not allowed in this element according to the DTD/Schema.",
    /* 114 */ "An attribute declaration cannot contain multiple fixed values: \"%s\".",
    /* 115 */ "The notation %s is already declared.",
    /* 116 */ "The element %s is already declared.",
    /* 117 */ "Reference to undeclared element: %s.",
    /* 118 */ "Reference to undeclared namespace prefix: %s.",
    /* 119 */ "Attribute %s must be a #FIXED attribute.",
    /* 120 */ "Unknown error: %s.",
    /* 121 */ "Required attribute %s is missing.",
    /* 122 */ "Declaration %s contains a reference to undefined notation %s.",
    /* 123 */ "Cannot define multiple ID attributes on the same element.",
    /* 124 */ "An attribute of type ID must have a declared default of #IMPLIED or #REQUIRED.",
    /* 125 */ "The language ID %s is invalid.",
    /* 126 */ "The public ID %s is invalid.",
    /* 127 */ "Expecting: %s.",
    /* 128 */ "Only a default namespace can have an empty URI.",
    /* 129 */ "Could not load %s.",
    /* 130 */ "Unable to save character to %s encoding.",
    /* 131 */ "Elements are nested too deeply.",
};

} // namespace

// The text comes back as it stands in the table, %s markers included. The pointer is to a string
// literal, so callers must not free it.
const char* XMLParseMessage(int32_t code)
{
    // Both ends are checked because the code is signed and goes straight into an array index. A
    // code outside the table gives an empty string rather than null, so the result can be assigned
    // to a std::string without a test.
    if (code < 0 || code >= XML_PARSE_MESSAGE_COUNT)
        return "";
    // A new code needs a new row at its index and a matching XML_PARSE_MESSAGE_COUNT. Too many
    // rows do not compile, but too few leave null pointers at the end, which pass the range check
    // above and must not reach a string constructor.
    return kMessages[code];
}

// Copies the format once from left to right and puts the next argument in place of each %s. For
// example "Expected token %s found %s." with > and x gives "Expected token > found x." Argument
// text is appended without being scanned, so a %s inside a name stays as it is and uses up no
// further argument.
std::string XMLFormatMessage(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // The length test keeps the look ahead inside the view, which need not end in a zero. A %
        // as the last character thus falls through and is copied as it is.
        if (c == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                // With too few arguments the placeholder vanishes: "Expected token %s found %s."
                // with > alone gives "Expected token > found ." Arguments left over at the end are
                // ignored.
                if (next != args.end())
                    out.append(*next++);
                ++i;
                continue;
            }
            // 100%% comes out as 100%, and because both signs are consumed here, %%s gives the
            // text %s and takes no argument.
            if (format[i + 1] == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

namespace {

// Bridges the UTF-16 arguments of the exception to the narrow formatter. The converted strings are
// owned by a local vector, which is enough because the formatter returns a string of its own.
std::string FormatTableText(int32_t code, std::initializer_list<std::u16string_view> args)
{
    std::vector<std::string> narrow;
    narrow.reserve(args.size());
    for (auto a : args)
        narrow.push_back(XMLToUtf8(a));
    // The views point into narrow, so they are taken after its last push_back; growing or changing
    // it later could leave them dangling.
    std::vector<std::string_view> views(narrow.begin(), narrow.end());
    const char* text = XMLParseMessage(code);
    // An initializer_list has its length fixed where it is written, so it cannot be made from a
    // vector and each count has its own case. No table row has more than two %s; a row with three
    // would need a case here, since default passes just the first two.
    switch (views.size()) {
    case 0:
        return XMLFormatMessage(text, {});
    case 1:
        return XMLFormatMessage(text, {views[0]});
    default:
        return XMLFormatMessage(text, {views[0], views[1]});
    }
}

} // namespace

// The base class is built first, so the message is complete before the codes are stored. Code 0
// has the row %s, which makes the message the first argument alone; a code outside the table gives
// an empty message, yet ParseErrorCode keeps the number.
EXMLException::EXMLException(int32_t parseCode, int32_t domCode,
                             std::initializer_list<std::u16string_view> args)
    : Exception(FormatTableText(parseCode, args)), DomErrorCode(domCode), ParseErrorCode(parseCode)
{
}

// Takes a finished message: no table row is used and no placeholder is filled here.
EXMLException::EXMLException(const std::string& message) : Exception(message) {}
