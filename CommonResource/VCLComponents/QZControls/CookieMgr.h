// The process-wide cookie store: Set-Cookie values of successful responses go
// in, and every request asks it for its Cookie header. Cookies live in memory
// only, grouped by domain. Worker threads use it concurrently; a
// reader/writer lock serialises them.
#pragma once
#include "RKSysUtils.h"

#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

struct TCookie {
    std::string Name;
    std::string Value;
    std::string Path;
    std::string Domain;
    TDateTime Expires = -1; // local; -1: no expiry
    bool Secure = false;
};

// The cookies of one domain; names are unique within it, compared without
// regard to case.
class TCookieCollection {
public:
    TCookie* Find(std::string_view name);
    TCookie& Add(const TCookie& cookie);
    std::vector<TCookie>& Items() { return items_; }
    const std::vector<TCookie>& Items() const { return items_; }

private:
    std::vector<TCookie> items_;
};

struct TCaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class TCookieManager {
public:
    // Bounds on what servers can make the store hold.
    static constexpr size_t MaxValueLength = 4096;
    static constexpr size_t MaxCookiesPerDomain = 50;
    static constexpr size_t MaxDomains = 200;

    // Parses and stores one Set-Cookie value. defaultDomain is the request's
    // host text (host, with ":" and port when the URL had one); requestPath
    // gives the default path of a cookie without one. A domain attribute that
    // the request's host does not domain-match, a value beyond MaxValueLength
    // or a full store drops the cookie (false).
    bool SetCookie(const std::string& defaultDomain, const std::string& value,
                   const std::string& requestPath = "/");
    // The Cookie header value for a request; empty when no cookie applies.
    // Secure cookies only go over https.
    std::string GetCookieHeader(const std::string& hostText, const std::string& requestPath, bool secure = false);
    // The cookie of that name in that domain, created when missing (with a
    // null result when the store is full). Call with the write lock held or
    // from one thread.
    TCookie* FindOrAdd(const std::string& domain, const std::string& name);
    void RemoveExpired();
    void Clear();
    size_t Count();

private:
    TCookie* FindOrAddLocked(const std::string& domain, const std::string& name);
    void RemoveExpiredLocked();
    std::map<std::string, TCookieCollection, TCaseInsensitiveLess> domains_;
    std::shared_mutex lock_;
};

TCookieManager& GetCookieManager();

// URL encoding of cookie names and values: letters, digits and ! $ ' ( ) * - .
// @ _ stay, a space becomes "+", any other byte "%" and two lower-case hex
// digits.
std::string EncodeCookieText(std::string_view text);

// Host name of a host text: without ":" and port (IPv6 literals keep their
// brackets off).
std::string HostNameOf(std::string_view hostText);
// RFC 6265 domain and path matching, as the store applies them.
bool DomainMatches(std::string_view host, std::string_view domain);
bool PathMatches(std::string_view cookiePath, std::string_view requestPath);
std::string DefaultCookiePath(std::string_view requestPath);
