// The request exchange: URL split, header block, sending and re-sending,
// response head, status evaluation with redirects and conditional requests,
// fetch and download.
#include "HTTPClient.h"

#include "HttpText.h"

#include "CookieMgr.h"
#include "HttpDate.h"
#include "QZTrace.h"
#include "RKSockets.h"
#include "RKStreams.h"
#include "WinText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// HeaderValue and HasContentLength index this table with THttpHeaderKind, so the entries must keep
// the order of that enum. Inserting or moving a name here without the same change there makes
// lookups return another header's value.
constexpr const char* kHeaderNames[] = {"HTTP/", "Connection", "Content-Length", "Content-Range",
                                        "Transfer-Encoding", "Date", "Content-Encoding", "Keep-Alive",
                                        "Last-Modified"};

// The first run of digits as a number, at most 18 digits; -1 when none.
int64_t FirstNumber(std::string_view s)
{
    // Anything before the first digit is skipped and anything after the run is ignored, so "200
    // OK" gives 200 and "timeout" gives -1. A minus sign counts as skipped text, which means a
    // result below zero always stands for "no usable number".
    size_t at = 0;
    while (at < s.size() && !isdigit((unsigned char)s[at]))
        ++at;
    if (at == s.size())
        return -1;
    int64_t v = 0;
    for (int digits = 0; at < s.size() && isdigit((unsigned char)s[at]); ++at, ++digits) {
        // 18 digits always fit in an int64_t. A 19th digit gives -1 instead of a cut or overflowed
        // value, so an absurd Content-Length is treated like a missing one.
        if (digits == 18)
            return -1;
        v = v * 10 + (s[at] - '0');
    }
    return v;
}

// The value of the first header line with exactly that name ("" when none).
bool FindHeader(const std::vector<std::string>& headers, std::string_view name, std::string& value)
{
    for (const std::string& line : headers) {
        // The comparison covers the name as a prefix only. The colon test below makes the match
        // exact: for "Connection", a line "Connection-Info: x" stops at '-' and is passed over,
        // while "connection : close" matches and yields "close".
        if (line.size() < name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0)
            continue;
        size_t at = name.size();
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at < line.size() && line[at] == ':') {
            value = httptext::Trim(line.substr(at + 1));
            return true;
        }
    }
    value.clear();
    return false;
}

// Only spaces are replaced, so "/a b?q=%41" becomes "/a%20b?q=%41". Escapes already in the URL
// stay as they are and are not encoded twice.
std::string EncodePath(const std::string& path)
{
    std::string out;
    for (char c : path)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// "ftp://…" and the like: a scheme name, then "://".
bool HasOtherScheme(const std::string& url)
{
    size_t at = 0;
    while (at < url.size() && (isalnum((unsigned char)url[at]) || url[at] == '+' || url[at] == '-' || url[at] == '.'))
        ++at;
    return at > 0 && isalpha((unsigned char)url[0]) && url.compare(at, 3, "://") == 0;
}

std::string ToPath(const std::u16string& name) { return win::ToUtf8(name); }

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TDateTime ToLocalDateTime(const timespec& t)
{
    std::tm tm{};
    time_t seconds = t.tv_sec;
    localtime_r(&seconds, &tm);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                          int(t.tv_nsec / 1000000));
}

timespec FromLocalDateTime(TDateTime local)
{
    // A TDateTime counts days, hence the factor 86400. Rounding down with floor keeps tv_nsec from
    // going negative for times before 1970: -0.25 seconds becomes tv_sec -1 and tv_nsec 750000000.
    double seconds = (LocalToUtc(local) - EncodeDate(1970, 1, 1)) * 86400.0;
    timespec t;
    t.tv_sec = time_t(std::floor(seconds));
    t.tv_nsec = long((seconds - std::floor(seconds)) * 1e9);
    return t;
}

// Last access and last write of a file as local date-times.
bool FileTimes(const std::string& path, TDateTime& access, TDateTime& write)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    access = ToLocalDateTime(st.st_atim);
    write = ToLocalDateTime(st.st_mtim);
    return true;
}

