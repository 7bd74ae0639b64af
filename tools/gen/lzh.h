// Writes an LZH archive that stores one file uncompressed (method -lh0-, level 0 header), the
// form every LZH reader understands. Used by the race-day generator so that no outside archiver
// is needed to make the archived copies of the day's files.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gen {

// CRC-16 as LZH archives use it (polynomial 0xA001 reflected, start value 0).
inline std::uint16_t LzhCrc16(std::string_view bytes) {
    std::uint16_t crc = 0;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// MS-DOS date and time as the level 0 header stores it.
inline std::uint32_t DosTimestamp(int year, int month, int day, int hour, int minute) {
    return (static_cast<std::uint32_t>(year - 1980) << 25) | (static_cast<std::uint32_t>(month) << 21) |
           (static_cast<std::uint32_t>(day) << 16) | (static_cast<std::uint32_t>(hour) << 11) |
           (static_cast<std::uint32_t>(minute) << 5);
}

// The bytes of an archive holding `content` as member `memberName` (a plain ASCII name), stored.
inline std::string LzhStoredArchive(std::string_view memberName, std::string_view content, std::uint32_t dosTime) {
    if (memberName.empty() || memberName.size() > 200) throw std::invalid_argument("bad member name");
    if (content.size() > 0xFFFFFFFFULL) throw std::invalid_argument("member too large");
    auto put32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string header;  // everything after the size and checksum bytes
    header += "-lh0-";
    put32(header, static_cast<std::uint32_t>(content.size()));  // packed size
    put32(header, static_cast<std::uint32_t>(content.size()));  // original size
    put32(header, dosTime);
    header.push_back(0x20);  // attribute: archive
    header.push_back(0x00);  // header level 0
    header.push_back(static_cast<char>(memberName.size()));
    header += memberName;
    const std::uint16_t crc = LzhCrc16(content);
    header.push_back(static_cast<char>(crc & 0xFF));
    header.push_back(static_cast<char>(crc >> 8));

    unsigned sum = 0;
    for (unsigned char b : header) sum += b;
    std::string archive;
    archive.push_back(static_cast<char>(header.size()));
    archive.push_back(static_cast<char>(sum & 0xFF));
    archive += header;
    archive += content;
    archive.push_back(0x00);  // end of archive
    return archive;
}

}  // namespace gen
