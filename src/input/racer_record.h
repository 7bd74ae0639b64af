// One record of the racer statistics file, kept as its raw bytes; every field is decoded from its
// own bytes when asked for, so a broken character in one field never shifts another. See
// racer_file.h for loading and lookups.
//
// Two record layouts share bytes 1-410: the 412-byte record and today's 416 data bytes (the line
// end is not kept), whose bytes 411-416 add the birthplace.
//
// Text fields come as stored, with their padding (half-width and ideographic blanks); numbers are
// read leniently from their digits (blanks skipped, an empty field is 0) and scaled where the
// digits are hundredths or tenths. Per-course accessors take the course 1..6 and raise AppError 9
// for any other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ap {

class RacerRecord {
public:
    static constexpr size_t kMaxBytes = 416;
    // Data bytes of today's record; only such a record holds a birthplace.
    static constexpr size_t kBirthplaceRecordBytes = 416;

    RacerRecord() = default;
    // Keeps at most kMaxBytes bytes.
    explicit RacerRecord(std::string_view bytes);

    // Registration number, the four characters of bytes 1-4 (the lookup key).
    const std::u16string& RegistrationNumber() const { return registration_; }
    // A registration number in the form the lookups compare: its characters, 16 bits each, and
    // its length. Only a number of at most four characters can be a record's.
    struct NumberKey {
        uint64_t characters = 0;
        size_t length = 0;
        bool operator==(const NumberKey&) const = default;
    };
    static NumberKey KeyOf(std::u16string_view number) {
        NumberKey key{0, number.size()};
        for (size_t i = 0; i < number.size() && i < 4; ++i) key.characters |= uint64_t{number[i]} << (16 * i);
        return key;
    }
    const NumberKey& RegistrationKey() const { return key_; }
    // The raw bytes of the record (412, or 416 for today's layout).
    std::string_view Bytes() const { return {bytes_.data(), length_}; }
    // Text of bytes [first, first+width) (1-based), decoded on its own; what exists of it past the
    // record's end ("" when it starts past the end).
    std::u16string Field(int first, int width) const;
    // Lenient number of bytes [first, first+width).
    double NumberField(int first, int width) const;

    // Personal data.
    std::u16string NameKanji() const;       // bytes 5-20
    std::u16string NameKana() const;        // bytes 21-35
    std::u16string HomePrefecture() const;  // bytes 36-39
    std::u16string Class() const;           // bytes 40-41, e.g. "A1"
    std::u16string BirthEra() const;        // byte 42, shown in front of the year
    std::u16string BirthDate() const;       // bytes 43-48, YYMMDD as stored
    int BirthYear() const;                  // YY of the birth date
    int BirthMonth() const;
    int BirthDay() const;
    std::u16string Sex() const;             // byte 49 as stored
    bool IsMale() const;                    // byte 49 is "1"; anything else is female
    int Age() const;                        // bytes 50-51
    int Height() const;                     // bytes 52-54
    int Weight() const;                     // bytes 55-56
    std::u16string BloodType() const;       // bytes 57-58
    // Birthplace (出身地), bytes 411-416 as stored (three full-width characters such as "静　岡");
    // "" for a 412-byte record, whose bytes 411-412 are no field.
    std::u16string Birthplace() const;

    // Results of the period.
    double WinRate() const;                 // bytes 59-62, hundredths
    double TopTwoRate() const;              // bytes 63-66, tenths
    int Firsts() const;                     // bytes 67-69
    int Seconds() const;                    // bytes 70-72
    int Starts() const;                     // bytes 73-75
    int Finals() const;                     // bytes 76-77, finals ridden (優出回数)
    int MeetingWins() const;                // bytes 78-79 (優勝回数)
    double AverageStart() const;            // bytes 80-82, hundredths of a second
    std::u16string AverageStartDigits() const;  // bytes 80-82 as stored ("017")

    // Per-course statistics A, course 1..6 (13 bytes from byte 83 + 13 (c - 1)).
    int CourseStarts(int course) const;              // offsets 1-3
    double CourseTopTwoRate(int course) const;       // offsets 4-7, tenths
    double CourseAverageStart(int course) const;     // offsets 8-10, hundredths
    std::u16string CourseAverageStartDigits(int course) const;  // offsets 8-10 as stored
    double CourseStartRank(int course) const;        // offsets 11-13, hundredths

    // Career block (bytes 161-198).
    std::u16string PreviousClass() const;    // bytes 161-162
    std::u16string ClassTwoBack() const;     // bytes 163-164
    std::u16string ClassThreeBack() const;   // bytes 165-166
    double PreviousAbility() const;          // bytes 167-170, hundredths
    double CurrentAbility() const;           // bytes 171-174, hundredths
    std::u16string PeriodFirstDay() const;   // bytes 180-187, YYYYMMDD as stored
    std::u16string PeriodLastDay() const;    // bytes 188-195, YYYYMMDD as stored
    int TrainingClass() const;               // bytes 196-198 (養成期)

    // Per-course statistics B, course 1..6 (34 bytes from byte 199 + 34 (c - 1)).
    int CourseFirsts(int course) const;      // offsets 1-3
    int CourseSeconds(int course) const;     // offsets 4-6

private:
    int IntegerField(int first, int width) const;

    std::array<char, kMaxBytes> bytes_{};
    size_t length_ = 0;
    std::u16string registration_;
    NumberKey key_;
};

}  // namespace ap
