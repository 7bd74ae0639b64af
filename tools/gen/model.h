// The race day that the generator makes, as values: the racers of the statistics file, the venues
// with their races and boats, and the result of every race. The day is made whole first and only
// then written out, so the entry file, the results file and the racer file agree with each other.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <optional>
#include <vector>

#include "core/venues.h"
#include "random.h"

namespace gen {

// ---------------------------------------------------------------------------------------------
// Values

struct CourseStats {
    int starts = 0;
    int topTwo10 = 0;   // top-two rate from the course, tenths of a percent
    int st100 = 0;      // average start timing, hundredths of a second
    int stRank100 = 0;  // average start-timing rank, hundredths
    int firsts = 0;
    int seconds = 0;
};

enum class CourseData { Full, Blank, Zero };

struct Racer {
    int number = 0;
    std::u16string family, given;          // kanji
    std::u16string familyKana, givenKana;  // half-width katakana
    std::u16string branch;                 // home prefecture, two characters
    std::u16string cls;                    // A1 A2 B1 B2
    char16_t era = u'S';                   // prefix of the birth year (S Showa, H Heisei)
    int birthYear = 0, birthMonth = 1, birthDay = 1;  // year within the era
    bool male = true;
    int age = 0, height = 0, weight = 0;
    std::u16string blood;
    int winRate100 = 0;
    int topTwo10 = 0;
    int firsts = 0, seconds = 0, starts = 0, finals = 0, wins = 0;
    int st100 = 0;
    CourseData courseData = CourseData::Full;
    std::array<CourseStats, 6> course{};
    std::array<std::u16string, 3> pastClass;
    int abilityPrev100 = 0, ability100 = 0;
    int trainingClass = 0;
    bool inRacerFile = true;
};

// A racer's engagement at one venue's meeting: the motor and boat drawn for it and the record so far.
struct Member {
    int racer = -1;  // index into RaceDay::racers
    int motorNo = 0, motorTopTwo100 = 0;
    int boatNo = 0, boatTopTwo100 = 0;
    int localWin100 = 0, localTopTwo100 = 0;
    std::u16string meetingResults;  // 12 characters: six days of two slots
    std::vector<int> rides;         // race numbers of the day, ascending
};

struct Boat {
    int member = -1;  // index into Venue::members
    int hayami = 0;   // the racer's other race of the day, 0 when none
};

enum class Special {
    None,
    FlyingRefund,          // one boat with a flying start: finish code F, start "F0.0x"
    DeadHeatSecond,        // two boats share second place: continuation lines, three place boats
    VoidRace,              // "レース不成立"
    PairsVoid,             // exacta and quinella void: one finisher, place bets void
    EmptyLineBeforePairs,  // an empty line between the place line and the first pair line
    DeadHeatFirst,         // two boats share first place: two win boats, exacta both ways
    LateRefund,            // one boat starts late: finish code L
    AbsentRefund,          // one boat absent: finish code K, no course
    ColumnShift,           // the third finishing line stands one column further right from 39 on
    TechniqueInExactaLine, // no technique under the header; it stands at 50-59 of the exacta line
    SpecialWinPayout,      // the win line is a special payout ("特払い" 70 yen)
};

struct FinishLine {
    std::u16string code;   // "01".."06", "F ", "L ", "K ", "S1"
    int boat = 0;          // 1..6
    int course = 0;        // 0: did not start
    char16_t startMark = u' ';  // ' ', 'F' or 'L'
    int st100 = 0;
    int exhibition100 = 0;
    int raceTimeTenths = 0;  // 0: no time
    bool shifted = false;
};

struct PairPayout {
    std::u16string combination;  // "1-3"
    long long yen = 0;
    int popularity = 0;
};

enum class Outcome { Normal, Void, PairsVoid };

struct RaceResult {
    Outcome outcome = Outcome::Normal;
    std::vector<FinishLine> lines;                 // finishing order
    std::vector<std::pair<int, long long>> win;    // boat, yen (two boats in a dead heat for first)
    long long specialWin = 0;                      // special payout amount, 0 when none
    bool placeVoid = false;
    std::vector<std::pair<int, long long>> place;  // two, or three in a dead heat for second
    std::vector<PairPayout> exacta, quinella;      // the second one of each is a continuation line
    std::u16string technique;
    bool techniqueInExactaLine = false;
    bool emptyLineBeforePairs = false;
};

struct Race {
    int number = 0;
    std::u16string name;  // six characters
    bool fixedEntry = false;
    int closeHour = 0, closeMinute = 0;
    std::u16string betTypes;  // "連複", "連単" or "連単連複"
    std::array<Boat, 6> boats{};
    Special special = Special::None;
    RaceResult result;

