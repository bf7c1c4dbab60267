// Whether the main window may close now. A question the user must answer
// first (the clip edit dialog's "Apply to All") holds it false while it is
// open, so the main window does not close under it. GUI thread only.
#pragma once

inline bool CloseAllowed = true;

// Holds CloseAllowed false for its lifetime and sets it true again afterwards.
class TCloseHold {
public:
    TCloseHold() { CloseAllowed = false; }
    ~TCloseHold() { CloseAllowed = true; }
    TCloseHold(const TCloseHold&) = delete;
    TCloseHold& operator=(const TCloseHold&) = delete;
};
