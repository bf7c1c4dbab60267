// The program's HTTP/1.1 client. One instance owns one connection and keeps
// it open between requests while the server allows; every HTTP worker thread
// owns one and runs all its tasks on it. Requests and bodies are 8-bit text;
// nothing is converted between character sets.
//
// Everything the server controls is bounded: header line length and count,
// chunk-size lines, body and inflated sizes, redirects and re-sends after a
// 304, and time. Besides TimeOut (the longest silence in one wait), a
// request must have its whole response head within HeadTimeLimit of its
// start (connect and TLS handshake included; for a POST, of the end of its
// body), the whole exchange (redirects, head and body) must end within
// TimeLimit when one is set, and a response body must bring at least
// MinProgressBytes (or what is left of it) in every ProgressWindow, so that
// a server dripping a byte now and then cannot hold a request. All on a
// monotonic clock; a failure by time leaves State 2 and LastError
// heTimeLimit or heTooSlow. The pool's tasks set TimeLimit: 60 s for a
// document, 2 hours for a download. Compressed bodies are inflated as they
// arrive, never held whole. An https request is never redirected to plain http, and a redirect to
// another host carries neither the request body nor anything of the first
// host. Failures are results (false and State), never exceptions.
#pragma once
#include "RKSysUtils.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TStream;
class TRKTCPClient;

// One item of a POST body; the stream is read from its position to its end
// and is not owned.
struct TFormItem {
    std::string Name;
    std::string FileName;
    TStream* Data = nullptr;
    bool IsPostText = false; // a post text wrapped as a stream by Fetch
};

struct TUrlParts {
    std::string HostText; // host with ":" and port when the URL has one (the Host header)
    std::string HostName;
    std::string Port;     // "443" for https without a port, "" for http without one
    std::string Path;     // from the first "/" on, "/" when empty
    std::string FileName; // after the last "/"
    bool Https = false;
};
// Splits an "http://" or "https://" URL (the scheme in any letter case);
// false for anything else.
bool SplitUrl(const std::string& url, TUrlParts& parts);

// Header kinds for THTTPClient::HeaderValue.
enum THttpHeaderKind {
    hkStatus = 0,
    hkConnection = 1,
    hkContentLength = 2,
    hkContentRange = 3,
    hkTransferEncoding = 4,
    hkDate = 5,
    hkContentEncoding = 6,
    hkKeepAlive = 7,
    hkLastModified = 8
};

// State values.
constexpr uint8_t hsDone = 0;
constexpr uint8_t hsNotSent = 1;
constexpr uint8_t hsNetworkFailure = 2;
constexpr uint8_t hsAborted = 3;
constexpr uint8_t hsBusy = 4;

// Why the last exchange failed, where State alone does not tell.
enum THttpError : uint8_t {
    heNone = 0,
    heBadUrl = 1,           // the address is neither http:// nor https:// nor a path on the current host
    heTimeLimit = 2,        // HeadTimeLimit or TimeLimit ran out (State 2)
    heTooSlow = 3,          // a body brought less than MinProgressBytes in a ProgressWindow (State 2)
    heBodyTooLarge = 4,     // more than MaxBodySize bytes received or announced
    heInflatedTooLarge = 5, // more than MaxInflatedSize bytes inflated
    heBadEncoding = 6,      // a compressed body that does not decode
    heConnectFailed = 7,    // the server could not be reached
    heCertificate = 8,      // the server's certificate was refused
    heSecureConnection = 9, // the secure connection could not be set up
    heTooManyRedirects = 10,// more than MaxRedirects redirects
    heHeaderTooLarge = 11,  // a header line past MaxHeaderLineLength, or more than MaxHeaderLines lines
    heHttpStatus = 12,      // the server answered with a status that is no success (StatusCode)
    heEncodingRefused = 13, // a compressed body that was not asked for (AcceptEncoding off)
    heWriteFailed = 14,     // the body could not be written where it goes
    heCutShort = 15         // the connection closed before the announced body had come (Received of ContentLength)
};

class THTTPClient : public TObject {
public:
    using TProgressEvent = TEvent<TObject*, int64_t, int64_t>;

