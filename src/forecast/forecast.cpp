/*
 * Builds one Forecast value in a fixed order. It joins each boat's racer first. In interactive
 * mode it then adds the motor and boat bars, the course-entry forecast and the start and
 * development pictures. In both modes it finishes with the score table and the picks. Later steps
 * read what earlier ones wrote, so the racer join must come first and the entry prediction must
 * exist before the development picture is drawn.
 */
#include "forecast/forecast.h"

#include "core/text.h"
#include "forecast/race_card.h"

namespace ap {
namespace {

void JoinRacers(std::span<const RacerRecord> racers, const RaceCard& card, Forecast& forecast) {
    for (int b = 0; b < 6; ++b) forecast.Racers[b] = JoinRacer(racers, card.N_No[b]);
}

void ForecastCourseEntry(const RaceCard& card, Forecast& forecast) {
    forecast.FixedEntry = card.FixedEntryMark == u"進入固定";
    for (int b = 0; b < 6; ++b) {
        const RacerJoin& racer = forecast.Racers[b];
        forecast.Shares[b] = ComputeCourseShares(racer.CourseStarts);
        forecast.Coce[b] = ShareBar(forecast.Shares[b]);
        // The transposed copy is indexed by course first and boat second.
        for (int k = 0; k < 6; ++k) forecast.CourseEntryPercent[k][b] = forecast.Shares[b].Percent[k];
        forecast.AverageCourse[b] = AverageCourse(forecast.Shares[b]);
        forecast.EntryScore[b] = EntryScore(forecast.Shares[b], racer.AbilityIndex);
    }
    // EntryScore is in boat order, so the default PredictedEntry of 1 to 6 pairs each score with
    // its own boat before sorting.
    forecast.Entry = PredictEntry(forecast.EntryScore);
    // A fixed-entry race is drawn in boat order, but the score order stays the prediction.
    forecast.Formation = DrawFormation(forecast.Entry, forecast.FixedEntry);
}

void ScoreBoats(const RaceCard& card, Forecast& forecast) {
    ScoreTable& table = forecast.Scores;
    for (int b = 0; b < 6; ++b) {
        const RacerJoin& racer = forecast.Racers[b];
        const ScoreInputs in = ReadScoreInputs(racer.AbilityIndex, card.Z_Win[b], card.Z_Fuku[b], card.T_Win[b],
                                               card.T_Fuku[b], racer.A_Start, card.M_Fuku[b]);
        table.Y_Name[b] = card.N_Name[b];
        table.Pow[b] = PowCaption(in);
        table.Mt[b] = MtCaption(in);
        table.St[b] = StCaption(in);
        table.TotalScoreOfBoat[b] = TotalScoreOf(in);
        table.Total[b] = IntegerText(static_cast<long long>(table.TotalScoreOfBoat[b]));
    }
    // Ranking runs only after all six totals are filled.
    RankBoats(table);
}

}  // namespace

Forecast ForecastRace(std::span<const RacerRecord> racers, const RaceCard& card, int mode) {
    Forecast forecast;
    // Any mode other than 1 counts as forecast output.
    forecast.Mode = mode == kForecastInteractive ? kForecastInteractive : kForecastOutput;

    JoinRacers(racers, card, forecast);
    if (forecast.Mode == kForecastInteractive) {
        for (int b = 0; b < 6; ++b) forecast.Bars[b] = MotorAndBoatBars(card.M_Fuku[b], card.B_Fuku[b]);
        ForecastCourseEntry(card, forecast);
        forecast.Development = DrawStartAndDevelopment(forecast.Entry, forecast.Racers, card.M_Fuku);
    }
    ScoreBoats(card, forecast);
    forecast.Picks = ChoosePicks(forecast.Scores.TotalScore, forecast.Scores.RankBoat);
    return forecast;
}

Forecast ForecastRace(const RaceDay& day, std::span<const RacerRecord> racers, RaceRef at, int mode) {
    return ForecastRace(racers, ReadRaceCard(day, racers, at), mode);
}

}  // namespace ap
