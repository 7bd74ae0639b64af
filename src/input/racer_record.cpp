/*
 * Decodes one racer record's fields on demand from the bytes it keeps. The constructor copies at
 * most kMaxBytes and works out the registration number and its key once, since the lookups compare
 * the key. Every accessor names a 1-based byte span and goes through Field, which cuts the span to
 * the record's length and decodes it on its own. NumberField and IntegerField read that text
 * leniently, and the per-course accessors find their span from a course block's first byte and
 * width.
 */
#include "input/racer_record.h"

#include <algorithm>

#include "core/errors.h"
#include "core/text.h"

namespace ap {
namespace {

// Block A: 13 bytes per course from byte 83, so course 6 ends at 83 + 13 * 6 - 1 = 160, just
// before the career block at 161.
constexpr int kCourseAFirst = 83;
constexpr int kCourseAWidth = 13;
// Block B: 34 bytes per course from byte 199, so course 6 ends at 199 + 34 * 6 - 1 = 402, inside
// the shared bytes 1-410.
constexpr int kCourseBFirst = 199;
constexpr int kCourseBWidth = 34;

// Every per-course accessor goes through here, so a course outside 1..6 raises before any byte is
// read.
int CourseIndex(int course) {
    if (course < 1 || course > 6) throw AppError(kIndexOutOfRange);
    return course - 1;
}

// Example: CourseA(3, 8) = 83 + 13 * 2 + 8 - 1 = 116, so course 3's average start is bytes
// 116-118.
int CourseA(int course, int offset) { return kCourseAFirst + kCourseAWidth * CourseIndex(course) + offset - 1; }
int CourseB(int course, int offset) { return kCourseBFirst + kCourseBWidth * CourseIndex(course) + offset - 1; }

}  // namespace

// A 418-byte line passed whole is cut to its 416 data bytes, dropping CR LF. A shorter input keeps
// its own length, and fields past it then read as "".
RacerRecord::RacerRecord(std::string_view bytes) {
    length_ = std::min(bytes.size(), kMaxBytes);
    std::copy_n(bytes.data(), length_, bytes_.data());
    registration_ = Field(1, 4);
    key_ = KeyOf(registration_);
}

std::u16string RacerRecord::Field(int first, int width) const {
    // A span that starts past the end, at byte 0 or below, or with no width gives "". A span that
    // runs past the end is cut, so Field(410, 6) on a 412-byte record decodes only bytes 410-412.
    if (first < 1 || width <= 0 || static_cast<size_t>(first) > length_) return u"";
    size_t start = static_cast<size_t>(first - 1);
    size_t count = std::min(static_cast<size_t>(width), length_ - start);
    return DecodeCp932(std::string_view(bytes_.data() + start, count));
}

// Scaling is left to the callers. An empty or blank field reads as 0.
double RacerRecord::NumberField(int first, int width) const { return ReadNumber(Field(first, width)); }

int RacerRecord::IntegerField(int first, int width) const {
    return static_cast<int>(ReadInteger(Field(first, width)));
}

std::u16string RacerRecord::NameKanji() const { return Field(5, 16); }
std::u16string RacerRecord::NameKana() const { return Field(21, 15); }
std::u16string RacerRecord::HomePrefecture() const { return Field(36, 4); }
std::u16string RacerRecord::Class() const { return Field(40, 2); }
std::u16string RacerRecord::BirthEra() const { return Field(42, 1); }
std::u16string RacerRecord::BirthDate() const { return Field(43, 6); }
int RacerRecord::BirthYear() const { return IntegerField(43, 2); }
int RacerRecord::BirthMonth() const { return IntegerField(45, 2); }
int RacerRecord::BirthDay() const { return IntegerField(47, 2); }
std::u16string RacerRecord::Sex() const { return Field(49, 1); }
// Only the exact text "1" counts, so a blank byte 49 reads as female.
bool RacerRecord::IsMale() const { return Sex() == u"1"; }
int RacerRecord::Age() const { return IntegerField(50, 2); }
int RacerRecord::Height() const { return IntegerField(52, 3); }
int RacerRecord::Weight() const { return IntegerField(55, 2); }
std::u16string RacerRecord::BloodType() const { return Field(57, 2); }
std::u16string RacerRecord::Birthplace() const {
    // Without this test a 412-byte record would return its two unused bytes 411-412 as a
    // birthplace.
    return length_ >= kBirthplaceRecordBytes ? Field(411, 6) : std::u16string();
}

// Example: digits "0645" give 645 / 100 = 6.45. TopTwoRate's "0452" gives 45.2.
double RacerRecord::WinRate() const { return NumberField(59, 4) / 100; }
double RacerRecord::TopTwoRate() const { return NumberField(63, 4) / 10; }
int RacerRecord::Firsts() const { return IntegerField(67, 3); }
int RacerRecord::Seconds() const { return IntegerField(70, 3); }
int RacerRecord::Starts() const { return IntegerField(73, 3); }
int RacerRecord::Finals() const { return IntegerField(76, 2); }
int RacerRecord::MeetingWins() const { return IntegerField(78, 2); }
// Example: "017" gives 0.17 seconds.
double RacerRecord::AverageStart() const { return NumberField(80, 3) / 100; }
std::u16string RacerRecord::AverageStartDigits() const { return Field(80, 3); }

int RacerRecord::CourseStarts(int course) const { return IntegerField(CourseA(course, 1), 3); }
// Offsets are counted within the course's block, so course 2's top-2 rate is bytes 99-102.
double RacerRecord::CourseTopTwoRate(int course) const { return NumberField(CourseA(course, 4), 4) / 10; }
double RacerRecord::CourseAverageStart(int course) const { return NumberField(CourseA(course, 8), 3) / 100; }
std::u16string RacerRecord::CourseAverageStartDigits(int course) const { return Field(CourseA(course, 8), 3); }
double RacerRecord::CourseStartRank(int course) const { return NumberField(CourseA(course, 11), 3) / 100; }

std::u16string RacerRecord::PreviousClass() const { return Field(161, 2); }
std::u16string RacerRecord::ClassTwoBack() const { return Field(163, 2); }
std::u16string RacerRecord::ClassThreeBack() const { return Field(165, 2); }
double RacerRecord::PreviousAbility() const { return NumberField(167, 4) / 100; }
double RacerRecord::CurrentAbility() const { return NumberField(171, 4) / 100; }
std::u16string RacerRecord::PeriodFirstDay() const { return Field(180, 8); }
std::u16string RacerRecord::PeriodLastDay() const { return Field(188, 8); }
int RacerRecord::TrainingClass() const { return IntegerField(196, 3); }

// Example: CourseSeconds(2) reads bytes 199 + 34 + 4 - 1 = 236 to 238.
int RacerRecord::CourseFirsts(int course) const { return IntegerField(CourseB(course, 1), 3); }
int RacerRecord::CourseSeconds(int course) const { return IntegerField(CourseB(course, 4), 3); }

}  // namespace ap