void SetFileTime(const std::string& path, bool access, TDateTime value)
{
    timespec times[2];
    // utimensat takes the access time at index 0 and the modification time at index 1. UTIME_OMIT
    // leaves the slot that is not set below unchanged on disk, which matters because DownloadFile
    // gives the two times separate meanings.
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    times[access ? 0 : 1] = FromLocalDateTime(value);
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A stream over a text the caller keeps alive (read only).
class TTextStream : public TTempMemoryStream {
public:
    explicit TTextStream(const std::string& text) : TTempMemoryStream(text.data(), int64_t(text.size())) {}
};

} // namespace

bool SplitUrl(const std::string& url, TUrlParts& parts)
{
    parts = {};
    std::string lower = httptext::Lower(url.substr(0, 8));
    size_t start;
    if (lower.rfind("http://", 0) == 0) {
        start = 7;
    } else if (lower.rfind("https://", 0) == 0) {
        start = 8;
        parts.Https = true;
    } else {
        return false;
    }
    size_t slash = url.find('/', start);
    size_t query = url.find('?', start);
    size_t colon = url.find(':', start);
    if (colon != std::string::npos && (query != std::string::npos && colon > query))
        colon = std::string::npos;
    if (colon != std::string::npos && slash != std::string::npos && colon > slash)
        colon = std::string::npos;
    size_t hostEnd = slash == std::string::npos ? (query == std::string::npos ? url.size() : query) : slash;
    parts.HostText = url.substr(start, hostEnd - start);
    parts.HostName = colon == std::string::npos ? parts.HostText : url.substr(start, colon - start);
    if (!parts.HostText.empty() && parts.HostText.back() == '/')
        parts.HostText.pop_back();
    if (!parts.HostName.empty() && parts.HostName.back() == '/')
        parts.HostName.pop_back();
    if (colon != std::string::npos)
        parts.Port = url.substr(colon + 1, hostEnd - colon - 1);
    else
        parts.Port = parts.Https ? "443" : "";
    parts.Path = hostEnd < url.size() ? url.substr(hostEnd) : "/";
    if (parts.Path.front() != '/')
        parts.Path.insert(0, "/");
    size_t last = url.rfind('/');
    parts.FileName = last != std::string::npos && last >= start ? url.substr(last + 1) : std::string();
    return true;
}

// What one request exchange works with.
struct THTTPClient::Exchange {
    // Borrowed, not owned: the vector and the streams in it must outlive the exchange, re-sends
    // and redirects included.
    const std::vector<TFormItem>* items;
    int lastItem;
    std::vector<int64_t> positions; // where each item's stream started
    TDateTime ifModifiedSince;
    bool range;
    int64_t rangeStart, rangeExtent;
    bool head;
    std::string hostText;
    std::string path; // encoded
    bool https;

    // lastItem is the index of the last item to send, and -1 means no body. A single item without
    // a name goes out as the raw body; a named item or more than one item makes the request
    // multipart.
    bool IsPost() const { return lastItem >= 0; }
    bool IsMultipart() const { return lastItem > 0 || (lastItem == 0 && !(*items)[0].Name.empty()); }
    // Puts each stream back to where the caller handed it over, which need not be 0. Without this
    // a second send would start where the first one stopped and post a short or empty body. Items
    // without data have position -1 and are skipped.
    void Rewind() const
    {
        for (size_t i = 0; i < positions.size(); ++i)
            if ((*items)[i].Data && positions[i] >= 0)
                (*items)[i].Data->SetPosition(positions[i]);
    }
};

THTTPClient::THTTPClient() : tcp_(std::make_unique<TRKTCPClient>())
{
    tcp_->SetPort("80");
}

THTTPClient::~THTTPClient()
{
    Aborted = true;
    tcp_->Disconnect();
}