    bool SellsExacta() const { return betTypes != u"連複"; }
    bool SellsQuinella() const { return betTypes != u"連単"; }
};

// NotPublished: a venue without entry data keeps a placeholder block in the results file.
enum class VenueResults { Finished, Unfinished, Cancelled, NotPublished };

struct Venue {
    int number = 0;
    int meetingDay = 1;
    std::u16string title;
    bool hasData = true;
    VenueResults results = VenueResults::Finished;
    int finishedRaces = 0;  // races written to the results file of an unfinished venue
    std::vector<Member> members;
    std::vector<Race> races;
};

struct RaceDay {
    int year = 2024, month = 4, day = 1;
    std::vector<Racer> racers;  // the file's records in order, then racers missing from the file
    int duplicatedNumber = 0;
    std::vector<Venue> venues;  // in file order
};

// ---------------------------------------------------------------------------------------------
// Name parts

struct NamePart {
    const char16_t* kanji;
    const char16_t* kana;
};

inline const std::vector<NamePart>& FamilyNames() {
    static const std::vector<NamePart> names = {
        {u"佐藤", u"ｻﾄｳ"},     {u"鈴木", u"ｽｽﾞｷ"},   {u"高橋", u"ﾀｶﾊｼ"},     {u"田中", u"ﾀﾅｶ"},
        {u"渡辺", u"ﾜﾀﾅﾍﾞ"},   {u"伊藤", u"ｲﾄｳ"},     {u"山本", u"ﾔﾏﾓﾄ"},     {u"中村", u"ﾅｶﾑﾗ"},
        {u"小林", u"ｺﾊﾞﾔｼ"},   {u"加藤", u"ｶﾄｳ"},     {u"吉田", u"ﾖｼﾀﾞ"},     {u"山田", u"ﾔﾏﾀﾞ"},
        {u"佐々木", u"ｻｻｷ"},   {u"山口", u"ﾔﾏｸﾞﾁ"},   {u"松本", u"ﾏﾂﾓﾄ"},     {u"井上", u"ｲﾉｳｴ"},
        {u"木村", u"ｷﾑﾗ"},     {u"林", u"ﾊﾔｼ"},       {u"清水", u"ｼﾐｽﾞ"},     {u"山崎", u"ﾔﾏｻﾞｷ"},
        {u"森", u"ﾓﾘ"},        {u"池田", u"ｲｹﾀﾞ"},     {u"橋本", u"ﾊｼﾓﾄ"},     {u"石川", u"ｲｼｶﾜ"},
        {u"前田", u"ﾏｴﾀﾞ"},     {u"岡田", u"ｵｶﾀﾞ"},     {u"長谷川", u"ﾊｾｶﾞﾜ"}, {u"村上", u"ﾑﾗｶﾐ"},
        {u"近藤", u"ｺﾝﾄﾞｳ"},   {u"坂本", u"ｻｶﾓﾄ"},     {u"遠藤", u"ｴﾝﾄﾞｳ"},   {u"青木", u"ｱｵｷ"},
        {u"西村", u"ﾆｼﾑﾗ"},     {u"福田", u"ﾌｸﾀﾞ"},     {u"太田", u"ｵｵﾀ"},     {u"松田", u"ﾏﾂﾀﾞ"},
        {u"原田", u"ﾊﾗﾀﾞ"},     {u"岡本", u"ｵｶﾓﾄ"},     {u"中島", u"ﾅｶｼﾏ"},     {u"藤井", u"ﾌｼﾞｲ"},
        {u"峰", u"ﾐﾈ"},        {u"白井", u"ｼﾗｲ"},     {u"守田", u"ﾓﾘﾀ"},     {u"寺田", u"ﾃﾗﾀﾞ"},
        {u"今垣", u"ｲﾏｶﾞｷ"},   {u"谷", u"ﾀﾆ"},        {u"浜野谷", u"ﾊﾏﾉﾔ"},   {u"菊地", u"ｷｸﾁ"},
    };
    return names;
}

inline const std::vector<NamePart>& MaleGivenNames() {
    static const std::vector<NamePart> names = {
        {u"誠", u"ﾏｺﾄ"},       {u"健太", u"ｹﾝﾀ"},     {u"大輔", u"ﾀﾞｲｽｹ"},   {u"翔太", u"ｼｮｳﾀ"},
        {u"拓也", u"ﾀｸﾔ"},     {u"直樹", u"ﾅｵｷ"},     {u"浩二", u"ｺｳｼﾞ"},     {u"健太郎", u"ｹﾝﾀﾛｳ"},
        {u"雄一郎", u"ﾕｳｲﾁﾛｳ"}, {u"光", u"ﾋｶﾙ"},       {u"亮", u"ﾘｮｳ"},       {u"修", u"ｵｻﾑ"},
        {u"竜也", u"ﾀﾂﾔ"},     {u"和也", u"ｶｽﾞﾔ"},     {u"優", u"ﾕｳ"},        {u"哲也", u"ﾃﾂﾔ"},
        {u"秀明", u"ﾋﾃﾞｱｷ"},   {u"隆", u"ﾀｶｼ"},       {u"聡", u"ｻﾄｼ"},       {u"慎吾", u"ｼﾝｺﾞ"},
        {u"勝也", u"ｶﾂﾔ"},     {u"昌弘", u"ﾏｻﾋﾛ"},     {u"正和", u"ﾏｻｶｽﾞ"},   {u"一平", u"ｲｯﾍﾟｲ"},
        {u"清一", u"ｾｲｲﾁ"},     {u"憲幸", u"ﾉﾘﾕｷ"},     {u"基成", u"ﾓﾄﾅﾘ"},     {u"元樹", u"ﾓﾄｷ"},
    };
    return names;
}

inline const std::vector<NamePart>& FemaleGivenNames() {
    static const std::vector<NamePart> names = {
        {u"真理", u"ﾏﾘ"},   {u"彩", u"ｱﾔ"},     {u"美香", u"ﾐｶ"},   {u"優子", u"ﾕｳｺ"},
        {u"香織", u"ｶｵﾘ"},  {u"綾子", u"ｱﾔｺ"},  {u"千尋", u"ﾁﾋﾛ"},  {u"寧々", u"ﾈﾈ"},
        {u"舞", u"ﾏｲ"},     {u"由美", u"ﾕﾐ"},   {u"遥", u"ﾊﾙｶ"},    {u"麻衣", u"ﾏｲ"},
    };
    return names;
}

inline const std::vector<std::u16string>& Branches() {
    static const std::vector<std::u16string> branches = {
        u"群馬", u"埼玉", u"東京", u"静岡", u"愛知", u"三重", u"福井", u"滋賀", u"大阪",
        u"兵庫", u"徳島", u"香川", u"岡山", u"広島", u"山口", u"福岡", u"佐賀", u"長崎",
    };
    return branches;
}

inline const std::vector<std::u16string>& MeetingTitles() {
    static const std::vector<std::u16string> titles = {
        u"春の新緑特選競走",     u"市長杯争奪戦",       u"ルーキーシリーズ第３戦", u"開設記念競走",
        u"スポーツ新聞社杯",     u"オールレディース競走", u"日本財団会長杯",       u"夕刊紙杯争奪戦",
        u"桜花賞競走",           u"マスターズリーグ",   u"ＧＷ特選競走",         u"商工会議所会頭杯",
    };
    return titles;
}

// ---------------------------------------------------------------------------------------------
// Name forms. The statistics file keeps the name in eight full-width characters (family name
// spread over three, a blank, the given name over four, right-aligned); the entry file in four
// (family and given name run together, padded between); the results file in seven.

inline std::u16string SpreadFamily(const std::u16string& family) {
    if (family.size() == 1) return family + u"　　";
    if (family.size() == 2) return std::u16string{family[0], u'　', family[1]};
    return family.substr(0, 3);
}

inline std::u16string SpreadGiven(const std::u16string& given) {
    if (given.size() == 1) return u"　　　" + given;
    if (given.size() == 2) return std::u16string{u'　', given[0], u'　', given[1]};
    return u"　" + given.substr(0, 3);
}

inline std::u16string KanjiName8(const Racer& r) { return SpreadFamily(r.family) + u"　" + SpreadGiven(r.given); }
inline std::u16string ResultName7(const Racer& r) { return SpreadFamily(r.family) + SpreadGiven(r.given); }
inline std::u16string EntryName4(const Racer& r) {
    std::u16string both = r.family + r.given;
    if (both.size() >= 4) return both.substr(0, 4);
    return r.family + std::u16string(4 - both.size(), u'　') + r.given;
}

// ---------------------------------------------------------------------------------------------
// Racers

inline std::u16string PickClass(Random& rng) {
    int roll = rng.Below(100);
    if (roll < 20) return u"A1";
    if (roll < 40) return u"A2";
    if (roll < 90) return u"B1";
    return u"B2";
}

inline int WinRateFor(Random& rng, const std::u16string& cls) {
    if (cls == u"A1") return rng.Range(620, 850);
    if (cls == u"A2") return rng.Range(530, 660);
    if (cls == u"B1") return rng.Range(300, 560);
    return rng.Range(100, 350);
}

inline void SetBirth(Racer& r, int raceYear, Random& rng) {
    int year = raceYear - r.age;
    if (year <= 1988) {
        r.era = u'S';
        r.birthYear = year - 1925;
    } else {
        r.era = u'H';
        r.birthYear = year - 1988;
    }
    r.birthMonth = rng.Range(1, 12);
    r.birthDay = rng.Range(1, 28);
}

inline void SetCourseStats(Racer& r, Random& rng) {
    const int roll = rng.Below(100);
    r.courseData = roll < 3 ? CourseData::Blank : roll < 5 ? CourseData::Zero : CourseData::Full;
    static const int kCourseBonus[6] = {250, 80, 40, 0, -60, -120};  // tenths of a percent
    for (int c = 0; c < 6; ++c) {
        CourseStats& s = r.course[static_cast<std::size_t>(c)];
        if (r.courseData != CourseData::Full) continue;
        s.starts = std::max(0, r.starts / 6 + rng.Range(-8, 8));
        s.topTwo10 = std::clamp(r.topTwo10 + kCourseBonus[c] + rng.Range(-60, 60), 0, 1000);
        s.st100 = std::clamp(r.st100 + rng.Range(-3, 3), 5, 35);
        s.stRank100 = rng.Range(150, 500);
        s.firsts = s.starts * std::clamp(s.topTwo10 - 100, 0, 900) / 2000;
        s.seconds = std::max(0, s.starts * s.topTwo10 / 1000 - s.firsts);
    }
}

inline Racer MakeRacer(int number, int raceYear, Random& rng) {
    Racer r;
    r.number = number;
    r.male = !rng.Chance(12);
    const NamePart& family = rng.Pick(FamilyNames());
    const NamePart& given = rng.Pick(r.male ? MaleGivenNames() : FemaleGivenNames());
    r.family = family.kanji;
    r.familyKana = family.kana;
    r.given = given.kanji;
    r.givenKana = given.kana;
    r.branch = rng.Pick(Branches());
    r.cls = PickClass(rng);
    // Higher registration numbers are the younger racers.
    r.age = std::clamp(62 - (number - 3200) / 60 + rng.Range(-4, 4), 19, 64);
    SetBirth(r, raceYear, rng);
    r.height = r.male ? rng.Range(158, 175) : rng.Range(150, 166);
    r.weight = r.male ? rng.Range(50, 57) : rng.Range(45, 52);
    static const std::vector<std::u16string> kBlood = {u"A ", u"O ", u"B ", u"AB"};
    r.blood = rng.Pick(kBlood);
    r.winRate100 = WinRateFor(rng, r.cls);
    r.topTwo10 = std::clamp(r.winRate100 * 7 / 10 - 60 + rng.Range(-40, 40), 0, 900);
    r.starts = rng.Range(40, 190);
    r.firsts = r.starts * std::max(0, r.winRate100 - 250) / 1200;
    r.seconds = std::max(0, r.starts * r.topTwo10 / 1000 - r.firsts);
    r.finals = r.cls == u"A1" ? rng.Range(3, 15) : r.cls == u"A2" ? rng.Range(0, 6) : rng.Range(0, 2);
    r.wins = rng.Range(0, r.finals / 3);
    r.st100 = std::clamp((r.cls == u"A1" ? 14 : 17) + rng.Range(-4, 6), 10, 25);
    SetCourseStats(r, rng);
    for (auto& past : r.pastClass) past = rng.Chance(70) ? r.cls : PickClass(rng);
    r.ability100 = 3000 + r.winRate100 * 4 + rng.Range(-300, 300);
    r.abilityPrev100 = std::clamp(r.ability100 + rng.Range(-400, 400), 1000, 9999);
    r.trainingClass = std::clamp(70 + (number - 3000) / 36, 1, 999);
    return r;
}

// A racer who joined after the statistics period: in the entry file, missing from the racer file.
inline Racer MakeNewcomer(int number, int raceYear, Random& rng) {
    Racer r = MakeRacer(number, raceYear, rng);
    r.cls = u"B2";
    r.age = rng.Range(19, 23);
    SetBirth(r, raceYear, rng);
    r.winRate100 = rng.Range(0, 150);
    r.topTwo10 = rng.Range(0, 80);
    r.inRacerFile = false;
    return r;
}

inline void MakeRacers(RaceDay& day, Random& rng) {
    std::vector<int> numbers;
    for (int n = 3200; n < 5300; ++n) numbers.push_back(n);
    rng.Shuffle(numbers);
    numbers.resize(1599);
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers) day.racers.push_back(MakeRacer(n, day.year, rng));

