/*
 * Explains a failed load and cleans up the values of a successful one. DiagnoseProjectFile
 * examines the file from the outside in, from its presence on disk to its root element, and stops
 * at the first fault. CheckClipValues and CheckOutputValues compare a record with tables of
 * ranges, list what lies outside and correct the record in place, so the code after them works
 * with the corrected values. A further numeric field with fixed limits needs only a new table row.
 */
#include "ProjectChecks.h"

#include "FieldText.h"
#include "MsXml.h"
#include "QZ_Timeline.h"
#include "WinText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char16_t kRoot[] = u"Reelpress";
const char16_t kVersion[] = u"1.0";

// Sorts the XML reader's error codes into the faults a user can be told apart; a code not listed
// here counts as NotAProject.
TProjectFault FaultOfXml(const msxml::LoadError& error)
{
    switch (error.code) {
    case 131: return TProjectFault::NestedTooDeep;
    case msxml::kEndsEarly:
    case 25: return TProjectFault::CutShort;
    case -2: return TProjectFault::CannotRead;
    default: return TProjectFault::NotAProject;
    }
}

// One value of a record the check looks at: its range, and whether a value
// outside leaves the clip out or is replaced by the default.
template <typename Record>
struct Check {
    const char16_t* field;
    // These are plain function pointers, so the lambdas in the tables must not capture anything.
    // Going through double loses nothing, since it holds each 32-bit integer exactly.
    double (*get)(const Record&);
    void (*set)(Record&, double);
    double low, high;
    TValueProblem::Outcome outcome;
    double replacement = 0;
};

// Each of these macros expands to two initialisers, the getter and the setter, and so fills two
// members of a Check row.
#define TIME(member) [](const ClipInfo& c) { return c.member; }, [](ClipInfo& c, double v) { c.member = v; }
#define NUMBER(member) \
    [](const ClipInfo& c) { return double(c.member); }, [](ClipInfo& c, double v) { c.member = INT(v); }

using Outcome = TValueProblem::Outcome;

// Rows that leave the clip out carry no replacement, because their setter is not called. The lower
// limit of dLength is one millisecond, the smallest step of a project time, so a length of 0 drops
// the clip while a begin of 0 is accepted.
const Check<ClipInfo> kClipChecks[] = {
    {u"dBeginTime", TIME(dBeginTime), 0, kMaxProjectSeconds, Outcome::ClipLeftOut},
    {u"dLength", TIME(dLength), 0.001, kMaxProjectSeconds, Outcome::ClipLeftOut},
    {u"dTrimFrom", TIME(dTrimFrom), 0, kMaxProjectSeconds, Outcome::ClipLeftOut},
    {u"dAudioFadeIn", TIME(dAudioFadeIn), 0, kMaxProjectSeconds, Outcome::DefaultUsed, 0},
    {u"dAudioFadeOut", TIME(dAudioFadeOut), 0, kMaxProjectSeconds, Outcome::DefaultUsed, 0},
    {u"nVolume", NUMBER(nVolume), 0, 200, Outcome::DefaultUsed, 100},
    {u"nBrightness", NUMBER(nBrightness), -100, 100, Outcome::DefaultUsed, 0},
    {u"nContrast", NUMBER(nContrast), -100, 100, Outcome::DefaultUsed, 0},
    {u"nSaturation", NUMBER(nSaturation), -100, 100, Outcome::DefaultUsed, 0},
};

// The output record's choices are unsigned in the record; a "-1" of the
// file reads as the largest value and is shown as it was written.
#define CHOICE(member)                                                         \
    [](const DiscScribeParam& p) { return double(int32_t(p.member)); },       \
        [](DiscScribeParam& p, double v) { p.member = UINT(v); }

// A SettingKept row leaves the record as it is, and OutputSettingsFromParam later turns the value
// into -1. The upper limits 1 and 2 therefore have to agree with the ones used there.
const Check<DiscScribeParam> kOutputChecks[] = {
    {u"Norm", CHOICE(Norm), 0, 1, Outcome::DefaultUsed, 0},
    {u"Aspect", CHOICE(Aspect), 0, 1, Outcome::DefaultUsed, 0},
    {u"DiskType", CHOICE(DiskType), 0, 1, Outcome::SettingKept},
    {u"Quality", CHOICE(Quality), 0, 2, Outcome::SettingKept},
};

#undef TIME
#undef NUMBER
#undef CHOICE

// Both limits count as inside: a volume of 200 passes and 201 does not.
template <typename Record>
bool Outside(const Check<Record>& check, const Record& record)
{
    const double value = check.get(record);
    return !(value >= check.low && value <= check.high);  // not a number is outside too
}

// Reads the value from the record, so it must run before the setter replaces it; otherwise the
// list would show the default as the faulty value. The clip's file name is added by the caller.
template <typename Record>
TValueProblem Problem(const Check<Record>& check, const Record& record, int title, int clip)
{
    TValueProblem p;
    p.title = title;
    p.clip = clip;
    p.field = check.field;
    p.value = check.get(record);
    p.low = check.low;
    p.high = check.high;
    p.outcome = check.outcome;
    p.replacement = check.replacement;
    return p;
}

} // namespace

