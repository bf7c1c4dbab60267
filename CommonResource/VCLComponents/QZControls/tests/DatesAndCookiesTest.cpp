// HTTP dates and the cookie store.
#include "CookieMgr.h"
#include "HttpDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Runs a test body in a fixed time zone.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // had_ tells an unset TZ from an empty one, so the destructor can restore either.
        if (const char* old = getenv("TZ"))
            old_ = old, had_ = true;
        setenv("TZ", zone, 1);
        // The C library takes over a changed TZ for certain only after tzset.
        tzset();
    }
    ~ZoneScope()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

TEST(HttpDate, ThreeFormsReadAsTheSameInstant)
{
    ZoneScope zone("UTC0");
    TDateTime expected = EncodeDateTime(1994, 11, 6, 8, 49, 37, 0);
    // The same instant in the three HTTP date forms, with a two-digit year, a missing space after
    // the comma, and other letter case with blanks around it.
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", "Sun,06 Nov 1994 08:49:37 GMT",
                             "  sun, 06 nov 1994 08:49:37 GMT  "})
        EXPECT_DOUBLE_EQ(ParseHttpDate(text), expected) << text;
}

TEST(HttpDate, ZoneOffsetsAndLocalTime)
{
    // POSIX zone strings count hours west of UTC as positive, so -2 lies east.
    ZoneScope zone("EET-2"); // two hours east of UTC, no summer time
    TDateTime gmt = ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT");
    TDateTime plusOne = ParseHttpDate("Sun, 06 Nov 1994 08:49:37 +0100");
    // 08:49:37 +0100 is 07:49:37 UTC, one hour before the GMT text. A TDateTime counts days, so
    // the difference times 24 gives hours.
    EXPECT_NEAR((gmt - plusOne) * 24, 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(gmt, EncodeDateTime(1994, 11, 6, 10, 49, 37, 0)); // read as local time
    EXPECT_NEAR(LocalZoneOffset() * 24, 2.0, 1e-9);
    EXPECT_EQ(FormatHttpDateFromLocal(EncodeDateTime(2024, 11, 8, 14, 0, 0, 0)), "Fri, 08 Nov 2024 12:00:00 GMT");
}

TEST(HttpDate, SummerDatesConvertWithTheirOwnOffset)
{
    // Summer time runs from the last Sunday of March to the last Sunday of October: 10:00 GMT in
    // July is 12:00 local, while 12:00 local in January is 11:00 GMT.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Read in any season, a July date is two hours ahead of UTC locally.
    EXPECT_DOUBLE_EQ(ParseHttpDate("Mon, 01 Jul 2024 10:00:00 GMT"), EncodeDateTime(2024, 7, 1, 12, 0, 0, 0));
    EXPECT_EQ(FormatHttpDateFromLocal(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0)), "Mon, 15 Jan 2024 11:00:00 GMT");
}

TEST(HttpDate, UnreadableTextsGiveZero)
{
    // Besides empty and cut-off texts, these have an unknown month, a day February does not have,
    // and an hour of 25; each must give 0 rather than a nearby date.
    for (const char* text : {"", "   ", "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 31 Feb 1994 08:49:37 GMT",
                             "Sun, 06 Nov 1994 25:61:00 GMT", "garbage", "Sun"})
        EXPECT_EQ(ParseHttpDate(text), 0) << text;
    ZoneScope zone("UTC0");
    // A 12-hour clock is read too: 08 PM becomes 20, and 12 AM becomes hour 0.
    EXPECT_DOUBLE_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 PM GMT"), EncodeDateTime(1994, 11, 6, 20, 49, 37, 0));
    EXPECT_DOUBLE_EQ(ParseHttpDate("Sun, 06 Nov 1994 12:00:00 AM"), EncodeDateTime(1994, 11, 6, 0, 0, 0, 0));
}

class CookieStore : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each one starts with an empty store.
    TCookieManager store;
};

TEST_F(CookieStore, StoresAttributesAndDropsOversizedValues)
{
    EXPECT_TRUE(store.SetCookie("example.com", "a=1; path=/; secure"));
    TCookie* a = store.FindOrAdd("example.com", "A"); // names compare without case
    EXPECT_EQ(a->Value, "1");
    EXPECT_EQ(a->Path, "/");
    EXPECT_TRUE(a->Secure);
    EXPECT_EQ(a->Expires, -1);

    // The limit is 4096 characters of value: one more is refused and leaves nothing behind, so the
    // count below is "a" and "fits".
    EXPECT_FALSE(store.SetCookie("example.com", "big=" + std::string(4097, 'x')));
    EXPECT_TRUE(store.SetCookie("example.com", "fits=" + std::string(4096, 'x')));
    EXPECT_EQ(store.Count(), 2u);
}