    // One registration number twice, with another racer's name: the lookups must cope.
    const std::size_t twin = 700 + static_cast<std::size_t>(rng.Below(200));
    Racer other = MakeRacer(day.racers[twin].number, day.year, rng);
    while (other.family == day.racers[twin].family) other.family = rng.Pick(FamilyNames()).kanji;
    day.duplicatedNumber = other.number;
    day.racers.insert(day.racers.begin() + static_cast<std::ptrdiff_t>(twin) + 1, other);
}

// ---------------------------------------------------------------------------------------------
// Venues, rosters and races

inline std::vector<int> PickVenueNumbers(int count, Random& rng) {
    std::vector<int> all;
    for (int n = 1; n <= ap::kVenueNumbers; ++n) all.push_back(n);
    rng.Shuffle(all);
    all.resize(static_cast<std::size_t>(count));
    std::sort(all.begin(), all.end(), [](int a, int b) { return a > b; });  // the official order
    return all;
}

inline std::u16string MeetingResultsText(int meetingDay, Random& rng) {
    std::u16string text;
    for (int d = 1; d < meetingDay && d <= 6; ++d) {
        text += static_cast<char16_t>(u'0' + rng.Range(1, 6));
        text += rng.Chance(60) ? static_cast<char16_t>(u'0' + rng.Range(1, 6)) : u' ';
    }
    text.resize(12, u' ');
    return text;
}

