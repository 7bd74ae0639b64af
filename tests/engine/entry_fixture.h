// Small hand-made entry files for the engine tests: each helper gives the lines of one part of the
// file as engine text, and `EntryBytes` joins them with CR LF in code page 932.
#pragma once

#include <string>
#include <vector>

#include "core/text.h"

namespace aptest {

using Lines = std::vector<std::u16string>;

// `text` cut or padded with blanks to `width` characters.
inline std::u16string Pad(std::u16string text, size_t width) {
    text.resize(width, u' ');
    return text;
}

// Columns: 1-2 race number, 3 "Ｒ", 4-12 name, 13-16 fixed-entry marker, then the closing time
// after "電話投票締切予定" and the bet types.
inline std::u16string HeaderLine(int race, const std::u16string& bets = u"連単連複",
                                 const std::u16string& name = u"一般", const std::u16string& fixed = u"") {
    std::u16string number = race < 10 ? u"　" + std::u16string(1, char16_t(u'０' + race))
                                      : std::u16string(1, char16_t(u'０' + race / 10)) +
                                            std::u16string(1, char16_t(u'０' + race % 10));
    return number + u"Ｒ" + Pad(name, 9) + Pad(fixed, 4) + u"  Ｈ１８００ｍ  電話投票締切予定１５：２０ " + bets;
}

// One boat line with every column filled; `registration` and `name` are 4 characters each.
inline std::u16string BoatText(int boat, const std::u16string& registration, const std::u16string& name = u"前田健太",
                               const std::u16string& hayami = u"  ") {
    return ap::IntegerText(boat) + u" " + registration + name + u"38福岡57B1 4.23 24.14 4.55 23.08 69 33.33 21 41.36 " +
           u" 1 2 3 4 5 6" + hayami;
}

// A venue block with data: `races` races whose boats are registered 4001..4006 (race r adds
// 100 (r - 1)); the last race closes with "<nn>BEND".
inline Lines VenueBlock(const std::u16string& number, int races, const std::u16string& title = u"桜祭り競走") {
    Lines l = {number + u"BBGN", u"ボートレース　４月　１日", u"", u"  ＊＊＊　番組表　＊＊＊", u"",
               u"          " + title + u"　　", u"", u"   第　７日          ２０２４年　４月　１日       ボートレース",
               u"", u"  －内容については－", u"", u""};
    for (int r = 1; r <= races; ++r) {
        l.push_back(HeaderLine(r));
        l.insert(l.end(), {u"-----", u"艇 選手", u"番 登番", u"-----"});
        for (int b = 1; b <= 6; ++b) l.push_back(BoatText(b, ap::IntegerText(4000 + 100 * (r - 1) + b)));
        l.push_back(r == races ? number + u"BEND" : u"");
    }
    return l;
}

// A venue whose data is not published yet: head line, empty line, five more lines.
inline Lines EmptyVenueBlock(const std::u16string& number) {
    return {number + u"BBGN", u"", u"x", u"", u"x", u"", u"x"};
}

inline Lines EntryLines(const std::vector<Lines>& blocks, bool closed = true) {
    Lines all = {u"STARTB"};
    for (const Lines& b : blocks) all.insert(all.end(), b.begin(), b.end());
    if (closed) all.push_back(u"FINALB");
    return all;
}

inline std::string EntryBytes(const Lines& lines) {
    std::string bytes;
    for (const std::u16string& line : lines) bytes += ap::EncodeCp932Lenient(line) + "\r\n";
    return bytes;
}

}  // namespace aptest