THTTPClient::ExchangeScope::ExchangeScope(THTTPClient& client) : client_(client)
{
    // Scopes nest: DownloadFile opens one, then Fetch, then Request. Only the outermost clears the
    // old error and fixes exchangeEnd_, so one TimeLimit covers the whole chain, and only the
    // outermost removes the deadline when it ends. A TimeLimit of 0 or less sets no end.
    if (client_.exchangeDepth_++ > 0)
        return;
    client_.error_ = heNone;
    client_.errorText_.clear();
    client_.exchangeEnd_ = client_.TimeLimit > 0
        ? std::chrono::steady_clock::now() + std::chrono::milliseconds(client_.TimeLimit)
        : std::chrono::steady_clock::time_point::max();
}

THTTPClient::ExchangeScope::~ExchangeScope()
{
    if (--client_.exchangeDepth_ == 0)
        client_.tcp_->ClearDeadline();
}

bool THTTPClient::Connect(const std::string& host, const std::string& port)
{
    State = hsBusy;
    tcp_->SetHost(host);
    tcp_->SetPort(port);
    // A kept connection is given up once its idle time reaches what the server promised: with a
    // timeout of 15, an idle time of 14.6 seconds rounds to 15 and reconnects. After a response
    // that named no timeout, keepAliveTimeout_ is 0, so this condition holds for every open
    // connection.
    if (tcp_->Connected() && std::lround(tcp_->SecondsSinceActivity()) >= keepAliveTimeout_)
        tcp_->Disconnect();
    // Must be read after the idle check and before tcp_->Connect(). RunRequest grants its silent
    // re-send only when Reused is true, that is, when the request goes out on a connection that
    // was already open.
    Reused = tcp_->Connected();
    Headers.clear();
    StatusCode = 0;
    ContentLength = 0;
    Aborted = false;
    // Time-outs on every blocking socket call, so that a server that stalls
    // in the middle of a TLS record or a send cannot hold the worker.
    tcp_->Socket()->ReceiveTimeout = TimeOut;
    tcp_->Socket()->SendTimeout = TimeOut;
    return tcp_->Connect();
}

void THTTPClient::Abort()
{
    // The flag is set before the socket is interrupted, so that a RunRequest whose read or write
    // fails because of the interrupt finds Aborted set and does not re-send.
    Aborted = true;
    State = hsAborted;
    tcp_->Interrupt();
}

void THTTPClient::CloseConnection() { tcp_->Disconnect(); }

int THTTPClient::KeepAliveLeft() const
{
    if (!tcp_->Connected())
        return 0;
    // Uses the same rounding as the check in Connect: a timeout of 15 after 4.4 idle seconds
    // leaves 11. At 0 the next Connect would drop the connection anyway.
    long left = keepAliveTimeout_ - std::lround(tcp_->SecondsSinceActivity());
    return left > 0 ? int(left) : 0;
}

std::string THTTPClient::HeaderValue(THttpHeaderKind kind) const
{
    std::string value;
    if (kind != hkStatus) {
        FindHeader(Headers, kHeaderNames[kind], value);
        return value;
    }
    for (const std::string& line : Headers) {
        if (line.rfind("HTTP/", 0) != 0 && strncasecmp(line.c_str(), "HTTP/", 5) != 0)
            continue;
        // The search starts behind "HTTP/", so "HTTP/1.1 200 OK" yields "200 OK". RunRequest takes
        // the number from that text.
        size_t space = line.find(' ', 5);
        return space == std::string::npos ? std::string() : httptext::Trim(line.substr(space + 1));
    }
    return {};
}

bool THTTPClient::HasContentLength() const
{
    std::string value;
    return FindHeader(Headers, kHeaderNames[hkContentLength], value) && FirstNumber(value) >= 0;
}

TDateTime THTTPClient::LastModified() const
{
    std::string value = HeaderValue(hkLastModified);
    return value.empty() ? 0 : ParseHttpDate(value);
}

bool THTTPClient::ReadLine(int timeoutMs, std::string& line, size_t maxLength)
{
    if (tcp_->ReadLine(timeoutMs, "\r\n", line, maxLength))
        return true;
    WaitFailed();
    return false;
}