inline Member MakeMember(int racerIndex, const Racer& racer, int motorNo, int boatNo, int meetingDay, Random& rng) {
    Member m;
    m.racer = racerIndex;
    m.motorNo = motorNo;
    m.boatNo = boatNo;
    m.motorTopTwo100 = rng.Range(1800, 5500);
    m.boatTopTwo100 = rng.Range(2000, 5000);
    if (rng.Chance(10)) {
        m.localWin100 = 0;  // never raced here
        m.localTopTwo100 = 0;
    } else {
        m.localWin100 = std::clamp(racer.winRate100 + rng.Range(-120, 120), 0, 999);
        m.localTopTwo100 = std::clamp(racer.topTwo10 * 10 + rng.Range(-1200, 1200), 0, 9999);
    }
    m.meetingResults = MeetingResultsText(meetingDay, rng);
    return m;
}

inline std::u16string RaceName(int race, int raceCount, int meetingDay) {
    if (race == raceCount) return meetingDay >= 5 ? u"優勝戦　　　" : u"予選特選　　";
    if (race == raceCount - 1) return u"特別選抜戦　";
    if (race >= raceCount - 3) return u"予選特賞　　";
    return race % 3 == 1 ? u"一般　　　　" : u"予選　　　　";
}

inline std::u16string BetTypesFor(int race) {
    if (race == 1) return u"連複";
    if (race == 2) return u"連単";
    return u"連単連複";
}