TProjectFault DiagnoseProjectFile(const std::u16string& path, std::string& systemError)
{
    const fs::path file(win::ToUtf8(path));
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // Tested before ec, which can be set for a missing file as well and would turn the answer into
    // CannotRead.
    if (status.type() == fs::file_type::not_found) {
        systemError = ec.message();
        return TProjectFault::Missing;
    }
    if (ec) {
        systemError = ec.message();
        return TProjectFault::CannotRead;
    }
    if (!fs::is_regular_file(status)) {
        systemError = fs::is_directory(status) ? std::make_error_code(std::errc::is_a_directory).message()
                                               : "It is no ordinary file.";
        return TProjectFault::NotAFile;
    }
    // Opening a stream reports no reason of its own, so errno is cleared to keep an older error
    // from being shown; if it is still 0 after a failure, EIO stands in.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        systemError = std::error_code(errno ? errno : EIO, std::generic_category()).message();
        return TProjectFault::CannotRead;
    }
    // Caught before the XML reader sees the file, which would otherwise describe an empty file as
    // some XML error.
    if (in.peek() == std::ifstream::traits_type::eof())
        return TProjectFault::Empty;
    in.close();

    msxml::Document document;
    if (!document.Load(path)) {
        systemError = document.LastLoadError().reason;
        return FaultOfXml(document.LastLoadError());
    }
    const msxml::Node root = document.DocumentElement();
    if (root.Name() != kRoot) {
        systemError = "The document's root element is " + win::ToUtf8(root.Name()) + ".";
        return TProjectFault::NotAProject;
    }
    std::u16string version;
    root.GetAttribute(u"version", version);
    if (version != kVersion) {
        systemError = "The project's version is \"" + win::ToUtf8(version) + "\".";
        return TProjectFault::OtherVersion;
    }
    // The search only chooses the wording. A file that gets this far is readable XML with the
    // right root and version, and the answer is NotAProject either way.
    bool storyboard = false;
    for (msxml::Node c = root.FirstChild(); c && !storyboard; c = c.NextSibling())
        storyboard = c.Type() == msxml::NodeType::Element && c.Name() == u"StoryPanel";
    systemError = storyboard ? "The project library refused it." : "The project holds no storyboard.";
    return TProjectFault::NotAProject;
}

bool CheckClipValues(int title, int clip, ClipInfo& info, std::vector<TValueProblem>& problems)
{
    const std::u16string file(FieldText(info.szFileName));
    bool placed = true;
    // The first pass looks only at the values a clip cannot do without, and it goes through all of
    // them so that each bad one is listed. A clip that fails here gets no settings check: with a
    // length of 0 and a volume of 500, only dLength is reported.
    for (const auto& check : kClipChecks)
        if (check.outcome == Outcome::ClipLeftOut && Outside(check, info)) {
            problems.push_back(Problem(check, info, title, clip));
            problems.back().file = file;
            placed = false;
        }
    if (!placed)
        return false;
    for (const auto& check : kClipChecks)
        if (check.outcome != Outcome::ClipLeftOut && Outside(check, info)) {
            problems.push_back(Problem(check, info, title, clip));
            problems.back().file = file;
            check.set(info, check.replacement);
        }
    // The transition's length counts only with a transition; it overlaps the
    // end of the clip, and one longer than the clip would eat into the clips
    // before it and shorten the titleset.
    if (!FieldText(info.szTransID).empty()) {
        // Built for each clip because its upper limit is the clip's own length, which the first
        // pass has already found valid. The field holds whole numbers, so the replacement is
        // rounded down and stays within the clip: a clip of 2.7 seconds gets at most 2, one of 0.6
        // seconds gets 0.
        const Check<ClipInfo> transition{
            u"dwTransLength", [](const ClipInfo& c) { return double(c.dwTransLength); },
            [](ClipInfo& c, double v) { c.dwTransLength = DWORD(v); }, 0, info.dLength, Outcome::DefaultUsed,
            std::floor(std::min(kTimelineDefaultTransition, info.dLength))};
        if (Outside(transition, info)) {
            problems.push_back(Problem(transition, info, title, clip));
            problems.back().file = file;
            transition.set(info, transition.replacement);
        }
    }
    return true;
}

// A Norm of 7 is listed and becomes 0, whereas a Quality of 7 is listed and stays 7 in the record.
void CheckOutputValues(DiscScribeParam& param, std::vector<TValueProblem>& problems)
{
    for (const auto& check : kOutputChecks)
        if (Outside(check, param)) {
            problems.push_back(Problem(check, param, -1, -1));
            if (check.outcome == Outcome::DefaultUsed)
                check.set(param, check.replacement);
        }
}
