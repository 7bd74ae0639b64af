/*
 * Builds the JSON text that the card command prints for one race. Small helpers turn UTF-16 texts,
 * number arrays, panel pictures and labels into nlohmann ordered_json values. CardJson then writes
 * the keys in a fixed order: the venue header, the race card fields, the forecast values, the
 * result summary and panel, and last the optional model section. Ordered json keeps keys in the
 * order they are inserted, so the output follows the order of the code. The model section is
 * compiled only when AQ_BATCH_LITE is not defined.
 */
#include "batch/card_json.h"

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "results/result_panel.h"
#include "model/model_forecast.h"

namespace ap {
namespace {

using json = nlohmann::ordered_json;

// UTF-16 texts from the race day become UTF-8 strings, as every text in the object is.
json Text(std::u16string_view text) { return ToUtf8(text); }

template <typename Array>
json Texts(const Array& texts) {
    // Starting from json::array() makes an empty input come out as [] instead of null.
    json list = json::array();
    for (const auto& t : texts) list.push_back(ToUtf8(t));
    return list;
}

template <typename Array>
json Numbers(const Array& values) {
    json list = json::array();
    for (const auto& v : values) list.push_back(v);
    return list;
}

// A picture of the main window placed at (Left, Top) twips.
json Position(double left, double top) { return json{{"Left", left}, {"Top", top}}; }

json Picture(const PanelPicture& p) { return json{{"Boat", p.Boat}, {"Visible", p.Visible}}; }
json Label(const PanelLabel& l) { return json{{"Caption", Text(l.Caption)}, {"Visible", l.Visible}}; }

#ifndef AQ_BATCH_LITE
// With the estimated returns where the model file holds the public's model of the payouts.
json CombinationsJson(const std::vector<Combination>& list, const std::vector<double>& returns) {
    // The returns list may be shorter than the combination list. For example, 10 trifectas with 3
    // returns give estimated_return on the first 3 entries only.
    json out = json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        json c{{"combination", CombinationText(list[i])}, {"probability", list[i].Probability}};
        if (i < returns.size()) c["estimated_return"] = returns[i];
        out.push_back(std::move(c));
    }
    return out;
}

json ModelJson(const ModelForecast& m) {
    // An unavailable model gets only the available and message keys, with no win, exactas or
    // trifectas.
    if (!m.Available) return json{{"available", false}, {"message", Text(m.Unavailable)}};
    return json{{"available", true},
                {"win", Numbers(m.Win)},
                {"exactas", CombinationsJson(m.TopExactas, m.ExactaReturns)},
                {"trifectas", CombinationsJson(m.TopTrifectas, m.TrifectaReturns)}};
}
#endif

// Each R_Henkan picture becomes a Boat/Visible object, and an absent Failure becomes JSON null
// rather than a missing key.
json PanelJson(const ResultPanel& p) {
    json pictures = json::array();
    for (const PanelPicture& r : p.R_Henkan) pictures.push_back(Picture(r));
    return json{
        {"Picture3Visible", p.Picture3Visible},
        {"Command1Visible", p.Command1Visible},
        {"HitColours", p.HitColours},
        {"Result1", Picture(p.Result1)},
        {"Result2", Picture(p.Result2)},
        {"Result3", Picture(p.Result3)},
        {"Result4", Picture(p.Result4)},
        {"Ya", Numbers(p.Ya)},
        {"Haitou1", Label(p.Haitou1)},
        {"Haitou2", Label(p.Haitou2)},
        {"R_Ninki1", Label(p.R_Ninki1)},
        {"R_Ninki2", Label(p.R_Ninki2)},
        {"R_Henkan", pictures},
        {"ShowTekityu", p.ShowTekityu},
        {"HitState", p.HitState},
        {"DeadHeat", p.DeadHeat},
        {"Status", Text(p.Status)},
        {"Failure", p.Failure ? Text(p.Failure->Text) : json(nullptr)},
    };
}

}  // namespace

