/*
 * Turns one racer-statistics record into the texts of the detail window. LoadRacerDetail turns the
 * number into text, looks up the record's 1-based slot and hands that record to RacerDetailOf.
 * RacerDetailOf copies text fields as stored, formats counts with IntegerText and formats rates
 * and timings with fixed patterns such as "#.00".
 */
#include "forecast/racer_detail.h"

#include "core/text.h"
#include "input/racer_file.h"

namespace ap {

namespace {

std::u16string Count(int value) { return IntegerText(value); }

// Eight stored digits yyyymmdd as "yyyy/mm/dd".
std::u16string DateText(std::u16string_view digits) {
    // Mid is 1-based here, so "20230501" gives "2023/05/01".
    return Mid(digits, 1, 4) + u"/" + Mid(digits, 5, 2) + u"/" + Mid(digits, 7, 2);
}

}  // namespace

RacerDetail RacerDetailOf(const RacerRecord& r, std::u16string number) {
    RacerDetail d;
    d.found = true;
    d.No = std::move(number);
    d.KN_Name = r.NameKanji();
    d.K_Name = r.NameKana();
    d.Syusin = r.HomePrefecture();
    d.Birthplace = r.Birthplace();
    d.Class = r.Class();
    d.Blood = r.BloodType();

    d.YY = r.BirthEra() + Count(r.BirthYear());
    d.MM = Count(r.BirthMonth());
    d.DD = Count(r.BirthDay());
    // Only a field that reads 1 gives "男"; any other value, blank included, gives "女".
    d.Sex = ReadInteger(r.Sex()) == 1 ? u"男" : u"女";
    d.Age = r.Field(50, 2);
    d.S_Height = r.Field(52, 3);
    d.S_Weight = r.Field(55, 2);

    d.Win = FormatNumber(r.WinRate(), u"#.00");
    d.F_Win = FormatNumber(r.TopTwoRate(), u"##.0");
    d.Win1cnt = Count(r.Firsts());
    d.Win2cnt = Count(r.Seconds());
    d.Totalcnt = Count(r.Starts());
    d.WinRac = Count(r.Finals());
    d.Wincnt = Count(r.MeetingWins());
    d.AveStart = FormatNumber(r.AverageStart(), u"0.00");

    d.LastClass1 = r.PreviousClass();
    d.LastClass2 = r.ClassTwoBack();
    d.LastClass3 = r.ClassThreeBack();
    d.Yousei_Ki = Count(r.TrainingClass());
    d.LastPower = FormatNumber(r.PreviousAbility(), u"#.00");
    d.Power = FormatNumber(r.CurrentAbility(), u"#.00");

    d.St_Count_Kikan = DateText(r.PeriodFirstDay());
    d.Ed_Count_Kikan = DateText(r.PeriodLastDay());

    // Index k holds course k + 1, so course 1 fills element 0 of every course array.
    for (int k = 0; k < 6; ++k) {
        const int course = k + 1;
        const auto i = static_cast<size_t>(k);
        d.S_Count[i] = Count(r.CourseStarts(course));
        d.CF_Win[i] = FormatNumber(r.CourseTopTwoRate(course), u"##.0");
        d.Ave_ST[i] = FormatNumber(r.CourseAverageStart(course), u"0.00");
        d.Ave_ST_J[i] = FormatNumber(r.CourseStartRank(course), u"#.00");
        d.S1_Count[i] = Count(r.CourseFirsts(course));
        d.S2_Count[i] = Count(r.CourseSeconds(course));
    }
    return d;
}

RacerDetail LoadRacerDetail(std::span<const RacerRecord> racers, long racerNo) {
    std::u16string number = IntegerText(racerNo);
    const int slot = FindRacerFirst(racers, number);
    // The slot is 1-based, so 0 or anything past the table means no record. The detail then keeps
    // found false with only No set: racerNo 4320 gives No "4320" and every other value empty.
    if (slot <= 0 || static_cast<size_t>(slot) > racers.size()) {
        RacerDetail none;
        none.No = std::move(number);
        return none;
    }
    return RacerDetailOf(racers[static_cast<size_t>(slot - 1)], std::move(number));
}

}  // namespace ap