TEST_F(CookieStore, DomainsMatchWholeLabelsOnly)
{
    store.SetCookie("example.com", "a=1; path=/");
    EXPECT_EQ(store.GetCookieHeader("example.com", "/"), "a=1");
    EXPECT_EQ(store.GetCookieHeader("www.example.com:8080", "/x"), "a=1");
    // The host ends in "example.com" but not at a dot, so a plain suffix comparison would wrongly
    // send the cookie.
    EXPECT_EQ(store.GetCookieHeader("badexample.com", "/"), "");
    EXPECT_EQ(store.GetCookieHeader("example.com.evil.net", "/"), "");
}

TEST_F(CookieStore, DomainAttributeMustMatchTheRequestHost)
{
    struct Case {
        const char* host;
        const char* value;
        bool stored;
    } cases[] = {
        {"www.example.com", "a=1; domain=example.com", true},
        {"www.example.com", "a=1; domain=.example.com", true},
        {"www.example.com", "a=1; domain=www.example.com", true},
        {"www.example.com", "a=1; domain=other.com", false},
        {"www.example.com", "a=1; domain=ample.com", false},
        {"www.example.com", "a=1; domain=com", false},
        {"127.0.0.1:8080", "a=1; domain=0.0.1", false},
        {"127.0.0.1:8080", "a=1; domain=127.0.0.1", true},
    };
    for (const Case& c : cases) {
        TCookieManager fresh;
        EXPECT_EQ(fresh.SetCookie(c.host, c.value), c.stored) << c.host << " / " << c.value;
        EXPECT_EQ(fresh.Count(), c.stored ? 1u : 0u);
    }
}

TEST_F(CookieStore, PathsDefaultToTheRequestFolderAndMatchBySegment)
{
    // With no path attribute the folder of the request applies. The query is cut off first, so the
    // slash in "x=/y" does not count and the path is "/app".
    store.SetCookie("h.test", "dir=1", "/app/page.html?x=/y");
    store.SetCookie("h.test", "seg=2; path=/foo");
    EXPECT_EQ(store.FindOrAdd("h.test", "dir")->Path, "/app");
    struct Case {
        const char* path;
        const char* header;
    } cases[] = {
        {"/app", "dir=1"},          {"/app/other", "dir=1"},  {"/application", ""},
        {"/foo", "seg=2"},          {"/foo/bar?q=1", "seg=2"}, {"/foobar", ""},
        {"/", ""},
    };
    // A path matches itself and what lies below it, so "/app" covers "/app/other" but not
    // "/application".
    for (const Case& c : cases)
        EXPECT_EQ(store.GetCookieHeader("h.test", c.path), c.header) << c.path;
}

TEST_F(CookieStore, SecureExpiredAndEncoded)
{
    store.SetCookie("h.test", "s=1; path=/; secure");
    store.SetCookie("h.test", "old=1; path=/; expires=Sun, 06 Nov 1994 08:49:37 GMT");
    store.SetCookie("h.test", "b=x y&z; path=/");
    // The third argument says whether the request is secure; without it the "s" cookie is held
    // back. The space is sent as "+" and "&" as "%26".
    EXPECT_EQ(store.GetCookieHeader("h.test", "/", false), "b=x+y%26z");
    EXPECT_EQ(store.GetCookieHeader("h.test", "/", true), "s=1; b=x+y%26z");
    EXPECT_EQ(store.Count(), 2u); // the expired one was removed

    // An update without expires keeps the earlier expiry.
    store.SetCookie("h.test", "keep=1; path=/; expires=Fri, 01 Jan 2100 00:00:00 GMT");
    TDateTime expiry = store.FindOrAdd("h.test", "keep")->Expires;
    store.SetCookie("h.test", "keep=2; path=/");
    EXPECT_EQ(store.FindOrAdd("h.test", "keep")->Expires, expiry);
    EXPECT_EQ(EncodeCookieText("a!$'()*-.@_~ /"), "a!$'()*-.@_%7e+%2f");
}

TEST_F(CookieStore, BoundedPerDomain)
{
    // Each name is new, so ten cookies go past the limit. The test fixes only how many remain, not
    // which.
    for (size_t i = 0; i < TCookieManager::MaxCookiesPerDomain + 10; ++i)
        store.SetCookie("h.test", "c" + std::to_string(i) + "=1");
    EXPECT_EQ(store.Count(), TCookieManager::MaxCookiesPerDomain);
}

} // namespace
