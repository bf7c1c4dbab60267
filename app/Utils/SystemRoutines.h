// Web addresses, waiting with the GUI running, the platform's version and
// setting a property of a component's published sub-object.
#pragma once
#include <cstdint>
#include <string>

class QObject;

// Opens an http or https address (scheme case aside, with a host) in the
// user's web browser; any other address, an empty one included, is refused
// with false. The tool-bar flag has no meaning for a desktop browser.
bool OpenURL(const std::u16string& address, bool toolBar = true);
// Whether OpenURL would hand the address on.
bool IsWebAddress(const std::u16string& address);

// Runs the GUI thread's pending events and sleeps 1 ms, repeatedly, until
// the time has passed; the events are run once more after the time is up,
// so that whatever fell due during the wait (a timer, however long a sleep
// took on a busy machine) has run when it returns.
void WaitPumpingMessages(uint32_t milliseconds);

// The major version of the platform the program stands on, as its windows
// expect it: 6 and above behave as the newer systems.
int GetWindowsMajorVersion();

// Kinds of a published property's type.
enum class TTypeKind { Integer, Enumeration, Set, Other };

// Finds component's published property objectProperty whose value is an
// object of class "T" + objectProperty (a Font property of class TFont) and
// sets that object's published property `property` to value, when that
// property's kind is kind. True when set.
bool SetComponentPropertyByName(QObject* component, const char* objectProperty, const char* property,
                                int64_t value, TTypeKind kind);