bool THTTPClient::ReadResponseHead()
{
    std::string line;
    for (int count = 0;; ++count) {
        // The loop reads at most MaxHeaderLines header lines plus the blank line that ends them,
        // which bounds the memory a server can make Headers take. A failed read counts as too
        // large only if the line has outgrown its limit; otherwise the error is left to
        // WaitFailed, called in ReadLine.
        const bool tooMany = count > MaxHeaderLines;
        if (tooMany || !ReadLine(TimeOut, line, MaxHeaderLineLength)) {
            if (tooMany || line.size() > MaxHeaderLineLength) {
                error_ = heHeaderTooLarge;
                qztrace::Output("Http response head too large");
            }
            return false;
        }
        line = httptext::Trim(line);
        // A blank line ends the head. If it is the very first line there is no status line, and
        // the result is false; RunRequest relies on this when it uses Headers.front() after
        // success.
        if (line.empty())
            return !Headers.empty();
        Headers.push_back(line);
    }
}

std::string THTTPClient::BuildHeaderBlock(const Exchange& x) const
{
    std::string b;
    const char* method = x.head ? "HEAD" : x.IsPost() ? "POST" : "GET";
    b += std::string(method) + " " + x.path + " HTTP/1." + std::to_string(MinorVersion) + "\r\n";
    b += "Host: " + x.hostText + "\r\n";
    b += "Accept: " + Accept + "\r\n";
    b += "Pragma: no-cache\r\n";
    b += "Cache-Control: no-cache\r\n";
    // An extent of 0 leaves the end open, as in "bytes=500-", which asks for everything from byte
    // 500 on.
    if (x.range && x.rangeStart > 0) {
        b += "Range: bytes=" + std::to_string(x.rangeStart) + "-";
        if (x.rangeExtent > 0)
            b += std::to_string(x.rangeStart + x.rangeExtent);
        b += "\r\n";
    }
    if (!Referer.empty())
        b += "Referer: " + Referer + "\r\n";
    if (!UserAgent.empty())
        b += "User-Agent: " + UserAgent + "\r\n";
    // Proxy credentials travel in the proxy's CONNECT only: every request runs
    // inside the tunnel, so a header here would reach the target server.
    std::string cookies = GetCookieManager().GetCookieHeader(x.hostText, x.path, x.https);
    if (!cookies.empty())
        b += "Cookie: " + cookies + "\r\n";
    b += KeepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
    if (AcceptEncoding)
        b += "Accept-Encoding: gzip,deflate\r\n";
    if (x.ifModifiedSince != 0)
        b += "If-Modified-Since:" + FormatHttpDateFromLocal(x.ifModifiedSince) + "\r\n";
    // Without a body the blank line ends the head here. The multipart branch adds no blank line
    // and no length, so the head is still open when the block is written and SendMultipart has to
    // carry on from there.
    if (!x.IsPost()) {
        b += "\r\n";
    } else if (x.IsMultipart()) {
        b += "Content-Type:multipart/form-data; boundary=---------------------------7d7da1b60556\r\n";
    } else {
        const TFormItem& item = (*x.items)[0];
        // The length counts from the stream's current position: a stream of 120 bytes standing at
        // 20 announces 100. SendRequest must therefore rewind before it builds this block, or a
        // re-send would announce too little.
        int64_t length = item.Data ? item.Data->Size() - item.Data->Position() : 0;
        if (item.IsPostText)
            b += "Content-Type:application/x-www-form-urlencoded; charset=UTF-8\r\n";
        else
            b += "Content-Type:application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n";
        b += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    }
    return b;
}

bool THTTPClient::SendRequest(const Exchange& x)
{
    x.Rewind();
    std::string block = BuildHeaderBlock(x);
    // A partial write counts as failure, since the server would be left with half a head and any
    // body bytes after it would be misread.
    if (tcp_->Write(block.data(), int(block.size())) != int(block.size()))
        return false;
    if (!x.IsPost())
        return true;
    // A request body may be large: it has the exchange's time, and the
    // response head its own HeadTimeLimit from the body's end.
    tcp_->SetDeadline(exchangeEnd_);
    TStream* data = (*x.items)[0].Data;
    // A single item without a stream is valid: nothing is written, which matches the
    // Content-Length of 0 in the header block.
    bool sent = x.IsMultipart() ? SendMultipart(*x.items, x.lastItem) : !data || tcp_->WriteStream(*data) >= 0;
    tcp_->SetDeadline(HeadDeadline());
    return sent;
}

