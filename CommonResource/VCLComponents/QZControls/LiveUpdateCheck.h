// The live update's schedule and settings: whether an automatic check is
// due, the update address and how it is filled in, version comparison, and
// the start of a check (the update window runs it).
//
// Settings: main record [System] UpdatePeriod (days), LastUpdateTime,
// CodeKey2 (key of scrambled addresses), [Http] UpdateUrl (scrambled);
// "LiveUpdate.ini" beside the program: [System] UpdateUrl (plain).
#pragma once
#include "RKSysUtils.h"
#include "SysConfigs.h"

#include <functional>
#include <string>

namespace vcl {
class TComponent;
}

// The "LiveUpdate.ini" record beside the program, set up on first use.
TConfig& LiveUpdateConfig();

// Scrambled settings values: hexadecimal text of the scrambled UTF-8 bytes.
// Descrambling with an empty key, or of a malformed value, gives "".
std::string ScrambleConfigValue(const std::string& text, const std::string& key);
std::string DescrambleConfigValue(const std::string& stored, const std::string& key);

// The update address template, "" when none. A main-settings value that does
// not descramble to an http:// or https:// address is used as stored.
std::u16string GetUpdateUrl();

// Fills the template's "%s" places with the product id and the version, in
// that order ("%%" gives "%"). A template with more than two places or any
// other "%" sequence fails (false): the template comes from outside and is
// never used as a format.
bool FillUpdateAddress(const std::u16string& templ, const std::u16string& productId,
                       const std::u16string& version, std::u16string& address);

// Compares dotted version texts part by part as numbers ("1.0.10.0" is newer
// than "1.0.9.0"); missing parts count as 0, a part that is not a number
// compares as text after the numbers. <0, 0, >0.
int CompareVersionText(const std::u16string& a, const std::u16string& b);

// The program file's version as "major.minor.release.build"; "0.0.0.0" for a
// file without one.
std::u16string GetAppVersionText(const std::u16string& file);

// Mode 0 (automatic at start-up): only when [System] UpdatePeriod is at
// least 1 and the days since LastUpdateTime, rounded, reach it. Mode 1 (the
// help menu): always.
bool UpdateCheckDue(int mode);

// The update window registers how a check is shown and started; the owner
// component (none: the application) owns the window it makes.
using TUpdateWindowStarter = std::function<void(vcl::TComponent* owner, int mode, const std::u16string& productId,
                                                const std::u16string& version)>;
void SetUpdateWindowStarter(TUpdateWindowStarter starter);

// When due: starts the window's check, then writes LastUpdateTime (a failure
// to write goes to the application's exception handler). Always true.
bool StartUpdateCheck(vcl::TComponent* owner, int mode, const std::u16string& productId, const std::u16string& version);
bool CheckForUpdate(vcl::TComponent* owner, int mode, const std::u16string& productId);
