// What a project file holds that the program does not take: why a file that
// does not load is no project, and the values of one that loads that lie
// outside what the program allows.
#pragma once
#include "ProjectRecords.h"

#include <string>
#include <vector>

// Why a project file could not be opened.
enum class TProjectFault {
    None,
    Missing,        // there is no file of that name
    NotAFile,       // the name is a folder's (or a device's), not a file's
    CannotRead,     // the file cannot be opened or read (the system's words with it)
    Empty,          // the file holds nothing
    CutShort,       // its text ends before the project does
    NestedTooDeep,  // its elements nest deeper than any project's
    OtherVersion,   // a project of a version this program does not read
    NotAProject,    // not XML, XML of another kind, or damaged
};

// The fault of a file the project library refused; systemError gets the
// system's or the XML reader's own words for it.
TProjectFault DiagnoseProjectFile(const std::u16string& path, std::string& systemError);

// A value outside what the program allows, and what the load made of it.
struct TValueProblem {
    enum class Outcome {
        ClipLeftOut,  // the clip is not placed
        DefaultUsed,  // replacement stands in for the value
        SettingKept,  // the output page keeps what it shows
    };
    int title = -1;        // counting from 0; -1 for the output settings
    int clip = -1;
    std::u16string file;   // the clip's file
    std::u16string field;  // the field as the project file names it
    double value = 0;      // as read; not a number when the file holds none
    double low = 0, high = 0;
    Outcome outcome = Outcome::DefaultUsed;
    double replacement = 0;
};

// A time of the project file is a whole number of milliseconds in 32 bits.
inline constexpr double kMaxProjectSeconds = 2147483.647;

// Checks a clip of title `title`: its times, its sound and picture settings
// and the length of its transition, which lasts at most as long as the clip
// it ends. A value that cannot stand for a clip (a begin, length or trim
// outside its range) leaves the clip out: the answer is false. A setting
// out of its range gets its default (a transition the program's own length,
// within the clip). Each value outside is added to problems.
bool CheckClipValues(int title, int clip, ClipInfo& info, std::vector<TValueProblem>& problems);

// Checks the output settings: a TV norm or an aspect other than 0 or 1 gets
// 0; a disc type or quality out of range is listed, and the output page
// keeps what it shows.
void CheckOutputValues(DiscScribeParam& param, std::vector<TValueProblem>& problems);