    THTTPClient();
    ~THTTPClient() override;
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    bool Connect(const std::string& host, const std::string& port);
    // lastItem -1: no body (GET); 0 or more: POST of items[0..lastItem].
    bool Request(const std::string& url, const std::vector<TFormItem>& items, int lastItem,
                 TDateTime ifModifiedSince = 0, bool range = false, int64_t rangeStart = 0,
                 int64_t rangeExtent = 0, bool head = false);
    // GET, or POST of postText when it is not empty; the body goes to target.
    bool Fetch(const std::string& url, const std::string& postText, TStream& target, TDateTime ifModifiedSince = 0,
               bool range = false, int64_t rangeStart = 0, int64_t rangeExtent = 0);
    bool DownloadFile(const std::string& url, const std::string& postText, const std::u16string& localFile,
                      bool checkExisting1, bool checkExisting2, bool range = false, int64_t rangeStart = 0,
                      int64_t rangeExtent = 0);
    // May be called from any thread: a blocked request returns.
    void Abort();
    uint8_t GetState() const { return State; }
    int KeepAliveLeft() const;
    TDateTime LastModified() const;
    std::string HeaderValue(THttpHeaderKind kind) const;
    // Reads the current response's body into target: the raw bytes read.
    int64_t ReadBody(TStream& target);
    // Whether the last ReadBody was cut short by a limit or a decoding error.
    bool BodyFailed() const { return bodyFailed_; }
    THttpError LastError() const { return error_; }
    // The system's or the TLS library's own words for the last failure,
    // where they tell more than LastError ("" otherwise).
    const std::string& LastErrorText() const { return errorText_; }

    TRKTCPClient* TcpClient() const { return tcp_.get(); }

    std::string Referer;
    std::string Accept = "*/*";
    std::string UserAgent = "Mozilla/4.0 (compatible; MSIE 6.00)";
    std::string FileName;
    int32_t TimeOut = 60000;
    int64_t Received = 0;
    int64_t ContentLength = 0;
    TProgressEvent OnProgress;
    std::atomic<bool> Aborted{false};
    int32_t StatusCode = 0;
    std::atomic<uint8_t> State{hsDone};
    std::vector<std::string> Headers;
    int32_t BufferSize = 8192;
    int32_t MinorVersion = 1;
    bool AutoReferer = false;
    bool KeepAlive = true;
    bool Reused = false;
    bool AcceptEncoding = true;

    // Limits on what the server controls.
    size_t MaxHeaderLineLength = 16384;
    int MaxHeaderLines = 100;
    int64_t MaxBodySize = int64_t(1) << 30;
    int64_t MaxInflatedSize = int64_t(1) << 30;
    int MaxRedirects = 10;
    int MaxNotModifiedResends = 2;
    int MaxKeepAliveSeconds = 60;

    // Time limits in ms; 0 sets none.
    int32_t HeadTimeLimit = 30000;
    int32_t TimeLimit = 0;
    int64_t MinProgressBytes = 16384;
    int32_t ProgressWindow = 60000;

private:
    struct Exchange;
    class BodyPace;
    // Marks the outermost public call of an exchange: it starts the time
    // limit and clears the connection's deadline when it ends.
    class ExchangeScope {
    public:
        explicit ExchangeScope(THTTPClient& client);
        ~ExchangeScope();
        ExchangeScope(const ExchangeScope&) = delete;
        ExchangeScope& operator=(const ExchangeScope&) = delete;

    private:
        THTTPClient& client_;
    };
    bool RunRequest(const std::string& url, const std::vector<TFormItem>& items, int lastItem,
                    TDateTime ifModifiedSince, bool range, int64_t rangeStart, int64_t rangeExtent, bool head,
                    int redirects);
    std::string BuildHeaderBlock(const Exchange& x) const;
    bool SendRequest(const Exchange& x);
    // The moment a response head begun now must be complete by.
    std::chrono::steady_clock::time_point HeadDeadline() const;
    bool SendMultipart(const std::vector<TFormItem>& items, int lastItem);
    bool ReadResponseHead();
    bool ReadLine(int timeoutMs, std::string& line, size_t maxLength);
    void StoreCookies(const Exchange& x);
    void DiscardBody();
    void CloseConnection();
    void Progress();
    bool WaitForData(int timeoutMs);
    void WaitFailed();
    bool ReadPlainBody(TStream& raw, int64_t& read);
    bool ReadChunkedBody(TStream& raw, int64_t& read);
    bool ReadChunkSize(int64_t& size);
    bool WriteBody(TStream& raw, const char* data, int count, int64_t& read, BodyPace& pace);
    bool HasContentLength() const;

    std::unique_ptr<TRKTCPClient> tcp_;
    int keepAliveTimeout_ = 0;
    bool https_ = false;          // scheme of the connection's current use
    std::string currentHostText_; // Host header of the last request
    bool bodyFailed_ = false;
    THttpError error_ = heNone;
    std::string errorText_;
    int exchangeDepth_ = 0;
    std::chrono::steady_clock::time_point exchangeEnd_ = std::chrono::steady_clock::time_point::max();
};
