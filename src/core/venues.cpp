/*
 * Maps a venue number to its name through a fixed table of 24 names in number order; any other
 * number gives an empty string.
 */
#include "core/venues.h"

namespace ap {

std::u16string VenueName(int n) {
    static const char16_t* const kNames[kVenueNumbers] = {
        u"桐生", u"戸田", u"江戸川", u"平和島", u"多摩川", u"浜名湖", u"蒲郡", u"常滑",
        u"津",   u"三国", u"琵琶湖", u"住之江", u"尼崎",   u"鳴門",   u"丸亀", u"児島",
        u"宮島", u"徳山", u"下関",   u"若松",   u"芦屋",   u"福岡",   u"唐津", u"大村"};
    if (n < 1 || n > kVenueNumbers) return {};
    return kNames[n - 1];
}

}  // namespace ap
