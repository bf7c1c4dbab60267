// Errors of the XML document model.
#pragma once
#include "RKSysUtils.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// DOM error codes the model raises.
constexpr int32_t XML_DOM_HIERARCHY_REQUEST = 3;
constexpr int32_t XML_DOM_INVALID_CHARACTER = 5;
constexpr int32_t XML_DOM_NO_MODIFICATION = 7;
constexpr int32_t XML_DOM_NOT_FOUND = 8;

// Parse codes with a meaning of their own in the model (index into the
// message table).
constexpr int32_t XML_ERR_NESTED_TOO_DEEP = 131;
constexpr int32_t XML_PARSE_MESSAGE_COUNT = 132;

// The message text of a parse code, unformatted; empty for an unknown code.
const char* XMLParseMessage(int32_t code);

// A model or syntax error: the message text plus a DOM code and a parse code.
class EXMLException : public Exception {
public:
    // The message is the table text of parseCode with each %s replaced by the
    // next argument (UTF-16, written as UTF-8).
    EXMLException(int32_t parseCode, int32_t domCode, std::initializer_list<std::u16string_view> args = {});
    // A plain message; both codes 0.
    explicit EXMLException(const std::string& message);

    int32_t DomErrorCode = 0;
    int32_t ParseErrorCode = 0;
};

// An operation the model declares but does not carry out (an assertion
// failure with a fixed text such as "NYI - CloneNode").
RK_DECLARE_EXCEPTION(EXMLNotImplemented, Exception);

// Substitutes each "%s" of format by the next argument, in order; "%%" gives
// "%". The arguments are never read as formats.
std::string XMLFormatMessage(std::string_view format, std::initializer_list<std::string_view> args);
