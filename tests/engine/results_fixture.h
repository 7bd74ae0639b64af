// Small hand-made race results files for the results tests: venue blocks, race sections and
// payout lines with every field at its exact column, encoded as code page 932 with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"
#include "test_support.h"

namespace aptest {

// `text` written into `line` from 1-based column `column`, blanks filling any gap.
inline void Put(std::u16string& line, int column, std::u16string_view text) {
    size_t at = static_cast<size_t>(column - 1);
    if (line.size() < at + text.size()) line.resize(at + text.size(), u' ');
    line.replace(at, text.size(), text);
}

// `text` right-aligned in `width` characters.
inline std::u16string RightAligned(std::u16string_view text, size_t width) {
    return text.size() >= width ? std::u16string(text) : std::u16string(width - text.size(), u' ') + std::u16string(text);
}

// One finishing line. `shift` puts a blank at 39 and every later column one to the right.
inline std::u16string FinishText(std::u16string_view finish, char16_t boat, char16_t course = u'1',
                                 std::u16string_view timing = u" 0.15", std::u16string_view raceTime = u"1.50.0",
                                 bool shift = false) {
    std::u16string l;
    Put(l, 3, finish);
    Put(l, 7, std::u16string(1, boat));
    Put(l, 9, u"4346");
    Put(l, 14, u"前　田　　健太郎");
    Put(l, 23, u"69   21  6.93");
    int s = shift ? 1 : 0;
    Put(l, 39 + s, std::u16string(1, course));
    Put(l, 43 + s, timing);
    Put(l, 53 + s, raceTime);
    return l;
}

inline std::u16string WinText(char16_t boat, int payout) {
    std::u16string l;
    Put(l, 9, u"単勝");
    Put(l, 14, std::u16string(1, boat));
    Put(l, 23, RightAligned(ap::IntegerText(payout), 5));
    return l;
}

inline std::u16string PlaceText(char16_t boat1, int payout1, char16_t boat2, int payout2) {
    std::u16string l;
    Put(l, 9, u"複勝");
    Put(l, 14, std::u16string(1, boat1));
    Put(l, 23, RightAligned(ap::IntegerText(payout1), 5));
    Put(l, 30, std::u16string(1, boat2));
    Put(l, 39, RightAligned(ap::IntegerText(payout2), 5));
    return l;
}

// A pair line; an empty `betType` gives a dead-heat continuation line.
inline std::u16string PairText(std::u16string_view betType, std::u16string_view combination, int payout,
                               int popularity) {
    std::u16string l;
    Put(l, 9, betType.empty() ? u"  " : betType);
    Put(l, 14, combination);
    Put(l, 23, RightAligned(ap::IntegerText(payout), 7));
    Put(l, 32, u"人気");
    Put(l, 36, RightAligned(ap::IntegerText(popularity), 4));
    return l;
}

// Six finishing lines in order with boats 1..6 on courses 1..6.
inline std::vector<std::u16string> PlainFinish() {
    std::vector<std::u16string> f;
    for (int i = 1; i <= 6; ++i) {
        char16_t d = static_cast<char16_t>(u'0' + i);
        f.push_back(FinishText(u"0" + std::u16string(1, d), d, d));
    }
    return f;
}

struct RaceFixture {
    int race = 1;
    std::vector<std::u16string> finish = PlainFinish();
    // Lines from H+10 on, up to (not including) the two empty lines that end the section.
    std::vector<std::u16string> payouts = {WinText(u'1', 150), PlaceText(u'1', 130, u'2', 300),
                                           PairText(u"連単", u"1-2", 260, 1), PairText(u"連複", u"1-2", 360, 1)};
    std::u16string firstLine = u"  着 艇 登番 　選　手　名　　ﾓｰﾀｰ ﾎﾞｰﾄ 展示 進入 ｽﾀｰﾄﾀｲﾐﾝｸ ﾚｰｽﾀｲﾑ 逃げ";
};

class ResultsFixture {
public:
    ResultsFixture() { lines_.push_back(u"STARTK"); }

    // Begin line and the 26 header lines; line 1 is empty for an unfinished venue.
    ResultsFixture& Venue(int venue, bool finished = true) {
        lines_.push_back(ap::TwoDigits(venue) + u"KBGN");
        lines_.push_back(finished ? u"大　村［成績］      4/ 1      おおむら桜祭り競走　  第 7日" : u"");
        for (int i = 2; i <= 26; ++i) lines_.push_back(i % 3 ? u"" : u"   [払戻金]       ３連単");
        return *this;
    }
    // A whole cancelled meeting: line 27 is the end line.
    ResultsFixture& CancelledVenue(int venue) {
        Venue(venue);
        return End(venue);
    }
    ResultsFixture& Race(const RaceFixture& r) {
        std::u16string header;
        Put(header, 3, RightAligned(ap::IntegerText(r.race) + u"R", 3));
        Put(header, 12, u"一般　　　　                 H1800m");
        lines_.push_back(header);
        lines_.push_back(r.firstLine);
        lines_.push_back(u"-------------------------------------------------------------------------------");
        for (const auto& f : r.finish) lines_.push_back(f);
        lines_.push_back(u"");
        for (const auto& p : r.payouts) lines_.push_back(p);
        lines_.push_back(u"");
        lines_.push_back(u"");
        return *this;
    }
    ResultsFixture& End(int venue) {
        lines_.push_back(ap::TwoDigits(venue) + u"KEND");
        return *this;
    }
    ResultsFixture& Line(std::u16string_view text) {
        lines_.emplace_back(text);
        return *this;
    }

    std::vector<std::u16string>& lines() { return lines_; }

    std::string Bytes() const {
        std::string out;
        for (const auto& l : lines_) out += Sjis(ap::ToUtf8(l)) + "\r\n";
        return out;
    }

private:
    std::vector<std::u16string> lines_;
};

// One stored (-lh0-) member with a level-0 header, the way an LZH packer writes it.
inline std::string StoredLzh(const std::string& memberName, const std::string& data) {
    auto crc16 = [](const std::string& bytes) {
        uint16_t crc = 0;
        for (unsigned char b : bytes) {
            crc ^= b;
            for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        return crc;
    };
    auto le32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string body = "-lh0-" + le32(static_cast<uint32_t>(data.size())) + le32(static_cast<uint32_t>(data.size())) +
                       le32(0x58210000u) + std::string(1, '\x20') + std::string(1, '\0');
    body += static_cast<char>(memberName.size());
    body += memberName;
    uint16_t crc = crc16(data);
    body += static_cast<char>(crc & 0xFF);
    body += static_cast<char>(crc >> 8);
    unsigned sum = 0;
    for (unsigned char b : body) sum += b;
    std::string out;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    return out + body + data + std::string(1, '\0');
}

}  // namespace aptest
