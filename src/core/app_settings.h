// The values the program keeps in its settings file "AquaProg.ini", typed: every section and key
// the program reads or writes is named here and nowhere else. The file itself is read and written
// by core/settings.h (its rules: line breaks refused, the file replaced whole through a temporary
// file, other sections, keys and comments kept).
//
// A value is the file's own text, "" for a missing key; what an empty value stands for is given
// beside it (the defaults below, or the user of the value for folders that depend on where the
// program runs). Writing puts down only the values that differ from the file's, so an untouched
// default never enters the file and a later change of it still applies.
#pragma once

#include <string>
#include <string_view>

namespace ap {

// What an empty value stands for.
inline constexpr char16_t kDefaultOutputFormat[] = u"1";  // F_Format: Aquaprognosis's own format
inline constexpr char16_t kOutputFormatOwn[] = u"1";
inline constexpr char16_t kOutputFormatCommon[] = u"2";

struct AppSettings {
    // [PATH]
    std::u16string FanData{};      // FanDATA: the racer file's name
    std::u16string FanPath{};      // FanPATH: its folder, with its trailing separator ("" the program's folder)
    std::u16string DataPath{};     // DataPATH: the folder of the race files ("" the program's folder)
    std::u16string OutputFormat{}; // F_Format: "1" own, "2" common ("" kDefaultOutputFormat)
    std::u16string ModelFile{};    // ModelFile: the learned model ("" the default name, then the shipped one)
    std::u16string HistoryDb{};    // HistoryDB: the race history ("" the default name)
    // [WEB]
    std::u16string HomePage{};     // HomePage ("" the program's own address)
    // [DOWNLOAD]: the address bases of the official files ("" the official address)
    std::u16string EntryUrl{};     // EntryURL
    std::u16string ResultsUrl{};   // ResultsURL
    std::u16string RacerUrl{};     // RacerURL
    std::u16string OddsUrl{};      // OddsURL: the base of the odds pages
    // [BACKTEST]: the back-test window's last choices
    std::u16string BacktestFolder{};   // DataPATH
    std::u16string BacktestFrom{};     // From, YYYY-MM-DD
    std::u16string BacktestTo{};       // To, YYYY-MM-DD
    std::u16string BacktestFanKind{};  // FanKind: "0" no racer file, "1" a file, "2" a folder
    std::u16string BacktestFan{};      // Fan
    // [ODDS]
    std::u16string OddsMargin{};       // Margin: the expected return above which a ticket is marked ("" 1.0)

    bool operator==(const AppSettings&) const = default;
};

// The values of the settings file in `folder` ("" for each when the file is missing or larger than
// kMaxSettingsFileBytes; SettingsFileTooLarge tells the latter).
AppSettings ReadAppSettings(std::u16string_view folder);

// Writes the values of `settings` that differ from those of the file in `folder`, all in one
// replacement of the file, in the order of the members above; nothing when none differs. Raises
// as WriteIniValues does (SettingsValueRefused, AppError) and then leaves the file as it was.
void WriteAppSettings(const AppSettings& settings, std::u16string_view folder);

}  // namespace ap
