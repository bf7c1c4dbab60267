// The ground every class of Reelpress stands on: the object root, the
// exception classes, method pointers (code and receiving object) and the
// date-time value.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
};

// Inside Reelpress errors are exceptions carrying a message (UTF-8 text).
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

#define RK_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {           \
    public:                              \
        using Base::Base;                \
    }

RK_DECLARE_EXCEPTION(EListError, Exception);
RK_DECLARE_EXCEPTION(EStreamError, Exception);
RK_DECLARE_EXCEPTION(EFCreateError, EStreamError);
RK_DECLARE_EXCEPTION(EFOpenError, EStreamError);
RK_DECLARE_EXCEPTION(EReadError, EStreamError);
RK_DECLARE_EXCEPTION(EWriteError, EStreamError);
RK_DECLARE_EXCEPTION(EThread, Exception);
RK_DECLARE_EXCEPTION(EConvertError, Exception);
RK_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
RK_DECLARE_EXCEPTION(EResNotFound, Exception);

// An operating-system error with its code.
class EOSError : public Exception {
public:
    EOSError(std::string message, uint32_t code) : Exception(std::move(message)), code_(code) {}
    uint32_t ErrorCode() const { return code_; }

private:
    uint32_t code_;
};

// printf-style formatting of our own texts (never of a text read from a file).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The last system error as an exception: "System Error.  Code: %d.\r\n%s".
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(uint32_t code);

// A method pointer: the code to call and the object it is called on. Two are
// equal when both the code and the object are the same.
struct TMethod {
    void* Code = nullptr;
    void* Data = nullptr;
    bool operator==(const TMethod&) const = default;
};

// A typed event handler over a method pointer. Of<&Class::Member>(object)
// binds a member function; the same member on the same object always gives
// an equal handler.
template <typename... Args>
class TEvent {
public:
    using Code = void (*)(void* data, Args...);

    TEvent() = default;
    TEvent(Code code, void* data) : code_(code), data_(data) {}

    template <auto Member, typename C>
    static TEvent Of(C* object)
    {
        return TEvent(&Thunk<Member, C>, object);
    }

    static TEvent FromMethod(const TMethod& m)
    {
        return TEvent(reinterpret_cast<Code>(m.Code), m.Data);
    }
    TMethod AsMethod() const { return TMethod{reinterpret_cast<void*>(code_), data_}; }

    explicit operator bool() const { return code_ != nullptr; }
    void operator()(Args... args) const
    {
        if (code_)
            code_(data_, args...);
    }
    bool operator==(const TEvent&) const = default;

private:
    template <auto Member, typename C>
    static void Thunk(void* data, Args... args)
    {
        (static_cast<C*>(data)->*Member)(args...);
    }

    Code code_ = nullptr;
    void* data_ = nullptr;
};

using TNotifyEvent = TEvent<TObject*>;

// Days since 1899-12-30, the fraction being the time of day; before that day
// the integer part counts back while the fraction still counts forward.
using TDateTime = double;

constexpr int64_t MSecsPerDay = 86400000;
// The day number of 1899-12-30 (date-time 0), counting 0001-01-01 as day 0.
constexpr int64_t DateDelta = 693593;

// A date-time as milliseconds since 0001-01-01 00:00, and back.
int64_t DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(int64_t msecs);

bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
// Raises EConvertError for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec);
// The local date and time now.
TDateTime Now();