// Six different members per race; every member rides once or twice, a few a third time when
// the rides do not come out even. `preset` members take the given boats (1-based) of the race.
inline void DealRaces(Venue& venue, int raceCount, Random& rng, const std::vector<std::pair<int, int>>& preset) {
    std::vector<int> remaining(venue.members.size(), 1);
    const int extra = raceCount * 6 - static_cast<int>(venue.members.size());
    for (int i = 0; i < extra; ++i) ++remaining[static_cast<std::size_t>(rng.Below(static_cast<int>(remaining.size())))];

    for (int r = 1; r <= raceCount; ++r) {
        Race race;
        race.number = r;
        std::vector<int> chosen(6, -1);
        if (r == 1)
            for (auto [boat, member] : preset) {
                chosen[static_cast<std::size_t>(boat - 1)] = member;
                --remaining[static_cast<std::size_t>(member)];
            }
        for (int b = 0; b < 6; ++b) {
            if (chosen[static_cast<std::size_t>(b)] >= 0) continue;
            auto free = [&](int m) { return std::find(chosen.begin(), chosen.end(), m) == chosen.end(); };
            std::vector<int> candidates;
            for (int m = 0; m < static_cast<int>(venue.members.size()); ++m)
                if (remaining[static_cast<std::size_t>(m)] > 0 && free(m)) candidates.push_back(m);
            if (candidates.empty())
                for (int m = 0; m < static_cast<int>(venue.members.size()); ++m)
                    if (free(m)) candidates.push_back(m);
            int m = rng.Pick(candidates);
            chosen[static_cast<std::size_t>(b)] = m;
            --remaining[static_cast<std::size_t>(m)];
        }
        for (int b = 0; b < 6; ++b) {
            race.boats[static_cast<std::size_t>(b)].member = chosen[static_cast<std::size_t>(b)];
            venue.members[static_cast<std::size_t>(chosen[static_cast<std::size_t>(b)])].rides.push_back(r);
        }
        venue.races.push_back(race);
    }
    // 早見: the racer's next race of the day, or the one before when this is the last.
    for (Race& race : venue.races)
        for (Boat& boat : race.boats) {
            const std::vector<int>& rides = venue.members[static_cast<std::size_t>(boat.member)].rides;
            auto it = std::find(rides.begin(), rides.end(), race.number);
            if (it + 1 != rides.end()) boat.hayami = *(it + 1);
            else if (it != rides.begin()) boat.hayami = *(it - 1);
        }
}

// ---------------------------------------------------------------------------------------------
// Results

inline long long PayoutFor(double probability, long long most) {
    if (probability <= 0) return most;
    long long yen = static_cast<long long>(75.0 / probability / 10.0 + 0.5) * 10;
    return std::clamp(yen, 100LL, most);
}

inline std::u16string Combination(int first, int second) {
    return std::u16string{static_cast<char16_t>(u'0' + first), u'-', static_cast<char16_t>(u'0' + second)};
}

