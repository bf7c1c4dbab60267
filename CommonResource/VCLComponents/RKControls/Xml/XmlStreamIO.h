// The byte-stream side of the XML text stream and the document's loaders.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class TStream;

// The bytes from the stream's position to its end; start receives that position.
std::string XMLReadStreamBytes(TStream& stream, int64_t& start);
// Empties the stream.
void XMLTruncateStream(TStream& stream);
// Writes all the bytes at the stream's position.
void XMLWriteStreamBytes(TStream& stream, std::string_view bytes);
// The whole of a file, opened for reading with writes by others denied.
std::string XMLReadFileBytes(const std::u16string& fileName);
