// The member list of the current venue (今節出走メンバー／成績一覧): one row per racer who runs at
// the venue on the loaded race day, with motor, boat, the results of this meeting so far and a
// score, and the text sort the list offers on its column headers.
//
// Everything is read from one venue slot of the race day and the racer table; nothing is written.
// A slot outside the race day's bounds raises AppError 9, as every race-day accessor does.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/race_day.h"
#include "input/racer_record.h"

namespace ap {

inline constexpr int kMemberColumns = 8;

// Columns of the list, in order.
enum MemberColumn : int {
    kMemberNo = 0,        // 登録番号
    kMemberName = 1,      // 選手名
    kMemberMotorNo = 2,   // MT No.
    kMemberMotorRate = 3, // MT 率
    kMemberBoatNo = 4,    // BT No.
    kMemberBoatRate = 5,  // BT 率
    kMemberResults = 6,   // 今節成績
    kMemberScore = 7,     // 得点
};

struct MemberColumnHead {
    std::u16string_view text;
    int widthTwips = 0;
};

// Header texts and widths (twips) of the eight columns.
inline constexpr std::array<MemberColumnHead, kMemberColumns> kMemberColumnHeads{{
    {u"登録番号", 650},
    {u"選手名", 1300},
    {u"MT No.", 500},
    {u"MT 率", 500},
    {u"BT No.", 500},
    {u"BT 率", 500},
    {u"今節成績", 2000},
    {u"得点", 500},
}};

// One row: the texts exactly as the list shows them, column by column.
struct MemberRow {
    std::array<std::u16string, kMemberColumns> texts{};

    const std::u16string& No() const { return texts[kMemberNo]; }
};

// The score of a racer from the twelve characters of this meeting's results: "0" when no race was
// run, otherwise the mean points per race (a negative total scores 0) as "#0.00", with a blank in
// front below 10 so that every such score is five characters wide (" 7.50", "10.00").
std::u16string MeetingScore(std::u16string_view results);

// The rows of venue slot `slot` in order of first appearance (unsorted): races 1 to 12 (a race
// whose first boat line has no registration number is skipped), boats 1 to 6; a racer already
// listed is not listed again, so the values come from the lowest race, and a boat line without a
// registration number lists nobody. The name is a blank and the kanji name of the last record
// with that number; empty when the table has none.
std::vector<MemberRow> BuildMemberList(const RaceDay& day, std::span<const RacerRecord> racers, int slot);

// Sorts by the texts of `column` in plain code-unit order (not locale order: " 7.50" sorts before
// "10.00"); rows with equal texts keep their order.
void SortMemberRows(std::vector<MemberRow>& rows, int column, bool ascending);

// The sort state of the list. Loading sorts ascending by registration number; every header click
// flips the order, whichever column it names, and makes that column the key, so the first click
// after loading sorts descending.
class MemberListSort {
public:
    int column() const { return column_; }
    bool ascending() const { return ascending_; }
    void HeaderClick(int column) {
        ascending_ = !ascending_;
        column_ = column;
    }

private:
    int column_ = kMemberNo;
    bool ascending_ = true;
};

// Placement of the list and the close button for an outer window size, all in twips. Sizes never
// go below zero when the window is made smaller than the margins.
struct MemberListLayout {
    double listWidth = 0;
    double listHeight = 0;
    double buttonLeft = 0;
    double buttonTop = 0;
};
MemberListLayout LayOutMemberList(double windowWidth, double windowHeight);

}  // namespace ap
