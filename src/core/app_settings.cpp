/*
 * Maps each settings key to an AppSettings member through the kKeys table, so a read fills members
 * by index and a write compares them one by one. WriteAppSettings first calls ReadAppSettings, so
 * it always compares against the file as it is at that moment.
 */
#include "core/app_settings.h"

#include <vector>

#include "core/settings.h"

namespace ap {
namespace {

// One settings entry: its section, its key name and the AppSettings member it fills. The same key
// name may appear under another section, as DataPATH does under BACKTEST.
struct Key {
    const char16_t* section;
    const char16_t* name;
    std::u16string AppSettings::*value;
};

// Every key of the settings file, in the order a write adds missing keys to their section.
constexpr Key kKeys[] = {
    {kSettingsSection, u"DataPATH", &AppSettings::DataPath},
    {kSettingsSection, u"FanDATA", &AppSettings::FanData},
    {kSettingsSection, u"FanPATH", &AppSettings::FanPath},
    {kSettingsSection, u"F_Format", &AppSettings::OutputFormat},
    {kSettingsSection, u"ModelFile", &AppSettings::ModelFile},
    {kSettingsSection, u"HistoryDB", &AppSettings::HistoryDb},
    {u"WEB", u"HomePage", &AppSettings::HomePage},
    {u"DOWNLOAD", u"EntryURL", &AppSettings::EntryUrl},
    {u"DOWNLOAD", u"ResultsURL", &AppSettings::ResultsUrl},
    {u"DOWNLOAD", u"RacerURL", &AppSettings::RacerUrl},
    {u"DOWNLOAD", u"OddsURL", &AppSettings::OddsUrl},
    {u"BACKTEST", u"DataPATH", &AppSettings::BacktestFolder},
    {u"BACKTEST", u"From", &AppSettings::BacktestFrom},
    {u"BACKTEST", u"To", &AppSettings::BacktestTo},
    {u"BACKTEST", u"FanKind", &AppSettings::BacktestFanKind},
    {u"BACKTEST", u"Fan", &AppSettings::BacktestFan},
    {u"ODDS", u"Margin", &AppSettings::OddsMargin},
};

}  // namespace

AppSettings ReadAppSettings(std::u16string_view folder) {
    std::vector<IniKey> keys;
    for (const Key& k : kKeys) keys.push_back({k.section, k.name});
    std::vector<std::u16string> values = ReadIniValues(keys, folder);
    AppSettings s;
    // Relies on ReadIniValues giving one value per key in the order of keys, so values[i] belongs
    // to kKeys[i].
    for (size_t i = 0; i < keys.size(); ++i) s.*kKeys[i].value = std::move(values[i]);
    return s;
}

void WriteAppSettings(const AppSettings& settings, std::u16string_view folder) {
    const AppSettings now = ReadAppSettings(folder);
    std::vector<IniValue> changed;
    // An equal value is left out, so a key still missing from the file stays missing and only
    // changed keys are written, in kKeys order.
    for (const Key& k : kKeys)
        if (settings.*k.value != now.*k.value) changed.push_back({k.section, k.name, settings.*k.value});
    WriteIniValues(changed, folder);
}

}  // namespace ap