std::chrono::steady_clock::time_point THTTPClient::HeadDeadline() const
{
    if (HeadTimeLimit <= 0)
        return exchangeEnd_;
    // The earlier of the two ends wins. With a HeadTimeLimit of 30 seconds and 10 seconds left in
    // the exchange, the head gets 10. Because the value is counted from now, it has to be computed
    // afresh for each new wait.
    return std::min(exchangeEnd_, std::chrono::steady_clock::now() + std::chrono::milliseconds(HeadTimeLimit));
}

void THTTPClient::StoreCookies(const Exchange& x)
{
    for (const std::string& line : Headers) {
        if (line.size() < 10 || strncasecmp(line.c_str(), "SET-COOKIE", 10) != 0)
            continue;
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            GetCookieManager().SetCookie(x.hostText, httptext::Trim(line.substr(colon + 1)), x.path);
    }
}

// The body of a response that is not read (a redirect, a failure): read it
// away when it is small and announced, else drop the connection, so that the
// next request on it never reads these bytes as its answer.
void THTTPClient::DiscardBody()
{
    if (!tcp_->Connected())
        return;
    bool chunked = strcasecmp(HeaderValue(hkTransferEncoding).c_str(), "chunked") == 0;
    // -1 stands for a length that is missing or unreadable. The end of such a body cannot be found
    // here, so the connection is closed below.
    int64_t length = HasContentLength() ? FirstNumber(HeaderValue(hkContentLength)) : -1;
    // These statuses carry no body by the HTTP standard, whatever Content-Length says. Waiting for
    // announced bytes would block until the time-out.
    if (StatusCode == 304 || StatusCode / 100 == 1 || StatusCode == 204)
        length = 0;
    if (chunked || length < 0 || length > 65536) {
        CloseConnection();
        return;
    }
    char buffer[8192];
    while (length > 0) {
        if (!tcp_->WaitForData(TimeOut)) {
            CloseConnection();
            return;
        }
        int n = tcp_->Read(buffer, int(std::min<int64_t>(length, sizeof buffer)));
        if (n <= 0) {
            CloseConnection();
            return;
        }
        length -= n;
    }
    // Even with the body read away, the connection stays open only if the server said Keep-Alive
    // in so many words. A response without a Connection header closes it too.
    if (strcasecmp(HeaderValue(hkConnection).c_str(), "Keep-Alive") != 0)
        CloseConnection();
}

bool THTTPClient::Request(const std::string& url, const std::vector<TFormItem>& items, int lastItem,
                          TDateTime ifModifiedSince, bool range, int64_t rangeStart, int64_t rangeExtent, bool head)
{
    ExchangeScope scope(*this);
    return RunRequest(url, items, lastItem, ifModifiedSince, range, rangeStart, rangeExtent, head, 0);
}

