/*
 * Collects one row per registration number from the boat lines of a venue slot. Each row's texts
 * come straight from the line, plus the kanji name found in the racer table, and each row is
 * scored from its meeting results. SortMemberRows reorders built rows in place by the text of one
 * column, while LayOutMemberList only sizes the window's parts.
 */
#include "forecast/member_list.h"

#include <algorithm>

#include "core/text.h"
#include "input/boat_line.h"
#include "input/racer_file.h"

namespace ap {

namespace {

constexpr int kListedRaces = 12;
constexpr int kBoats = 6;

int PointsOf(char16_t c) {
    switch (c) {
        case u'1': return 10;
        case u'2': return 8;
        case u'3': return 6;
        case u'4': return 4;
        case u'5': return 2;
        case u'6': return 1;
        case u'F':
        case u'L': return -10;
        default: return 0;  // any other mark is a race run without points (a missed start, a void)
    }
}

}  // namespace

std::u16string MeetingScore(std::u16string_view results) {
    int count = 0;
    int points = 0;
    for (char16_t c : results.substr(0, std::min<size_t>(results.size(), 12))) {
        // Blank characters are not races: they neither count nor score.
        if (IsBlank(c)) continue;
        ++count;
        points += PointsOf(c);
    }
    if (count == 0) return u"0";
    // For example, "1234" gives 28 points over 4 races, a score of 7 shown as " 7.00". "FF1" sums
    // to -10 and scores 0, which is distinct from the "0" of a meeting with no race run.
    const double score = points >= 0 ? static_cast<double>(points) / count : 0.0;
    std::u16string text = FormatNumber(score, u"#0.00");
    if (score < 10) text.insert(text.begin(), u' ');
    return text;
}

std::vector<MemberRow> BuildMemberList(const RaceDay& day, std::span<const RacerRecord> racers, int slot) {
    std::vector<MemberRow> rows;
    for (int race = 1; race <= kListedRaces; ++race) {
        if (!day.RaceExists(slot, race)) continue;
        for (int boat = 1; boat <= kBoats; ++boat) {
            const BoatLineFields line = ReadBoatLine(day.BoatLine(slot, race, boat));
            const std::u16string number(line.Number);
            // A race of fewer boats leaves its last lines without a racer: nobody to list.
            if (Trim(number).empty()) continue;
            // Compares the untrimmed number text, so two lines count as the same racer only when
            // their texts match exactly.
            const bool listed = std::any_of(rows.begin(), rows.end(),
                                            [&](const MemberRow& row) { return row.No() == number; });
            if (listed) continue;

            MemberRow row;
            row.texts[kMemberNo] = number;
            // FindRacerLast returns a 1-based position, or 0 when the number is absent, hence the
            // found - 1.
            if (const int found = FindRacerLast(racers, number); found > 0)
                row.texts[kMemberName] = u" " + racers[static_cast<size_t>(found - 1)].NameKanji();
            row.texts[kMemberMotorNo] = line.MotorNo;
            row.texts[kMemberMotorRate] = line.MotorTopTwo;
            row.texts[kMemberBoatNo] = line.BoatNo;
            row.texts[kMemberBoatRate] = line.BoatTopTwo;
            row.texts[kMemberResults] = line.Meeting;
            row.texts[kMemberScore] = MeetingScore(row.texts[kMemberResults]);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void SortMemberRows(std::vector<MemberRow>& rows, int column, bool ascending) {
    // An out-of-range column leaves the rows untouched.
    if (column < 0 || column >= kMemberColumns) return;
    const auto key = static_cast<size_t>(column);
    // std::u16string compares by code unit, which is the order the list shows.
    std::stable_sort(rows.begin(), rows.end(), [key, ascending](const MemberRow& a, const MemberRow& b) {
        // Descending swaps the arguments instead of negating the test, so equal texts still
        // compare equal and keep their order.
        return ascending ? a.texts[key] < b.texts[key] : b.texts[key] < a.texts[key];
    });
}

MemberListLayout LayOutMemberList(double windowWidth, double windowHeight) {
    MemberListLayout layout;
    // For example, a 9000 by 6000 window gives an 8600 by 4200 list and puts the button at left
    // 7400, top 5000.
    layout.listWidth = std::max(0.0, windowWidth - 400);
    layout.listHeight = std::max(0.0, windowHeight - 1800);
    layout.buttonLeft = std::max(0.0, windowWidth - 1600);
    layout.buttonTop = std::max(0.0, windowHeight - 1000);
    return layout;
}

}  // namespace ap
