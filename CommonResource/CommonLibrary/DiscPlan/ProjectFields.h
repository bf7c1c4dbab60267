// The fields of the project records as the project file holds them: one
// element per field, nested as the file nests them, with the value forms of
// the file (whole milliseconds for times, frames per second times one million
// for the frame rate). One table per record drives both writing and reading.
#pragma once
#include "DiscPlan.h"
#include "XmlHelper.h"

#include <cstddef>
#include <span>

enum class FieldKind { Int, UInt, Time, FrameRate, Text, Rect, Group };

struct Field {
    const char16_t* name;
    FieldKind kind;
    size_t offset = 0;   // from the start of the record
    size_t units = 0;    // Text: the field's size in UTF-16 code units
    std::span<const Field> children = {};
};

std::span<const Field> DiscScribeParamFields();
std::span<const Field> EncodeParamFields();
std::span<const Field> ClipInfoFields();

// Writes one child element per field under parent.
void WriteFields(XMLMake& writer, XmlNode* parent, std::span<const Field> fields, const void* record);
// Reads the fields found under parent into the record; a field whose element
// is missing, or a number field whose element holds no number, keeps its
// value. A time must be a whole number of milliseconds and nothing more:
// any other text reads as not a number, and a time beyond what a save
// writes keeps its size (the program decides what it accepts).
void ReadFields(XMLParse& reader, XmlNode* parent, std::span<const Field> fields, void* record);

// Time values of the file: seconds <-> whole milliseconds (rounded to nearest).
int SecondsToMilliseconds(double seconds);
// Frame rate of the file: frames per second times one million, plus 0.5.
int FrameRateToFile(double fps);
