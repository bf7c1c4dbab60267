// Message bodies: plain and chunked response bodies, gzip and deflate content
// coding through zlib in 32 KB blocks, and multipart form data for POST.
#include "HTTPClient.h"

#include "QZTrace.h"
#include "RKSockets.h"
#include "RKStreams.h"

#include <zlib.h>

#include <chrono>
#include <cstring>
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

bool InflateStream(TStream& source, TStream& target, int windowBits, int64_t maxOutput)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) {
        qztrace::Output("ZLibDecompress Error");
        return false;
    }
    std::vector<unsigned char> in(32768), out(32768);
    int64_t written = 0;
    bool ok = true, ended = false;
    while (ok && !ended) {
        int32_t got = source.Read(in.data(), int32_t(in.size()));
        if (got <= 0)
            break; // the input ran out
        z.next_in = in.data();
        z.avail_in = uInt(got);
        while (z.avail_in > 0 || z.avail_out == 0) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            uInt before = z.avail_in;
            int r = inflate(&z, Z_NO_FLUSH);
            size_t produced = out.size() - z.avail_out;
            if (produced > 0) {
                if (written + int64_t(produced) > maxOutput) {
                    qztrace::Output("ZLibDecompress Error: inflated body too large");
                    ok = false;
                    break;
                }
                if (!WriteAll(target, reinterpret_cast<char*>(out.data()), int32_t(produced))) {
                    ok = false;
                    break;
                }
                written += int64_t(produced);
            }
            if (r == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (r < 0 && r != Z_BUF_ERROR) {
                qztrace::Output("ZLibDecompress Error");
                ok = false;
                break;
            }
            // Nothing consumed and nothing produced: more input is needed (or
            // the data is stuck); never spin.
            if (produced == 0 && z.avail_in == before)
                break;
        }
    }
    if (inflateEnd(&z) < 0)
        qztrace::Output("ZLibDecompress Error");
    return ok;
}

void THTTPClient::Progress()
{
    if (OnProgress && ContentLength > 0 && Received <= ContentLength)
        OnProgress(this, Received, ContentLength);
}

bool THTTPClient::ReadPlainBody(TStream& raw, int64_t& read)
{
    bool announced = HasContentLength();
    if (announced && ContentLength == 0)
        return true; // an announced empty body: nothing to wait for
    if (ContentLength > MaxBodySize)
        return false;
    std::vector<char> buffer(size_t(BufferSize > 0 ? BufferSize : 8192));
    while (!(ContentLength > 0 && read >= ContentLength)) {
        if (!tcp_->WaitForData(TimeOut)) {
            if (tcp_->WaitTimedOut() && !Aborted)
                State = hsNetworkFailure;
            break;
        }
        int64_t want = int64_t(buffer.size());
        if (ContentLength > 0)
            want = std::min(want, ContentLength - read);
        int n = tcp_->Read(buffer.data(), int(want));
        if (n <= 0)
            break;
        if (read + n > MaxBodySize || !WriteAll(raw, buffer.data(), n))
            return false;
        read += n;
        Received = read;
        Progress();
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
        if (!tcp_->WaitForData(TimeOut)) {
            if (tcp_->WaitTimedOut() && !Aborted)
                State = hsNetworkFailure;
            return false;
        }
        int n = tcp_->Peek(peeked, sizeof peeked);
        if (n <= 0)
            return false;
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
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool THTTPClient::ReadChunkedBody(TStream& raw, int64_t& read)
{
    std::vector<char> buffer(size_t(BufferSize > 0 ? BufferSize : 8192));
    std::string line;
    for (;;) {
        int64_t size = 0;
        if (!ReadChunkSize(size))
            return false;
        if (size == 0)
            break;
        if (read + size > MaxBodySize)
            return false;
        ContentLength += size;
        for (int64_t left = size; left > 0;) {
            if (!tcp_->WaitForData(TimeOut)) {
                if (tcp_->WaitTimedOut() && !Aborted)
                    State = hsNetworkFailure;
                return false;
            }
            int n = tcp_->Read(buffer.data(), int(std::min<int64_t>(left, int64_t(buffer.size()))));
            if (n <= 0)
                return false;
            if (!WriteAll(raw, buffer.data(), n))
                return false;
            left -= n;
            read += n;
            Received = read;
            Progress();
        }
        tcp_->ReadLine(0, "\r\n", line, 16);
    }
    // The trailer section up to its empty line, so that a kept connection
    // starts clean for the next response.
    for (int i = 0; i < MaxHeaderLines && tcp_->ReadLine(200, "\r\n", line, MaxHeaderLineLength); ++i)
        if (line.empty())
            break;
    return true;
}

int64_t THTTPClient::ReadBody(TStream& target)
{
    Received = 0;
    bodyFailed_ = false;
    if (StatusCode == 304) {
        if (OnProgress)
            OnProgress(this, 100, 100);
        return 0;
    }
    std::string coding = HeaderValue(hkContentEncoding);
    int encoding = strcasecmp(coding.c_str(), "deflate") == 0 ? 1 : strcasecmp(coding.c_str(), "gzip") == 0 ? 2 : 0;
    TMemoryStream encoded;
    TStream& raw = encoding ? static_cast<TStream&>(encoded) : target;
    int64_t read = 0;
    bool chunked = strcasecmp(HeaderValue(hkTransferEncoding).c_str(), "chunked") == 0;
    bool ok = chunked ? ReadChunkedBody(raw, read) : ReadPlainBody(raw, read);
    if (ok && encoding != 0 && encoded.Size() > 0) {
        encoded.SetPosition(0);
        int windowBits = 31; // gzip, its header and check value read by zlib
        if (encoding == 1) {
            unsigned char head[2] = {};
            encoded.Read(head, 2);
            encoded.SetPosition(0);
            windowBits = (head[0] * 256 + head[1]) % 31 == 0 && (head[0] & 0x0F) == 8 ? 15 : -15;
        }
        ok = InflateStream(encoded, target, windowBits, MaxInflatedSize);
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
