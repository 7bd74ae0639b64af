// One record of the racer statistics file, kept as its raw bytes; every field is decoded from its
// own bytes when asked for. See racer_file.h for loading and lookups.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ap {

class RacerRecord {
public:
    static constexpr size_t kMaxBytes = 416;

    RacerRecord() = default;
    explicit RacerRecord(std::string_view bytes);

    // Registration number, the four characters of bytes 1-4 (the lookup key).
    const std::u16string& RegistrationNumber() const { return registration_; }
    // The raw bytes of the record (412, or more for longer record layouts).
    std::string_view Bytes() const { return {bytes_.data(), length_}; }
    // Text of bytes [first, first+width) (1-based), decoded on its own; "" past the record's end.
    std::u16string Field(int first, int width) const;
    // Lenient number of bytes [first, first+width).
    double NumberField(int first, int width) const;

    // Named fields are declared in racer_file.h's accessors.

private:
    std::array<char, kMaxBytes> bytes_{};
    size_t length_ = 0;
    std::u16string registration_;
};

}  // namespace ap
