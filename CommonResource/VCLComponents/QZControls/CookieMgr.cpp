/*
 * Stores cookies in a map from domain text to a list of cookies and builds request headers from
 * them. SetCookie parses and checks a value first, then takes the exclusive lock, has
 * FindOrAddLocked find or create the entry and fills it in. GetCookieHeader sweeps out expired
 * cookies, then under the shared lock joins those that pass the domain, path and secure tests.
 * Methods ending in Locked take no lock themselves and leave that to their caller.
 */
#include "CookieMgr.h"

#include "HttpText.h"
#include "QZTrace.h"

#include "HttpDate.h"

#include <arpa/inet.h>
#include <cctype>
#include <mutex>
#include <strings.h>

namespace {

bool IsAddress(const std::string& host)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

// Orders the domain map: two spellings that differ only in case are the same key, and the first
// one stored stays as the key.
bool TCaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

TCookie* TCookieCollection::Find(std::string_view name)
{
    // The sizes are compared first because a string_view need not end in a null; strncasecmp then
    // stays within both texts.
    for (TCookie& c : items_)
        if (c.Name.size() == name.size() && strncasecmp(c.Name.data(), name.data(), name.size()) == 0)
            return &c;
    return nullptr;
}

// The reference points into a vector, so a later Add or an erase in the same collection can
// invalidate it.
TCookie& TCookieCollection::Add(const TCookie& cookie)
{
    items_.push_back(cookie);
    return items_.back();
}

std::string HostNameOf(std::string_view hostText)
{
    // "[::1]:8080" gives "::1": the colons inside the brackets must not be taken for the start of
    // a port.
    if (!hostText.empty() && hostText.front() == '[') {
        size_t close = hostText.find(']');
        return std::string(hostText.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(hostText.substr(0, hostText.find(':')));
}

bool DomainMatches(std::string_view host, std::string_view domain)
{
    std::string h = httptext::Lower(host), d = httptext::Lower(domain);
    if (!d.empty() && d.front() == '.')
        d.erase(0, 1);
    if (d.empty())
        return false;
    if (h == d)
        return true;
    if (IsAddress(h))
        return false;
    return h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0
        && h[h.size() - d.size() - 1] == '.';
}

bool PathMatches(std::string_view cookiePath, std::string_view requestPath)
{
    std::string path = qztrace::WithoutQuery(requestPath);
    if (path.empty())
        path = "/";
    if (cookiePath.empty() || path.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    // The prefix must end at a path segment: "/docs" covers "/docs" and "/docs/a" but not
    // "/docsets".
    return path.size() == cookiePath.size() || cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

std::string DefaultCookiePath(std::string_view requestPath)
{
    std::string path = qztrace::WithoutQuery(requestPath);
    if (path.empty() || path.front() != '/')
        return "/";
    // Cuts the last segment off: "/a/b" gives "/a", while "/a" gives "/" rather than an empty
    // path.
    size_t last = path.rfind('/');
    return last == 0 ? "/" : path.substr(0, last);
}

std::string EncodeCookieText(std::string_view text)
{
    static const std::string_view kKept = "!$'()*-.@_";
    std::string out;
    for (char c : text) {
        unsigned char u = (unsigned char)c;
        if (isalnum(u) || kKept.find(c) != std::string_view::npos) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // Room for "%", two digits and the terminating null; ";" becomes "%3b", so a stored
            // value cannot end its own pair in the header.
            char hex[4];
            snprintf(hex, sizeof hex, "%%%.2x", u);
            out += hex;
        }
    }
    return out;
}

bool TCookieManager::SetCookie(const std::string& defaultDomain, const std::string& value,
                               const std::string& requestPath)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t at = value.find(';', start);
        items.push_back(value.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    // The loop above yields at least one item even for an empty value, so items[0] exists. Only
    // the first "=" splits: "a=b=c" is name "a" and value "b=c"; without "=" the whole item is the
    // name.
    size_t eq = items[0].find('=');
    std::string name = httptext::Trim(items[0].substr(0, eq));
    std::string cookieValue = eq == std::string::npos ? std::string() : httptext::Trim(items[0].substr(eq + 1));
    if (name.empty() || cookieValue.size() > MaxValueLength)
        return false;

    std::string domain = defaultDomain, path, expires;
    bool secure = false, hasPath = false, hasExpires = false;
    std::string requestHost = HostNameOf(defaultDomain);
    for (size_t i = 1; i < items.size(); ++i) {
        size_t e = items[i].find('=');
        std::string key = httptext::Lower(httptext::Trim(items[i].substr(0, e)));
        std::string val = e == std::string::npos ? std::string() : httptext::Trim(items[i].substr(e + 1));
        if (key == "domain" && e != std::string::npos) {
            // A refused domain drops the whole cookie instead of falling back to the request's
            // host. For host "example.com", "com" matches as a parent but has no dot and is
            // refused; "localhost" passes when it is the host itself.
            std::string bare = val.size() > 0 && val.front() == '.' ? val.substr(1) : val;
            // Only the request's own host or a parent domain of it (never a
            // bare top-level name).
            if (!DomainMatches(requestHost, bare)
                || (httptext::Lower(bare) != httptext::Lower(requestHost) && bare.find('.') == std::string::npos))
                return false;
            domain = val;
        } else if (key == "path" && e != std::string::npos) {
            path = val;
            // A path that does not start with "/" is treated as if it were not given.
            hasPath = !val.empty() && val.front() == '/';
        } else if (key == "expires" && e != std::string::npos) {
            expires = val;
            hasExpires = true;
        } else if (key == "secure") {
            secure = true;
        }
    }
    if (!hasPath)
        path = DefaultCookiePath(requestPath);

    // Parsing above uses only local data, so the lock covers just the store. It must last until
    // the fields are set, because the pointer leads into shared data.
    std::unique_lock lock(lock_);
    TCookie* cookie = FindOrAddLocked(domain, name);
    if (!cookie)
        return false;
    cookie->Value = cookieValue;
    cookie->Path = path;
    cookie->Secure = secure;
    if (hasExpires)
        cookie->Expires = ParseHttpDate(expires);
    return true;
}

TCookie* TCookieManager::FindOrAdd(const std::string& domain, const std::string& name)
{
    return FindOrAddLocked(domain, name);
}

TCookie* TCookieManager::FindOrAddLocked(const std::string& domain, const std::string& name)
{
    auto it = domains_.find(domain);
    if (it == domains_.end()) {
        if (domains_.size() >= MaxDomains)
            return nullptr;
        it = domains_.emplace(domain, TCookieCollection()).first;
    }
    // Looked up before the limit is tested, so a domain that already holds 50 cookies can still
    // update them; only new names are turned away.
    if (TCookie* found = it->second.Find(name))
        return found;
    if (it->second.Items().size() >= MaxCookiesPerDomain)
        return nullptr;
    TCookie cookie;
    cookie.Domain = domain;
    cookie.Name = name;
    return &it->second.Add(cookie);
}

void TCookieManager::RemoveExpiredLocked()
{
    TDateTime now = Now();
    for (auto it = domains_.begin(); it != domains_.end();) {
        std::erase_if(it->second.Items(), [now](const TCookie& c) { return c.Expires != -1 && c.Expires < now; });
        // Dropping emptied domains frees their places under MaxDomains; erase returns the next
        // iterator, so the loop goes on safely past the removed entry.
        it = it->second.Items().empty() ? domains_.erase(it) : std::next(it);
    }
}

void TCookieManager::RemoveExpired()
{
    std::unique_lock lock(lock_);
    RemoveExpiredLocked();
}

std::string TCookieManager::GetCookieHeader(const std::string& hostText, const std::string& requestPath, bool secure)
{
    // Takes and releases the exclusive lock by itself. It has to finish before the shared lock is
    // taken, since a shared_mutex must not be locked again by a thread that already holds it.
    RemoveExpired();
    std::shared_lock lock(lock_);
    std::string host = HostNameOf(hostText);
    std::string header;
    for (const auto& [domain, collection] : domains_) {
        // Keys may carry a leading dot or a port; both are removed before matching, so cookies are
        // shared between the ports of a host.
        if (domain.empty() || !DomainMatches(host, HostNameOf(domain.front() == '.' ? domain.substr(1) : domain)))
            continue;
        for (const TCookie& c : collection.Items()) {
            if (!PathMatches(c.Path, requestPath) || (c.Secure && !secure))
                continue;
            header += EncodeCookieText(c.Name) + "=" + EncodeCookieText(c.Value) + "; ";
        }
    }
    // Each pair ends in "; ", so the last space and then the last ";" come off: "a=1; b=2; "
    // becomes "a=1; b=2".
    while (!header.empty() && (unsigned char)header.back() < 33)
        header.pop_back();
    if (!header.empty() && header.back() == ';')
        header.pop_back();
    return header;
}

void TCookieManager::Clear()
{
    std::unique_lock lock(lock_);
    domains_.clear();
}

size_t TCookieManager::Count()
{
    std::shared_lock lock(lock_);
    size_t n = 0;
    for (const auto& [d, c] : domains_)
        n += c.Items().size();
    return n;
}

TCookieManager& GetCookieManager()
{
    // Created on the first call; the language guarantees a single construction even when threads
    // arrive together.
    static TCookieManager manager;
    return manager;
}