// Connects, sends, reads the head and acts on the status, calling itself for redirects with the
// count raised by one. True means a 200 or 206 whose body is still unread on the connection, or a
// 304 to a conditional request. It must run inside an ExchangeScope, which sets the exchangeEnd_
// used for its deadlines.
bool THTTPClient::RunRequest(const std::string& url, const std::vector<TFormItem>& items, int lastItem,
                             TDateTime ifModifiedSince, bool range, int64_t rangeStart, int64_t rangeExtent,
                             bool head, int redirects)
{
    if (lastItem >= int(items.size()))
        lastItem = int(items.size()) - 1;
    Exchange x{&items, lastItem, {}, ifModifiedSince, range, rangeStart, rangeExtent, head, {}, {}, false};
    // Positions are taken before anything is sent. They are the starting points that Rewind
    // returns to for every later send.
    for (int i = 0; i <= lastItem; ++i)
        x.positions.push_back(items[size_t(i)].Data ? items[size_t(i)].Data->Position() : -1);

    TUrlParts parts;
    std::string host, port;
    if (AutoReferer && Referer.empty())
        Referer = url.substr(0, url.rfind('/') == std::string::npos ? 0 : url.rfind('/'));
    if (SplitUrl(url, parts)) {
        host = parts.HostName.empty() ? tcp_->Host() : parts.HostName;
        port = parts.Port.empty() ? "80" : parts.Port;
        if (host.empty()) {
            error_ = heBadUrl;
            State = hsNotSent;
            return false;
        }
        x.hostText = parts.HostText;
        if (x.hostText.empty())
            x.hostText = port != "80" ? host + ":" + port : host;
        x.path = parts.Path;
        x.https = parts.Https;
        FileName = parts.FileName;
    } else {
        // A bare path (a relative Location): the current host, port and scheme.
        // An address of another scheme is no path.
        if (url.empty() || tcp_->Host().empty() || HasOtherScheme(url)) {
            qztrace::Format("Http Request refused: %s", qztrace::WithoutQuery(url).c_str());
            error_ = heBadUrl;
            State = hsNotSent;
            return false;
        }
        x.path = url.front() == '/' ? url : "/" + url;
        x.hostText = currentHostText_;
        x.https = https_;
        host = tcp_->Host();
        port = tcp_->Port();
        FileName = x.path.substr(x.path.rfind('/') + 1);
    }
    x.path = EncodePath(x.path);

    // The scheme decides TLS; a change of scheme never reuses a connection.
    if (tcp_->UseTls() != x.https) {
        tcp_->Disconnect();
        tcp_->SetUseTls(x.https);
    }
    // Each request must have its response head within HeadTimeLimit of its
    // start, connect included, and within the exchange's own limit.
    tcp_->SetDeadline(HeadDeadline());
    if (!Connect(host, port)) {
        if (tcp_->DeadlinePassed()) {
            // A connect or TLS handshake that waited all the time there was
            error_ = heTimeLimit;
            State = hsNetworkFailure;
        } else if (!Aborted) {
            error_ = tcp_->CertificateRefused() ? heCertificate
                     : tcp_->SecureConnectionFailed() ? heSecureConnection
                                                      : heConnectFailed;
            errorText_ = tcp_->ConnectFailure();
            qztrace::Format("Http connect to %s:%s failed: %s", host.c_str(), port.c_str(), errorText_.c_str());
        }
        return false;
    }
    // Stored only once the connection stands, so that a later bare path is resolved against a host
    // that was really reached, with the matching scheme and Host text.
    https_ = x.https;
    currentHostText_ = x.hostText;

    // Two loops with separate limits: the inner one re-sends once when a kept connection turns out
    // dead, the outer one repeats after a 304 that was not asked for. Response fields are reset
    // for each round, so nothing from the previous answer leaks into the next.
    for (int notModifiedResends = 0;;) {
        Headers.clear();
        StatusCode = 0;
        ContentLength = 0;
        Aborted = false;
        State = hsBusy;
        bool ok = false;
        for (;;) {
            qztrace::Format("Http Request Host: %s, URL: %s", x.hostText.c_str(),
                            qztrace::WithoutQuery(x.path).c_str());
            bool sent = SendRequest(x);
            if (sent)
                ok = ReadResponseHead();
            else
                State = hsNotSent;
            // A re-send makes sense only on a reused connection, where the server may have closed
            // it while idle. Clearing Reused below makes a second failure final, and an abort or a
            // used-up deadline ends the attempt at once.
            if (ok || !Reused || Aborted || tcp_->DeadlinePassed())
                break;
            // A kept connection the server had dropped: one silent re-send.
            Reused = false;
            CloseConnection();
            Headers.clear();
            State = hsBusy;
            if (!tcp_->Connect())
                break;
        }
        if (!ok) {
            if (State == hsNetworkFailure)
                CloseConnection();
            return false;
        }

        qztrace::Output(Headers.front().c_str());
        std::string status = Headers.front().rfind("HTTP/", 0) == 0 ? HeaderValue(hkStatus) : std::string();
        int64_t code = FirstNumber(status);
        // A first line that is no status line gives an empty text, then -1, then StatusCode 0,
        // which ends in the general failure at the bottom of the loop.
        StatusCode = code >= 0 && code < 1000 ? int32_t(code) : 0;
        // Reset for every response, so a promise made by an earlier answer does not outlive it.
        // "timeout=5, max=100" is split at the comma and gives 5; a timeout without digits gives
        // -1, which clamp turns into 0, and large values stop at MaxKeepAliveSeconds.
        keepAliveTimeout_ = 0;
        std::string keepAlive = HeaderValue(hkKeepAlive);
        for (size_t at = 0; at < keepAlive.size();) {
            size_t comma = keepAlive.find(',', at);
            std::string pair = httptext::Trim(keepAlive.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (strncasecmp(pair.c_str(), "timeout=", 8) == 0) {
                int64_t seconds = FirstNumber(pair.substr(8));
                keepAliveTimeout_ = int(std::clamp<int64_t>(seconds, 0, MaxKeepAliveSeconds));
            }
            at = comma == std::string::npos ? keepAlive.size() : comma + 1;
        }

        if (StatusCode == 200 || StatusCode == 206) {
            StoreCookies(x);
            int64_t length = FirstNumber(HeaderValue(hkContentLength));
            // 0 also stands for an unknown length, for example in a chunked response. Fetch
            // compares the bytes read with this value, so an unknown length never counts as a
            // short body.
            ContentLength = length > 0 ? length : 0;
            tcp_->SetDeadline(exchangeEnd_); // the body has the rest of the exchange's time
            return true;
        }
        if (StatusCode == 302) {
            std::string location;
            FindHeader(Headers, "Location", location);
            qztrace::Format("Http Redirect to: %s", qztrace::WithoutQuery(location).c_str());
            // The old body has to be gone before the next request is sent, as that request may use
            // the same connection.
            DiscardBody();
            // The first request has redirects 0, so exactly MaxRedirects hops are followed and the
            // next one fails.
            if (redirects >= MaxRedirects) {
                error_ = heTooManyRedirects;
                qztrace::Format("Http redirected more than %d times", MaxRedirects);
                return false;
            }
            if (location.empty()) {
                error_ = heHttpStatus;
                return false;
            }
            TUrlParts target;
            bool absolute = SplitUrl(location, target);
            if (absolute && x.https && !target.Https) {
                qztrace::Output("Http Redirect from https to http refused");
                return false;
            }
            // Same origin means equal scheme, host and port; a relative Location always qualifies.
            // Only then are the form items sent again. For any other target the request goes on
            // without them as a GET, so posted data does not reach a different server.
            bool sameOrigin = !absolute
                || (target.Https == x.https && strcasecmp(target.HostName.c_str(), host.c_str()) == 0
                    && (target.Port.empty() ? "80" : target.Port) == port);
            // Static because the nested Exchange keeps a pointer to the vector it is given.
            static const std::vector<TFormItem> none;
            // The nested call records the streams' current positions as its own starting points,
            // so the rewind has to come before it.
            x.Rewind(); // the body goes again from where it started
            return sameOrigin
                ? RunRequest(location, items, lastItem, ifModifiedSince, range, rangeStart, rangeExtent, false,
                             redirects + 1)
                : RunRequest(location, none, -1, ifModifiedSince, range, rangeStart, rangeExtent, false,
                             redirects + 1);
        }
        if (StatusCode == 304) {
            // The caller asked whether the document changed, so "not modified" is a success.
            // StatusCode stays 304 and ContentLength 0, which lets Fetch finish with an empty
            // target.
            if (ifModifiedSince != 0)
                return true;
            // Cookies are stored before the repeat because BuildHeaderBlock asks the cookie
            // manager anew for each send.
            StoreCookies(x);
            DiscardBody();
            if (++notModifiedResends > MaxNotModifiedResends) {
                error_ = heHttpStatus;
                return false;
            }
            tcp_->SetDeadline(HeadDeadline());
            // DiscardBody may have closed the connection, so it has to be open again before the
            // next round sends.
            if (!tcp_->Connect())
                return false;
            continue;
        }
        DiscardBody();
        error_ = heHttpStatus;
        return false;
    }
}

bool THTTPClient::Fetch(const std::string& url, const std::string& postText, TStream& target,
                        TDateTime ifModifiedSince, bool range, int64_t rangeStart, int64_t rangeExtent)
{
    ExchangeScope scope(*this);
    std::vector<TFormItem> items;
    std::unique_ptr<TTextStream> post;
    // An empty postText makes this a GET: items stays empty and the last index passed on is -1.
    // Otherwise the stream reads from postText itself, which must stay unchanged until the call
    // returns.
    if (!postText.empty()) {
        post = std::make_unique<TTextStream>(postText);
        items.push_back(TFormItem{"", "", post.get(), true});
    }
    if (!Request(url, items, int(items.size()) - 1, ifModifiedSince, range, rangeStart, rangeExtent, false))
        return false;
    int64_t read = ReadBody(target);
    // A body shorter than announced is a failure even though the status was 200. What has arrived
    // by then is already in target, so the caller must not use its content on false.
    if (bodyFailed_ || read < ContentLength)
        return false;
    State = hsDone;
    return true;
}

bool THTTPClient::DownloadFile(const std::string& url, const std::string& postText, const std::u16string& localFile,
                               bool checkExisting1, bool checkExisting2, bool range, int64_t rangeStart,
                               int64_t rangeExtent)
{
    ExchangeScope scope(*this);
    std::string path = ToPath(localFile);
    bool check = checkExisting1 || checkExisting2;
    TDateTime accessed = 0, written = 0;
    bool exists = FileTimes(path, accessed, written);
    // The access time serves as the mark of the last check. The whole part of a TDateTime is the
    // day, so a file already touched today is accepted without any network traffic.
    if (check && exists && std::floor(accessed) == std::floor(Now()))
        return true;

    bool ok;
    bool wroteFile = false;
    if (check) {
        // Into a file of our own beside the target, which replaces the target
        // only when a body came.
        std::string part = path + ".part";
        std::u16string partName = win::ToUtf16(part);
        try {
            // The size is taken while the stream is open, and the inner block closes the file
            // before the rename. A 304 leaves the part file empty: size is 0, ok stays true and
            // the existing target is kept.
            int64_t size;
            {
                TWideFileStream stream(partName, fmCreate);
                ok = Fetch(url, postText, stream, exists ? written : 0, range, rangeStart, rangeExtent);
                size = stream.Size();
            }
            if (ok && size > 0) {
                wroteFile = rename(part.c_str(), path.c_str()) == 0;
                ok = wroteFile;
            }
        } catch (const EStreamError&) {
            ok = false;
        }
        // Runs on every way out of the try block. After a successful rename the name no longer
        // exists and the call does nothing; otherwise it removes the partial download.
        unlink(part.c_str());
    } else {
        // Without a check the old file goes first and the body is written straight to the target,
        // so a failed fetch does not bring the previous content back.
        unlink(path.c_str());
        try {
            TWideFileStream stream(localFile, fmCreate);
            ok = Fetch(url, postText, stream, 0, range, rangeStart, rangeExtent);
            wroteFile = true;
        } catch (const EStreamError&) {
            return false;
        }
    }
    // The two file times drive the next checked call. The write time takes the server's
    // Last-Modified and is later sent as If-Modified-Since; the access time is set to now when an
    // existing file was confirmed, so further calls today return early.
    if (ok) {
        TDateTime modified = LastModified();
        if (wroteFile) {
            if (modified != 0)
                SetFileTime(path, false, modified);
        } else if (IsFile(path)) {
            SetFileTime(path, true, Now()); // marks it fetched today
        }
    }
    return ok;
}
