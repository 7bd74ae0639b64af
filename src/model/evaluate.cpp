/*
 * Scores a forecaster on stored races. Evaluate first reads the year before the span, feeding
 * every race into a RacerPast and counting each usable race's winning boat number for the
 * baseline. It then reads the span in 31-day chunks and splits each chunk into days. Each usable
 * race is forecast from its features and turned by Score into the probabilities given to the
 * actual placings, and AddRace adds it to the totals, to its month and to the reliability bins.
 * Only after a whole day is scored are its races added to the past.
 */
#include "model/evaluate.h"

#include <algorithm>
#include <cmath>

namespace ap {
namespace {

constexpr int kPastDays = 365;   // the features' and the baseline's look back
// Reading a month at a time bounds how many races are held at once, whatever the length of the
// span.
constexpr int kDaysPerRead = 31;  // days of the span read from the database at a time
constexpr int kReliabilityBins = 10;

// max_element returns the first of equal maxima, so a tie goes to the lower boat number. The
// result is 1-based.
int MostLikely(const WinProbabilities& p) {
    return static_cast<int>(std::max_element(p.begin(), p.end()) - p.begin()) + 1;
}

// The boats placed first, second and third (0 where no single boat has that place).
std::array<int, 3> Placed(const HistoryRace& race) {
    std::array<int, 3> placed{};
    for (int place = 1; place <= 3; ++place) {
        int boat = 0, count = 0;
        for (const HistoryBoat& b : race.Boats)
            if (b.Place == place) boat = b.Boat, ++count;
        // A dead heat (two boats with the same place) or a place nobody holds leaves 0, and the
        // later places are then not scored.
        placed[place - 1] = count == 1 ? boat : 0;
    }
    return placed;
}

// What the forecast gave to what happened in the race.
RaceEvaluation Score(const HistoryRace& race, const RaceProbabilities& p) {
    RaceEvaluation e{race.Date, race.Venue, race.Race, Placed(race), p.Win, 0, 0, 0, 0};
    const std::array<int, 3>& placed = e.Placed;
    // Without a known second place, Second, Third, Exacta and Trifecta all stay 0.
    if (placed[1] == 0) return e;
    double afterWinner = 0;
    // afterWinner adds up every exacta that starts with the winner, giving the forecast's chance
    // that the winner wins. Dividing the winning exacta by it gives the second place given the
    // winner. Example: exacta 1-2 at 0.12 and all 1-x at 0.40 give Second = 0.3.
    for (const Combination& c : p.Exacta) {
        if (c.Boats[0] != placed[0]) continue;
        afterWinner += c.Probability;
        if (c.Boats[1] == placed[1]) e.Exacta = c.Probability;
    }
    e.Second = afterWinner > 0 ? e.Exacta / afterWinner : 0;
    if (placed[2] == 0) return e;
    double afterTwo = 0;
    // Same conditioning one place further on: the trifecta that won, divided by all trifectas that
    // share its first two boats.
    for (const Combination& c : p.Trifecta) {
        if (c.Boats[0] != placed[0] || c.Boats[1] != placed[1]) continue;
        afterTwo += c.Probability;
        if (c.Boats[2] == placed[2]) e.Trifecta = c.Probability;
    }
    e.Third = afterTwo > 0 ? e.Trifecta / afterTwo : 0;
    return e;
}

// Indexes Win and the baseline with winner - 1, so it expects Placed[0] to be 1..6. Evaluate calls
// it only for races that pass IsUsableRace.
void AddRace(EvaluationFigures& f, const RaceEvaluation& e, const WinProbabilities& baseline) {
    const int winner = e.Placed[0];
    ++f.Races;
    f.Winner.Add(e.Win[winner - 1]);
    f.BaselineWinner.Add(baseline[winner - 1]);
    f.Top1 += MostLikely(e.Win) == winner;
    f.BaselineTop1 += MostLikely(baseline) == winner;
    // Second, Exacta, Third and Trifecta get entries only when their places are known, so their
    // Races counts can be lower than f.Races.
    if (e.Placed[1] == 0) return;
    f.Second.Add(e.Second);
    f.Exacta.Add(e.Exacta);
    if (e.Placed[2] == 0) return;
    f.Third.Add(e.Third);
    f.Trifecta.Add(e.Trifecta);
}

}  // namespace

// The floor keeps a zero probability finite: -ln(1e-12) is about 27.6 per race.
void LogLoss::Add(double probability) {
    ++Races;
    Sum -= std::log(std::max(probability, 1e-12));
}

// Example: model mean 1.50 and baseline mean 1.70 give 1 - 1.50 / 1.70, about 0.118. With no
// baseline races the gain is 0.
double EvaluationFigures::WinnerGain() const {
    const double base = BaselineWinner.Mean();
    return base > 0 ? 1 - Winner.Mean() / base : 0;
}

Evaluation Evaluate(const RaceHistory& history, int from, int to, const RaceForecaster& forecast,
                    const std::function<void(int)>& progress) {
    Evaluation e;
    e.From = from;
    e.To = to;
    for (int i = 0; i < kReliabilityBins; ++i)
        e.Reliability.push_back({i / static_cast<double>(kReliabilityBins), (i + 1) / static_cast<double>(kReliabilityBins), 0, 0, 0});
    if (from > to) return e;

    // The year before the span: the racers' past (results only) and the baseline's wins.
    RacerPast past;
    const int first = DayNumber(from);
    std::array<long long, kHistoryBoats> wins{};
    // Only usable races count toward the baseline, but every race goes into the past, so features
    // see the same racers' history either way.
    history.ReadRaceResults(DateOfDayNumber(first - kPastDays), DateOfDayNumber(first - 1), [&](const HistoryRace& race) {
        if (IsUsableRace(race)) {
            ++e.BaselineRaces;
            ++wins[Placed(race)[0] - 1];
        }
        past.Add(race);
    });
    // With no usable race in the year before, each boat gets 1/6.
    for (int b = 0; b < kHistoryBoats; ++b)
        e.Baseline[b] = e.BaselineRaces ? static_cast<double>(wins[b]) / static_cast<double>(e.BaselineRaces) : 1.0 / kHistoryBoats;

    // The span, a day at a time: every race of a day is scored before the day joins the past.
    auto scoreDay = [&](std::vector<HistoryRace>::const_iterator begin, std::vector<HistoryRace>::const_iterator end) {
        for (auto it = begin; it != end; ++it) {
            if (!IsUsableRace(*it)) continue;
            const RaceEvaluation r = Score(*it, forecast(RaceFeatures(*it, past)));
            AddRace(e.Total, r, e.Baseline);
            // yyyymmdd / 100 gives yyyymm, e.g. 20240315 becomes 202403. A new month entry is
            // started whenever the month changes, so months stay in order only while races arrive
            // in date order.
            const int month = r.Date / 100;
            if (e.Months.empty() || e.Months.back().Month != month) e.Months.push_back({month, {}});
            AddRace(e.Months.back().Figures, r, e.Baseline);
            for (int b = 0; b < kHistoryBoats; ++b) {
                // Example: a probability of 0.37 goes to bin 3. A probability of 1.0 gives 10,
                // which the clamp moves into bin 9.
                ReliabilityBin& bin = e.Reliability[std::clamp(static_cast<int>(r.Win[b] * kReliabilityBins), 0, kReliabilityBins - 1)];
                ++bin.Boats;
                bin.MeanForecast += r.Win[b];
                // This adds 1 per winning boat here. The loop after the span turns the sum into a
                // share.
                bin.WinShare += r.Placed[0] == b + 1;
            }
            e.Races.push_back(r);
        }
        for (auto it = begin; it != end; ++it) past.Add(*it);
        // The callback gets the day's date once for each day that has races.
        if (progress && begin != end) progress(begin->Date);
    };
    // Example: a 70-day span is read as 31 + 31 + 8 days, the last chunk ending at lastDay.
    for (int day = first, lastDay = DayNumber(to); day <= lastDay; day += kDaysPerRead) {
        const std::vector<HistoryRace> races =
            history.Races(DateOfDayNumber(day), DateOfDayNumber(std::min(day + kDaysPerRead - 1, lastDay)));
        for (auto begin = races.begin(); begin != races.end();) {
            // Each day is the run of adjacent races with equal Date, so it relies on a day's races
            // coming together from Races.
            auto end = std::find_if(begin, races.end(), [&](const HistoryRace& r) { return r.Date != begin->Date; });
            scoreDay(begin, end);
            begin = end;
        }
    }
    // Sums become means. Empty bins keep zeros.
    for (ReliabilityBin& bin : e.Reliability)
        if (bin.Boats) {
            bin.MeanForecast /= bin.Boats;
            bin.WinShare /= bin.Boats;
        }
    return e;
}

Evaluation Evaluate(const RaceHistory& history, int from, int to, const WinModel& model,
                    const std::function<void(int)>& progress) {
    // The lambda keeps a reference to model, which outlives the call it is used in.
    return Evaluate(history, from, to, [&model](const RaceFeatureRows& rows) { return model.PredictRace(rows); }, progress);
}

}  // namespace ap
