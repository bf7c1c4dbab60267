// Message bodies: plain and chunked response bodies, gzip and deflate content
// coding inflated as the body arrives, and multipart form data for POST.
#include "HTTPClient.h"

#include "HttpInflate.h"

#include "QZTrace.h"
#include "RKSockets.h"
#include "RKStreams.h"
#include "WinFile.h"
#include "WinSystem.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <strings.h>
#include <thread>
#include <vector>

namespace {

constexpr const char kBoundaryLine[] = "-----------------------------7d7da1b60556\r\n";

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes the whole block; false when the target takes less.
bool WriteAll(TStream& target, const char* data, int32_t count)
{
    return count == 0 || target.Write(data, count) == count;
}

} // namespace

void THTTPClient::Progress()
{
    if (OnProgress && ContentLength > 0 && Received <= ContentLength)
        OnProgress(this, Received, ContentLength);
}

// The minimum-progress rule of a body: each ProgressWindow must bring at
// least MinProgressBytes, or what was left of an announced body when that is
// less. A window is judged when bytes arrive after its end, so a body that
// goes quiet ends by TimeOut as before, and one that keeps trickling fails
// within about ProgressWindow + TimeOut.
class THTTPClient::BodyPace {
public:
    BodyPace(const THTTPClient& client, bool lengthKnown)
        : minBytes_(client.MinProgressBytes), window_(client.ProgressWindow),
          length_(lengthKnown ? client.ContentLength : -1), start_(Clock::now())
    {
    }
    bool Keep(int64_t read)
    {
        if (minBytes_ <= 0 || window_ <= 0)
            return true;
        auto now = Clock::now();
        if (now - start_ < std::chrono::milliseconds(window_))
            return true;
        int64_t due = length_ >= 0 ? std::min(minBytes_, length_ - startRead_) : minBytes_;
        if (read - startRead_ < due)
            return false;
        start_ = now;
        startRead_ = read;
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    int64_t minBytes_;
    int32_t window_;
    int64_t length_;
    Clock::time_point start_;
    int64_t startRead_ = 0;
};

// What a failed wait or read means: the exchange's time ran out, or the
// connection went quiet (State 2), or it dropped.
void THTTPClient::WaitFailed()
{
    bool late = tcp_->DeadlinePassed();
    if (late)
        error_ = heTimeLimit;
    if ((late || tcp_->WaitTimedOut()) && !Aborted)
        State = hsNetworkFailure;
}

bool THTTPClient::WaitForData(int timeoutMs)
{
    if (tcp_->WaitForData(timeoutMs))
        return true;
    WaitFailed();
    return false;
}

// Counts a block of body bytes in: the size cap, the pace, the target.
bool THTTPClient::WriteBody(TStream& raw, const char* data, int count, int64_t& read, BodyPace& pace)
{
    if (read + count > MaxBodySize) {
        error_ = heBodyTooLarge;
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    if (!WriteAll(raw, data, count)) {
        if (error_ == heNone) {
            error_ = heWriteFailed;
            // The system's words only for the system's refusal (a full disk);
            // an inflater that stops on its own is told by ReadBody.
            const DWORD code = GetLastError();
            errorText_ = code != ERROR_SUCCESS ? win::SystemErrorText(code) : std::string();
            qztrace::Format("Http body could not be written: %s", errorText_.c_str());
        }
        return false;
    }
    read += count;
    Received = read;
    Progress();
    if (pace.Keep(read))
        return true;
    error_ = heTooSlow;
    if (!Aborted)
        State = hsNetworkFailure;
    return false;
}

// False when the body must count as failed; a body without a length that
// ends by silence or by the server closing is whole.
bool THTTPClient::ReadPlainBody(TStream& raw, int64_t& read)
{
    bool announced = HasContentLength();
    if (announced && ContentLength == 0)
        return true; // an announced empty body: nothing to wait for
    if (ContentLength > MaxBodySize) {
        error_ = heBodyTooLarge;
        return false;
    }
    BodyPace pace(*this, ContentLength > 0);
    std::vector<char> buffer(size_t(BufferSize > 0 ? BufferSize : 8192));
    while (!(ContentLength > 0 && read >= ContentLength)) {
        if (!WaitForData(TimeOut))
            return error_ == heNone;
        int64_t want = int64_t(buffer.size());
        if (ContentLength > 0)
            want = std::min(want, ContentLength - read);
        int n = tcp_->Read(buffer.data(), int(want));
        if (n <= 0) {
            WaitFailed();
            return error_ == heNone;
        }
        if (!WriteBody(raw, buffer.data(), n, read, pace))
            return false;
    }
    return true;
}

// A chunk-size line: at most 50 bytes waiting without a size, a line end
// within 12 characters of its line's start, and at most 8 hex digits.
bool THTTPClient::ReadChunkSize(int64_t& size)
{
    char peeked[51];
    int lastCount = -1;
    auto lastGrowth = std::chrono::steady_clock::now();
    for (;;) {
        if (!WaitForData(TimeOut))
            return false;
        int n = tcp_->Peek(peeked, sizeof peeked);
        if (n <= 0) {
            WaitFailed();
            return false;
        }
        int pos = 0;
        while (pos < n && (peeked[pos] == '\r' || peeked[pos] == '\n'))
            ++pos;
        while (pos < n) {
            const char* end = static_cast<const char*>(memmem(peeked + pos, size_t(n - pos), "\r\n", 2));
            int lineEnd = end ? int(end - peeked) : n;
            if (lineEnd - pos > 12)
                return false;
            if (!end)
                break;
            int cut = pos;
            while (cut < lineEnd && peeked[cut] != ';' && peeked[cut] != ' ')
                ++cut;
            int64_t value = 0;
            int digits = 0;
            bool valid = cut > pos;
            for (int i = pos; i < cut && valid; ++i) {
                int c = peeked[i];
                int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                valid = v >= 0 && ++digits <= 8;
                value = value * 16 + v;
            }
            if (valid) {
                char discard[51];
                int consume = lineEnd + 2;
                if (tcp_->Read(discard, consume) != consume)
                    return false;
                size = value;
                return true;
            }
            pos = lineEnd + 2;
        }
        if (n > 50 || tcp_->PeerClosed())
            return false;
        auto now = std::chrono::steady_clock::now();
        if (n != lastCount) {
            lastCount = n;
            lastGrowth = now;
        } else if (now - lastGrowth > std::chrono::milliseconds(TimeOut)) {
            return false;
        }
        if (tcp_->DeadlinePassed()) {
            WaitFailed();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool THTTPClient::ReadChunkedBody(TStream& raw, int64_t& read)
{
    BodyPace pace(*this, false);
    std::vector<char> buffer(size_t(BufferSize > 0 ? BufferSize : 8192));
    std::string line;
    for (;;) {
        int64_t size = 0;
        if (!ReadChunkSize(size))
            return false;
        if (size == 0)
            break;
        if (read + size > MaxBodySize) {
            error_ = heBodyTooLarge;
            return false;
        }
        ContentLength += size;
        for (int64_t left = size; left > 0;) {
            if (!WaitForData(TimeOut))
                return false;
            int n = tcp_->Read(buffer.data(), int(std::min<int64_t>(left, int64_t(buffer.size()))));
            if (n <= 0) {
                WaitFailed();
                return false;
            }
            if (!WriteBody(raw, buffer.data(), n, read, pace))
                return false;
            left -= n;
        }
        tcp_->ReadLine(0, "\r\n", line, 16);
    }
    // The trailer section up to its empty line, so that a kept connection
    // starts clean for the next response; all of it within TimeOut.
    auto trailersEnd = std::min(exchangeEnd_, std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOut));
    tcp_->SetDeadline(trailersEnd);
    for (int i = 0; i < MaxHeaderLines && tcp_->ReadLine(200, "\r\n", line, MaxHeaderLineLength); ++i)
        if (line.empty())
            break;
    tcp_->SetDeadline(exchangeEnd_);
    return true;
}

// A compressed body is inflated block by block as it arrives, so neither
// the compressed nor the inflated body is held beyond one block: MaxBodySize
// caps what is read, MaxInflatedSize what is inflated.
int64_t THTTPClient::ReadBody(TStream& target)
{
    ExchangeScope scope(*this);
    tcp_->SetDeadline(exchangeEnd_);
    Received = 0;
    bodyFailed_ = false;
    if (StatusCode == 304) {
        if (OnProgress)
            OnProgress(this, 100, 100);
        return 0;
    }
    std::string coding = HeaderValue(hkContentEncoding);
    int encoding = strcasecmp(coding.c_str(), "deflate") == 0 ? 1 : strcasecmp(coding.c_str(), "gzip") == 0 ? 2 : 0;
    if (encoding != 0 && !AcceptEncoding) {
        // Compression that was not asked for is not taken.
        error_ = heEncodingRefused;
        bodyFailed_ = true;
        CloseConnection();
        return 0;
    }
    // gzip: its header and check value read by zlib; deflate: zlib or raw,
    // told by the first two bytes.
    std::optional<TInflateWriter> inflater;
    if (encoding != 0)
        inflater.emplace(target, encoding == 2 ? 31 : 0, MaxInflatedSize);
    TStream& raw = inflater ? static_cast<TStream&>(*inflater) : target;
    int64_t read = 0;
    bool chunked = strcasecmp(HeaderValue(hkTransferEncoding).c_str(), "chunked") == 0;
    bool ok = chunked ? ReadChunkedBody(raw, read) : ReadPlainBody(raw, read);
    // A body that ends before its announced length failed: the connection
    // closed, or the server went quiet.
    if (ok && !chunked && read < ContentLength && error_ == heNone && !Aborted) {
        ok = false;
        error_ = tcp_->WaitTimedOut() ? heTooSlow : heCutShort;
    }
    if (inflater && inflater->Failed()) {
        ok = false;
        if (inflater->TooLarge())
            error_ = heInflatedTooLarge;
        else if (!inflater->TargetFailed())
            error_ = heBadEncoding;
    }
    bodyFailed_ = !ok;
    if (!ok || strcasecmp(HeaderValue(hkConnection).c_str(), "Keep-Alive") != 0)
        CloseConnection();
    return read;
}

bool THTTPClient::SendMultipart(const std::vector<TFormItem>& items, int lastItem)
{
    const std::string boundary = kBoundaryLine;
    std::vector<std::pair<std::string, TStream*>> parts;
    for (int i = 0; i <= lastItem; ++i) {
        const TFormItem& item = items[size_t(i)];
        if (!item.Data)
            continue;
        std::string head = "Content-Disposition: form-data; name=\"" + HtmlEscape(item.Name) + "\"";
        if (!item.FileName.empty())
            head += "; filename=\"" + HtmlEscape(item.FileName) + "\"\r\nContent-Type:file\r\n\r\n";
        else
            head += "\r\n\r\n";
        parts.emplace_back(head, item.Data);
    }
    Received = 0;
    ContentLength = 0;
    int64_t length = int64_t(boundary.size());
    for (auto& [head, data] : parts) {
        int64_t size = int64_t(head.size()) + data->Size() - data->Position() + 2 + int64_t(boundary.size());
        length += size;
        ContentLength += size;
    }
    std::string start = "Content-Length:" + std::to_string(length) + "\r\n\r\n" + boundary;
    if (tcp_->Write(start.data(), int(start.size())) != int(start.size()))
        return false;
    std::vector<char> buffer(size_t(BufferSize > 0 ? BufferSize : 8192));
    for (auto& [head, data] : parts) {
        if (tcp_->Write(head.data(), int(head.size())) != int(head.size()))
            return false;
        Received += int64_t(head.size());
        for (;;) {
            int32_t n = data->Read(buffer.data(), int32_t(buffer.size()));
            if (n <= 0)
                break;
            if (tcp_->Write(buffer.data(), n) != n)
                return false;
            Received += n;
            Progress();
        }
        std::string tail = "\r\n" + boundary;
        if (tcp_->Write(tail.data(), int(tail.size())) != int(tail.size()))
            return false;
        Received += int64_t(tail.size());
    }
    return true;
}
