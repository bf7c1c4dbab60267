// The outside logging library: one log file per process, UTF-8, one line per
// call, thread-safe. Lines are time-stamped. When the file cannot be opened
// (a read-only home), the lines go to the standard error output, after one
// that says why.
#pragma once
#include "WinTypes.h"

extern "C" {
// Starts the log: fileName is a file name (placed in the folder "Log" beside
// the program) or a full path; null or empty means "Log.txt". The three
// values are accepted and kept for compatibility.
__attribute__((visibility("default"))) void QZLogInit(const WCHAR* fileName, int a, int b, int c);
// One plain line.
__attribute__((visibility("default"))) void QZLog(const WCHAR* text);
// One debug text (written to the log too, marked as debug output).
__attribute__((visibility("default"))) void QZOutput(const WCHAR* text);
}

namespace qzlog {
// A plain line of UTF-8 text.
void Line(const char* utf8);
// A line made from a printf format (our own text, never one read from a file).
void Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The file the log is written to (empty before the first line or init).
const char* FilePath();
// True when the log's file is open but was not this process's alone: another
// process had it open (held for reading or writing) when it was opened.
bool Shared();
} // namespace qzlog
