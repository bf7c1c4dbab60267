#include "GPStatus.h"

namespace {

const char* StatusText(TGPStatus status)
{
    switch (status) {
    case Ok: return "Ok";
    case GenericError: return "Generic Error";
    case InvalidParameter: return "Invalid Parameter";
    case OutOfMemory: return "Out Of Memory";
    case ObjectBusy: return "Object Busy";
    case InsufficientBuffer: return "Insufficient Buffer";
    case NotImplemented: return "Not Implemented";
    case Win32Error: return "Win32 Error";
    case WrongState: return "Wrong State";
    case Aborted: return "Aborted";
    case FileNotFound: return "File Not Found";
    case ValueOverflow: return "Value Overflow";
    case AccessDenied: return "Access Denied";
    case UnknownImageFormat: return "Unknown Image Format";
    }
    return "Unknown Status";
}

} // namespace

EGPException::EGPException(TGPStatus status) : Exception(StatusText(status)), status_(status) {}

void GPCheck(TGPStatus status)
{
    if (status != Ok)
        throw EGPException(status);
}