std::string CardJson(const RaceDay& day, const RaceCard& card, const Forecast& f,
                     const std::array<std::u16string, 10>& resultSummary, const ResultPanel* panel,
                     const ModelForecast* model) {
    // The venue number comes from the card's slot in the day, and the venue name is looked up from
    // that number.
    const int venue = VenueNumberOfSlot(day, card.slot);
    json j;
    j["Venue"] = venue;
    j["Jyo"] = Text(VenueName(venue));
    j["Title"] = Text(Trim(day.VenueTitleLine(card.slot)));
    j["Hizuke"] = Text(Left(day.VenueDateLine(card.slot), 44));
    j["WK_Race"] = card.race;

    // The race card.
    j["Race"] = Text(card.Race);
    j["Race_Name"] = Text(card.Race_Name);
    j["FixedEntryMark"] = Text(card.FixedEntryMark);
    j["Tel_Time"] = Text(card.Tel_Time);
    j["Toriatukai"] = Text(card.Toriatukai);
    j["N_No"] = Texts(card.N_No);
    j["N_Name"] = Texts(card.N_Name);
    j["N_Nen"] = Texts(card.N_Nen);
    j["N_DATA1"] = Texts(card.N_DATA1);
    j["N_Weight"] = Texts(card.N_Weight);
    j["N_CLASS"] = Texts(card.N_CLASS);
    j["Z_Win"] = Texts(card.Z_Win);
    j["Z_Fuku"] = Texts(card.Z_Fuku);
    j["T_Win"] = Texts(card.T_Win);
    j["T_Fuku"] = Texts(card.T_Fuku);
    j["M_No"] = Texts(card.M_No);
    j["M_Fuku"] = Texts(card.M_Fuku);
    j["B_No"] = Texts(card.B_No);
    j["B_Fuku"] = Texts(card.B_Fuku);
    // The six result arrays are kept zero-based in Res but keyed from one, so card.Res[0] is
    // written as "Res_1".
    for (int k = 1; k <= 6; ++k) j["Res_" + std::to_string(k)] = Texts(card.Res[k - 1]);
    j["Hayami"] = Texts(card.Hayami);

    // The forecast.
    json aStart = json::array();
    // A_Start follows the order of f.Racers.
    for (const RacerJoin& r : f.Racers) aStart.push_back(ToUtf8(r.A_Start));
    j["A_Start"] = aStart;
    j["TotalScore"] = Numbers(f.Scores.TotalScoreOfBoat);
    j["Total"] = Texts(f.Scores.Total);
    j["RankBoat"] = Numbers(f.Scores.RankBoat);
    j["Ninki"] = Texts(f.Scores.Ninki);
    j["Pow"] = Texts(f.Scores.Pow);
    j["Mt"] = Texts(f.Scores.Mt);
    j["St"] = Texts(f.Scores.St);
    json percent = json::array();
    // Each entry of CourseEntryPercent becomes its own inner array, giving an array of arrays.
    for (const auto& course : f.CourseEntryPercent) percent.push_back(Numbers(course));
    j["CourseEntryPercent"] = percent;
    j["PredictedEntry"] = Numbers(f.Entry.PredictedEntry);
    j["FirstDashCourse"] = f.Entry.FirstDashCourse;
    j["Comment"] = Texts(f.Development.Comment);
    json fune1 = json::array(), fune2 = json::array(), fune3 = json::array();
    // The loop covers exactly six boats. All three formations share FuneTop[b] as Top; Fune1 takes
    // Left from Formation, while Fune2 and Fune3 take it from Development.
    for (int b = 0; b < 6; ++b) {
        const double top = f.Formation.FuneTop[b];
        fune1.push_back(Position(f.Formation.Fune1Left[b], top));
        fune2.push_back(Position(f.Development.Fune2Left[b], top));
        fune3.push_back(Position(f.Development.Fune3Left[b], top));
    }
    j["Fune1"] = fune1;
    j["Fune2"] = fune2;
    j["Fune3"] = fune3;
    j["PickPattern"] = f.Picks.PickPattern;
    j["ForecastPicksText"] = Text(f.Picks.ForecastPicksText);
    j["ForecastExactaList"] = Text(f.Picks.ForecastExactaList);
    j["ForecastVerdict"] = Text(f.Picks.ForecastVerdict);

    // The result: entries 1 to 9 of the summary, and the panel when the day's results were found.
    json summary = json::array();
    // Only indices 1 to 9 of the 10-entry summary are written; entry 0 is left out.
    for (int e = 1; e <= 9; ++e) summary.push_back(ToUtf8(resultSummary[e]));
    j["ResultSummary"] = summary;
    j["ResultPanel"] = panel ? PanelJson(*panel) : json(nullptr);
#ifndef AQ_BATCH_LITE
    // Without the model library a card with a model forecast is the other program's to write.
    if (model) j["model"] = ModelJson(*model);
#else
    (void)model;
#endif
    // The output is indented by two spaces and does not escape non-ASCII, so UTF-8 text stays as
    // it is. The replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing.
    return j.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace ap
