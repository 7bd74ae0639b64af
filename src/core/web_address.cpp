#include "core/web_address.h"

#include <string>

#include "core/text.h"

namespace ap {
namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }

// "http://" or "https://" at the start, in any letter case; the length of it, or 0.
size_t SchemeLength(std::u16string_view a) {
    for (std::u16string_view scheme : {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
        if (a.size() < scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i) same = LowerAscii(a[i]) == scheme[i];
        if (same) return scheme.size();
    }
    return 0;
}

bool IsBlankOrControl(char16_t c) { return c <= u' ' || c == 0x7F || c == u'\u3000'; }

}  // namespace

bool IsWebAddress(std::u16string_view address) {
    const std::u16string a = Trim(address);
    const size_t scheme = SchemeLength(a);
    if (scheme == 0) return false;
    for (char16_t c : a)
        if (IsBlankOrControl(c)) return false;
    const std::u16string_view rest = std::u16string_view(a).substr(scheme);
    std::u16string_view authority = rest.substr(0, std::min(rest.find_first_of(u"/?#"), rest.size()));
    if (const size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) authority.remove_prefix(at + 1);
    // A port follows the last ":" unless that ":" is inside the brackets of an IPv6 host.
    if (const size_t colon = authority.rfind(u':');
        colon != std::u16string_view::npos && authority.find(u']', colon) == std::u16string_view::npos)
        authority = authority.substr(0, colon);
    return !authority.empty();
}

}  // namespace ap
