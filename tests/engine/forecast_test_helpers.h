// Small builders for the forecast tests: racer records made from bytes and a race card filled in
// the test, so that each case states only the fields it is about.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "raceday/race_day_store.h"
#include "forecast/race_card.h"
#include "input/racer_record.h"

namespace fctest {

// A 412-byte racer record of blanks with the fields a test sets (byte positions of the racer file).
class RacerBytes {
public:
    explicit RacerBytes(const std::string& number) : bytes_(412, ' ') { Put(1, number); }

    RacerBytes& Put(int first, const std::string& text) {
        bytes_.replace(static_cast<size_t>(first - 1), text.size(), text);
        return *this;
    }
    RacerBytes& AverageStart(const std::string& digits) { return Put(80, digits); }
    RacerBytes& Ability(const std::string& digits) { return Put(171, digits); }
    // Starts of the period (出走回数); a record left blank there has none, as a rookie's.
    RacerBytes& Starts(int starts) {
        char field[8];
        std::snprintf(field, sizeof field, "%3d", starts);
        return Put(73, field);
    }
    // Starts from course c and, when given, the average start timing from it in hundredths.
    RacerBytes& Course(int c, int starts, const std::string& averageStart = "") {
        char field[8];
        std::snprintf(field, sizeof field, "%3d", starts);
        Put(83 + 13 * (c - 1), field);
        if (!averageStart.empty()) Put(83 + 13 * (c - 1) + 7, averageStart);
        return *this;
    }
    ap::RacerRecord Record() const { return ap::RacerRecord(bytes_); }

private:
    std::string bytes_;
};

inline void SetRacers(ap::RaceDayStore& store, const std::vector<RacerBytes>& racers) {
    store.RacerTable.clear();
    for (const RacerBytes& r : racers) store.RacerTable.push_back(r.Record());
    store.RacerCount = static_cast<int>(store.RacerTable.size());
}

// Boats 1..6 ridden by racers "1001".."1006" with the same neutral rates.
inline ap::RaceCard MakeCard() {
    ap::RaceCard card;
    for (int b = 0; b < 6; ++b) {
        card.N_No[b] = u"100" + std::u16string(1, static_cast<char16_t>(u'1' + b));
        card.N_Name[b] = u" 選手" + std::u16string(1, static_cast<char16_t>(u'1' + b));
        card.Z_Win[b] = u" 5.00";
        card.Z_Fuku[b] = u" 30.00";
        card.T_Win[b] = u" 5.00";
        card.T_Fuku[b] = u" 30.00";
        card.M_Fuku[b] = u" 30.00";
        card.B_Fuku[b] = u" 30.00";
    }
    return card;
}

}  // namespace fctest
