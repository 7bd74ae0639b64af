// The one rule for the addresses the program opens or fetches from: the home page and the download
// bases share it, so an address is accepted or refused alike in both fields of the settings window.
#include "core/web_address.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace {

TEST(WebAddress, HttpAndHttpsWithAHostInAnyLetterCase) {
    struct Case {
        const char16_t* address;
        bool accepted;
    } cases[] = {
        {u"http://example.com/", true},
        {u"https://www1.mbrace.or.jp/od2/B/", true},
        {u"HTTPS://x/", true},  // schemes compare without letter case
        {u"Http://Example.COM", true},
        {u"http://127.0.0.1:8080/od2/B/", true},
        {u"http://user@example.com/", true},
        {u"http://[::1]:8080/", true},
        {u"http://example.com?q=1", true},
        {u"  https://example.com/ap/  ", true},  // blanks at the ends are cut
        {u"\u3000https://example.com/\u3000", true},
        {u"https://", false},
        {u"http:///x", false},  // no host
        {u"http://:8080/", false},
        {u"http://user@/x", false},
        {u"http://?q", false},
        {u"https://exa mple.com/", false},  // a blank inside
        {u"https://example.com/\tx", false},
        {u"https://example.com/\nx", false},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"ftp://example.com/", false},
        {u"httpx://example.com/", false},
        {u"http:/example.com/", false},
        {u"www.example.jp", false},
        {u"/usr/bin/xterm", false},
        {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ap::IsWebAddress(c.address), c.accepted) << ap::ToUtf8(c.address);
}

}  // namespace
