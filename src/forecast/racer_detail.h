// The racer detail (ファン手帳選手データ): every value the racer statistics file holds about one
// racer, as the texts the detail window shows.
//
// The racer is the first record of the table whose registration number equals the integer text
// of the racer number (no leading blank or zero). A number that no record holds, such as one
// whose text lost a leading zero, gives the number and empty values: the window still opens.
#pragma once

#include <array>
#include <span>
#include <string>

#include "input/racer_record.h"

namespace ap {

struct RacerDetail {
    bool found = false;

    // Identity.
    std::u16string No{};
    std::u16string K_Name{};    // name in kana, as stored
    std::u16string KN_Name{};   // name in kanji, as stored
    std::u16string Syusin{};
    std::u16string Birthplace{};  // today's records only ("千　葉"); "" for a 412-byte record
    std::u16string Class{};
    std::u16string Blood{};

    // Personal data.
    std::u16string YY{};        // the era prefix followed by the year ("S45")
    std::u16string MM{};
    std::u16string DD{};
    std::u16string Sex{};       // "男" / "女"
    std::u16string Age{};
    std::u16string S_Height{};
    std::u16string S_Weight{};

    // Record of the period.
    std::u16string Win{};       // "#.00"
    std::u16string F_Win{};     // "##.0"
    std::u16string Win1cnt{};
    std::u16string Win2cnt{};
    std::u16string Totalcnt{};
    std::u16string WinRac{};
    std::u16string Wincnt{};
    std::u16string AveStart{};  // "0.00"

    // Class history and ability.
    std::u16string LastClass1{};
    std::u16string LastClass2{};
    std::u16string LastClass3{};
    std::u16string Yousei_Ki{};
    std::u16string LastPower{};  // "#.00"
    std::u16string Power{};      // "#.00"

    // The period the figures cover, "yyyy/mm/dd".
    std::u16string St_Count_Kikan{};
    std::u16string Ed_Count_Kikan{};

    // Course table: index k is course k + 1.
    std::array<std::u16string, 6> S_Count{};   // starts from the course
    std::array<std::u16string, 6> CF_Win{};    // top-two rate, "##.0"
    std::array<std::u16string, 6> Ave_ST{};    // average start timing, "0.00"
    std::array<std::u16string, 6> Ave_ST_J{};  // average start-timing rank, "#.00"
    std::array<std::u16string, 6> S1_Count{};  // firsts from the course
    std::array<std::u16string, 6> S2_Count{};  // seconds from the course
};

// The texts of one record, shown under the number text `number`.
RacerDetail RacerDetailOf(const RacerRecord& record, std::u16string number);

// The detail of the racer whose registration number is `racerNo`.
RacerDetail LoadRacerDetail(std::span<const RacerRecord> racers, long racerNo);

}  // namespace ap
