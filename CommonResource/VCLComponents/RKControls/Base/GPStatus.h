// Status codes of the picture layer and the exception a failed call raises.
#pragma once
#include "RKSysUtils.h"

enum TGPStatus {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

// Raised by every picture call whose status is not Ok.
class EGPException : public Exception {
public:
    explicit EGPException(TGPStatus status);
    TGPStatus Status() const { return status_; }

private:
    TGPStatus status_;
};

// Raises EGPException unless status is Ok.
void GPCheck(TGPStatus status);
