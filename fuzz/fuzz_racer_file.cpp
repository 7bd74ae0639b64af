// The racer statistics file on any bytes: records are cut, and every field of every record is
// decoded, without a crash.
#include "core/errors.h"
#include "fuzz_support.h"
#include "input/racer_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = apfuzz::AsBytes(data, size);
    ap::RacerRecordLength(bytes);
    std::vector<ap::RacerRecord> records;
    try {
        records = ap::ParseRacerRecords(bytes);
    } catch (const ap::AppError&) {
        return 0;
    }
    for (const ap::RacerRecord& r : records) {
        r.RegistrationNumber();
        r.NameKanji(), r.NameKana(), r.HomePrefecture(), r.Class(), r.BirthEra(), r.BirthDate();
        r.BirthYear(), r.BirthMonth(), r.BirthDay(), r.Sex(), r.IsMale(), r.Age(), r.Height(), r.Weight();
        r.BloodType(), r.Birthplace();
        r.WinRate(), r.TopTwoRate(), r.Firsts(), r.Seconds(), r.Starts(), r.Finals(), r.MeetingWins();
        r.AverageStart(), r.AverageStartDigits();
        r.PreviousClass(), r.ClassTwoBack(), r.ClassThreeBack(), r.PreviousAbility(), r.CurrentAbility();
        r.PeriodFirstDay(), r.PeriodLastDay(), r.TrainingClass();
        for (int c = 1; c <= 6; ++c) {
            r.CourseStarts(c), r.CourseTopTwoRate(c), r.CourseAverageStart(c), r.CourseAverageStartDigits(c);
            r.CourseStartRank(c), r.CourseFirsts(c), r.CourseSeconds(c);
        }
        r.Field(405, 20), r.NumberField(1, 8);
    }
    return 0;
}