struct RaceOdds {
    std::array<double, 6> win{};
    std::array<std::array<double, 6>, 6> exacta{};  // [first][second]

    double Quinella(int a, int b) const { return exacta[a][b] + exacta[b][a]; }
    double Place(int a) const {
        double p = win[a];
        for (int j = 0; j < 6; ++j) p += exacta[j][a];
        return p;
    }
    int ExactaPopularity(int a, int b) const {
        int rank = 1;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                if (i != j && exacta[i][j] > exacta[a][b]) ++rank;
        return rank;
    }
    int QuinellaPopularity(int a, int b) const {
        int rank = 1;
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                if (Quinella(i, j) > Quinella(a, b)) ++rank;
        return rank;
    }
};

inline RaceOdds OddsFrom(const std::array<double, 6>& strength) {
    RaceOdds odds;
    double total = 0;
    for (double s : strength) total += s;
    for (int i = 0; i < 6; ++i) {
        odds.win[static_cast<std::size_t>(i)] = total > 0 ? strength[static_cast<std::size_t>(i)] / total : 0;
        for (int j = 0; j < 6; ++j) {
            double rest = total - strength[static_cast<std::size_t>(i)];
            odds.exacta[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                (i == j || rest <= 0) ? 0 : odds.win[static_cast<std::size_t>(i)] * strength[static_cast<std::size_t>(j)] / rest;
        }
    }
    return odds;
}

inline std::u16string TechniqueFor(int winnerCourse, Random& rng) {
    if (winnerCourse == 1) return u"逃げ";
    if (winnerCourse == 2) return rng.Chance(70) ? u"差し" : u"まくり";
    static const std::vector<std::u16string> kOuter = {u"まくり", u"まくり差し", u"差し", u"抜き"};
    return rng.Pick(kOuter);
}

// Plays one race: courses, starts, the finishing order drawn from the racers' strength, and the
// payouts that order earns. `special` bends the race into one of the cases the readers must meet.
inline RaceResult PlayRace(const Race& race, const Venue& venue, const std::vector<Racer>& racers, Random& rng) {
    RaceResult result;
    const Special special = race.special;

    // Courses: boat b in course b, except that an outer boat sometimes takes a course inside.
    std::array<int, 6> course = {1, 2, 3, 4, 5, 6};
    if (!race.fixedEntry && rng.Chance(20)) {
        int b = rng.Range(2, 5);  // 0-based boat that moves in by one
        std::swap(course[static_cast<std::size_t>(b)], course[static_cast<std::size_t>(b - 1)]);
    }

    static const double kCourseWeight[6] = {6.0, 2.4, 2.0, 1.6, 1.1, 0.8};
    std::array<double, 6> strength{};
    for (int b = 0; b < 6; ++b) {
        const Member& m = venue.members[static_cast<std::size_t>(race.boats[static_cast<std::size_t>(b)].member)];
        const Racer& r = racers[static_cast<std::size_t>(m.racer)];
        double rate = 1.0 + r.winRate100 / 100.0;
        strength[static_cast<std::size_t>(b)] = rate * rate * kCourseWeight[course[static_cast<std::size_t>(b)] - 1] *
                                                (0.8 + m.motorTopTwo100 / 10000.0);
    }

    // Boats that do not finish, with their codes.
    std::array<std::u16string, 6> code;
    auto markOut = [&](std::u16string c) {
        std::vector<int> open;
        for (int b = 1; b < 6; ++b)
            if (code[static_cast<std::size_t>(b)].empty()) open.push_back(b);
        int b = rng.Pick(open);
        code[static_cast<std::size_t>(b)] = std::move(c);
        return b;
    };
    if (special == Special::FlyingRefund) markOut(u"F ");
    if (special == Special::LateRefund) markOut(u"L ");
    if (special == Special::AbsentRefund) {
        int b = markOut(u"K ");
        strength[static_cast<std::size_t>(b)] = 0;  // no tickets were sold on an absent boat
    }
    if (special == Special::VoidRace) {
        code[0] = u"F ";
        markOut(u"F ");
        for (auto& c : code)
            if (c.empty()) c = u"S1";
    }
    if (special == Special::PairsVoid) {
        for (const char16_t* c : {u"F ", u"F ", u"F ", u"L ", u"K "}) markOut(c);
    }
    const RaceOdds odds = OddsFrom(strength);

    // Finishing order among the boats that finish: drawn by strength, one place after another.
    std::vector<int> finishers, others;
    for (int b = 0; b < 6; ++b) (code[static_cast<std::size_t>(b)].empty() ? finishers : others).push_back(b);
    std::vector<int> order;
    while (!finishers.empty()) {
        double total = 0;
        for (int b : finishers) total += strength[static_cast<std::size_t>(b)];
        double roll = rng.Unit() * total;
        std::size_t pick = finishers.size() - 1;
        for (std::size_t i = 0; i < finishers.size(); ++i) {
            roll -= strength[static_cast<std::size_t>(finishers[i])];
            if (roll < 0) {
                pick = i;
                break;
            }
        }
        order.push_back(finishers[pick]);
        finishers.erase(finishers.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    const int finisherCount = static_cast<int>(order.size());
    // Disqualified boats before the refunded ones, as the official sheets list them.
    std::stable_sort(others.begin(), others.end(), [&](int a, int b) {
        return code[static_cast<std::size_t>(a)] == u"S1" && code[static_cast<std::size_t>(b)] != u"S1";
    });
    order.insert(order.end(), others.begin(), others.end());

    int raceTime = rng.Range(1080, 1119);
    for (int place = 0; place < 6; ++place) {
        const int b = order[static_cast<std::size_t>(place)];
        const Member& m = venue.members[static_cast<std::size_t>(race.boats[static_cast<std::size_t>(b)].member)];
        const Racer& r = racers[static_cast<std::size_t>(m.racer)];
        FinishLine line;
        line.boat = b + 1;
        line.code = code[static_cast<std::size_t>(b)];
        if (line.code.empty()) {
            int shown = place + 1;
            if (special == Special::DeadHeatFirst && place == 1) shown = 1;
            if (special == Special::DeadHeatSecond && place == 2) shown = 2;
            line.code = std::u16string{u'0', static_cast<char16_t>(u'0' + shown)};
        }
        line.exhibition100 = rng.Range(670, 705);
        if (line.code != u"K ") {
            line.course = course[static_cast<std::size_t>(b)];
            line.st100 = std::clamp(r.st100 + rng.Range(-6, 8), 1, 35);
        }
        if (line.code == u"F ") {
            line.startMark = u'F';
            line.st100 = rng.Range(1, 4);
        }
        if (line.code == u"L ") {
            line.startMark = u'L';
            line.st100 = rng.Range(101, 140);
        }
        if (line.code == u"K ") line.exhibition100 = 0;
        if (place < finisherCount && place < 4) {
            bool tied = (special == Special::DeadHeatFirst && place == 1) || (special == Special::DeadHeatSecond && place == 2);
            if (place > 0 && !tied) raceTime += rng.Range(3, 25);
            line.raceTimeTenths = raceTime;
        }
        line.shifted = special == Special::ColumnShift && place == 2;
        result.lines.push_back(line);
    }

    const int first = order[0], second = order[1], third = order[2];
    if (special == Special::VoidRace) {
        result.outcome = Outcome::Void;
        return result;
    }
    result.technique = special == Special::PairsVoid ? u"恵まれ" : TechniqueFor(course[static_cast<std::size_t>(first)], rng);
    result.techniqueInExactaLine = special == Special::TechniqueInExactaLine;
    result.emptyLineBeforePairs = special == Special::EmptyLineBeforePairs;

    // Win and place.
    if (special == Special::SpecialWinPayout) {
        result.specialWin = 70;
    } else {
        result.win.push_back({first + 1, PayoutFor(odds.win[static_cast<std::size_t>(first)], 99990)});
        if (special == Special::DeadHeatFirst)
            result.win.push_back({second + 1, PayoutFor(odds.win[static_cast<std::size_t>(second)], 99990)});
    }
    if (special == Special::PairsVoid) {
        result.outcome = Outcome::PairsVoid;
        result.placeVoid = true;
        return result;
    }
    std::vector<int> placeBoats = {first, second};
    if (special == Special::DeadHeatSecond) placeBoats.push_back(third);
    for (int b : placeBoats) result.place.push_back({b + 1, PayoutFor(odds.Place(b), 99990)});

    // Exacta and quinella: first with second, and in a dead heat the other tied combination too.
    std::vector<std::pair<int, int>> pairs = {{first, second}};
    if (special == Special::DeadHeatSecond) pairs.push_back({first, third});
    if (special == Special::DeadHeatFirst) pairs.push_back({second, first});
    for (auto [a, b] : pairs) {
        if (race.SellsExacta())
            result.exacta.push_back({Combination(a + 1, b + 1),
                                     PayoutFor(odds.exacta[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)], 9999990),
                                     odds.ExactaPopularity(a, b)});
        if (race.SellsQuinella() && !(special == Special::DeadHeatFirst && a == second)) {
            int lo = std::min(a, b), hi = std::max(a, b);
            result.quinella.push_back({Combination(lo + 1, hi + 1), PayoutFor(odds.Quinella(lo, hi), 9999990),
                                       odds.QuinellaPopularity(lo, hi)});
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The whole day

// Role of each venue block by its place in the file (see the generator's header comment).
inline Special SpecialFor(std::size_t block, int race) {
    if (block == 0) {
        switch (race) {
            case 2: return Special::FlyingRefund;
            case 3: return Special::DeadHeatSecond;
            case 5: return Special::VoidRace;
            case 9: return Special::PairsVoid;
            default: return Special::None;
        }
    }
    if (block == 3) {
        switch (race) {
            case 2: return Special::EmptyLineBeforePairs;
            case 4: return Special::DeadHeatFirst;
            case 6: return Special::LateRefund;
            case 7: return Special::AbsentRefund;
            case 8: return Special::ColumnShift;
            case 10: return Special::TechniqueInExactaLine;
            case 11: return Special::SpecialWinPayout;
            default: return Special::None;
        }
    }
    return Special::None;
}

inline void MakeVenue(RaceDay& day, Venue& venue, std::size_t block, std::vector<int>& freeRacers, Random& rng) {
    venue.meetingDay = rng.Range(1, 6);
    venue.title = rng.Pick(MeetingTitles());
    if (!venue.hasData) return;
    const int raceCount = block == 3 ? 11 : 12;

    // The roster: about one racer for every one and a half rides, one of them a newcomer.
    const int rosterSize = raceCount * 6 * 2 / 3;
    std::vector<int> motors, boats;
    for (int n = 1; n <= 80; ++n) motors.push_back(n);
    boats = motors;
    rng.Shuffle(motors);
    rng.Shuffle(boats);
    std::vector<int> roster;
    if (block == 0) {
        auto twin = std::find_if(day.racers.begin(), day.racers.end(),
                                 [&](const Racer& r) { return r.number == day.duplicatedNumber; });
        int index = static_cast<int>(twin - day.racers.begin());
        roster.push_back(index);
        freeRacers.erase(std::remove(freeRacers.begin(), freeRacers.end(), index), freeRacers.end());
    }
    while (static_cast<int>(roster.size()) < rosterSize - 1) {
        roster.push_back(freeRacers.back());
        freeRacers.pop_back();
    }
    day.racers.push_back(MakeNewcomer(5300 + venue.number * 3 + rng.Range(0, 2), day.year, rng));
    roster.push_back(static_cast<int>(day.racers.size()) - 1);
    for (std::size_t i = 0; i < roster.size(); ++i)
        venue.members.push_back(MakeMember(roster[i], day.racers[static_cast<std::size_t>(roster[i])], motors[i], boats[i],
                                           venue.meetingDay, rng));

    std::vector<std::pair<int, int>> preset;
    if (block == 0) preset = {{3, 0}, {5, static_cast<int>(roster.size()) - 1}};  // the twin and the newcomer
    DealRaces(venue, raceCount, rng, preset);

    int minutes = rng.Chance(25) ? 15 * 60 + rng.Range(0, 30) : 10 * 60 + rng.Range(0, 40);
    for (Race& race : venue.races) {
        race.name = RaceName(race.number, raceCount, venue.meetingDay);
        race.fixedEntry = (block == 0 && race.number == 1) || rng.Chance(12);
        race.betTypes = BetTypesFor(race.number);
        race.closeHour = minutes / 60;
        race.closeMinute = minutes % 60;
        minutes += rng.Range(24, 32);
        race.special = SpecialFor(block, race.number);
        race.result = PlayRace(race, venue, day.racers, rng);
    }
    if (venue.results == VenueResults::Unfinished) venue.finishedRaces = 8;
}

// `allFinished`: every venue's results are in (block 5 finished too), as in the results file of a
// day that is over.
// The racers come from `seed`; the venues, races and results from the same stream, or from
// `raceSeed` when given (days of one racer pool with races of their own).
inline RaceDay MakeRaceDay(std::uint64_t seed, int venueCount, int year, int month, int dayOfMonth,
                           bool allFinished = false, std::optional<std::uint64_t> raceSeed = std::nullopt) {
    Random rng(seed);
    RaceDay day;
    day.year = year;
    day.month = month;
    day.day = dayOfMonth;
    MakeRacers(day, rng);
    if (raceSeed) rng = Random(*raceSeed);

    // Racers free to ride, in random order (the newcomers are added per venue).
    std::vector<int> freeRacers;
    for (int i = 0; i < static_cast<int>(day.racers.size()); ++i)
        if (day.racers[static_cast<std::size_t>(i)].number != day.duplicatedNumber) freeRacers.push_back(i);
    rng.Shuffle(freeRacers);

    std::vector<int> numbers = PickVenueNumbers(venueCount, rng);
    for (std::size_t block = 0; block < numbers.size(); ++block) {
        Venue venue;
        venue.number = numbers[block];
        venue.hasData = block != 2;
        venue.results = block == 1   ? VenueResults::Cancelled
                        : block == 2 ? VenueResults::NotPublished
                        : block == 4 && !allFinished ? VenueResults::Unfinished
                                     : VenueResults::Finished;
        MakeVenue(day, venue, block, freeRacers, rng);
        day.venues.push_back(std::move(venue));
    }
    return day;
}

}  // namespace gen
