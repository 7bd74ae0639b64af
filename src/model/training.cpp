/*
 * Trains and judges gradient-boosted race models through the XGBoost C API, with the loss supplied
 * by hand instead of a built-in objective. A FeatureTable holds kHistoryBoats consecutive rows per
 * race. Each boosting round predicts the raw margins, turns each race's (or place group's) margins
 * into a softmax, and passes the conditional-logit gradients to XGBoosterBoostOneIter.
 * TrainWinModel boosts with early stopping on the validation winner log-loss and slices the
 * booster to the best round count. It then fits the temperature and, at that temperature, the
 * place powers on the validation races by golden-section search. The place model runs the same
 * loop over the groups BuildPlaceTable makes, and the judging functions turn per-race
 * probabilities into log-losses, hit shares, reliability bins and bet thresholds.
 */
#include "model/training.h"
#include "model/xgboost_error.h"

#include <xgboost/c_api.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace ap {
namespace {

// Routes every C API status through CheckXGBoost, so all XGBoost calls below fail the same way.
void Check(int status) { CheckXGBoost(status); }

// Owns an XGBoost matrix.
class Matrix {
public:
    explicit Matrix(const FeatureTable& table) {
        // Precondition: Features holds Rows() * kFeatureCount values in row-major order; NaN is
        // the value XGBoost treats as missing.
        Check(XGDMatrixCreateFromMat(table.Features.data(), table.Rows(), kFeatureCount, NAN, &m_));
        std::vector<float> labels(table.Rows(), 0.f);
        // Race r's winner w sets row r * kHistoryBoats + w - 1; with six boats, race 2 won by boat
        // 3 sets row 14. Placed[0] must lie in 1..kHistoryBoats, which BuildFeatureTable ensures
        // because IsUsableRace requires exactly one winner.
        for (std::size_t r = 0; r < table.Races.size(); ++r) labels[r * kHistoryBoats + table.Races[r].Placed[0] - 1] = 1.f;
        Check(XGDMatrixSetFloatInfo(m_, "label", labels.data(), labels.size()));
    }
    ~Matrix() { XGDMatrixFree(m_); }
    // Copying is deleted so the matrix handle is freed exactly once.
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
    DMatrixHandle get() const { return m_; }

private:
    DMatrixHandle m_ = nullptr;
};

// Every matrix in `cache` is registered with the new booster; the caller owns the returned handle.
// base_score 0 makes the first round's margins all zero, so each race starts from a uniform
// softmax.
BoosterHandle NewBooster(const std::vector<DMatrixHandle>& cache, const TrainSettings& s) {
    BoosterHandle b = nullptr;
    Check(XGBoosterCreate(cache.data(), cache.size(), &b));
    // A failing parameter frees the booster before throwing, so no handle is left behind.
    auto set = [&](const char* k, const std::string& v) {
        if (XGBoosterSetParam(b, k, v.c_str()) != 0) {
            const std::string reason = XGBoostErrorText();
            XGBoosterFree(b);
            throw ModelError("XGBoost のエラー（" + reason + "）");
        }
    };
    // The trees learn a score per boat whose softmax over the race is the win probability: the
    // gradients come from the race's winner (SoftmaxGradients), not from a built-in objective.
    set("objective", "reg:squarederror");
    set("base_score", "0");
    set("tree_method", "hist");
    set("eta", std::to_string(s.LearningRate));
    set("max_depth", std::to_string(s.MaxDepth));
    set("min_child_weight", std::to_string(s.MinChildWeight));
    set("subsample", std::to_string(s.Subsample));
    set("colsample_bytree", std::to_string(s.ColumnSample));
    set("seed", std::to_string(s.Seed));
    set("nthread", std::to_string(s.Threads));
    set("verbosity", "1");
    return b;
}

// Mean winner log-loss of softmax(T * score) over the races of `table`.
double SoftmaxLogLoss(const FeatureTable& table, const std::vector<float>& scores, double t) {
    // Each race reads its kHistoryBoats scores from consecutive rows starting at r *
    // kHistoryBoats.
    double sum = 0;
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        std::array<double, kHistoryBoats> s{};
        for (int b = 0; b < kHistoryBoats; ++b) s[b] = scores[r * kHistoryBoats + b];
        const WinProbabilities p = SoftmaxOfScores(s, t);
        // The 1e-12 floor caps one race's loss at about 27.6 (-ln 1e-12), so a zero probability
        // cannot make the mean infinite.
        sum -= std::log(std::max(p[table.Races[r].Placed[0] - 1], 1e-12));
    }
    // An empty table gives 0 instead of dividing by zero.
    return table.Races.empty() ? 0 : sum / table.Races.size();
}

// The argument of `f` with the lowest value on lo..hi (golden-section search; f has one minimum).
double Minimise(double lo, double hi, const std::function<double(double)>& f) {
    // g is about 0.618, the golden-ratio fraction.
    const double g = (std::sqrt(5.0) - 1) / 2;
    // Two interior points a < b; for lo = 0.2 and hi = 3.0 they start at about 1.270 and 1.930.
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = f(a), fb = f(b);
    // Each step keeps 0.618 of the interval, so 40 steps shrink a width of 2.8 to about 1.2e-8.
    // With the two starting calls, f is evaluated 42 times in all.
    for (int i = 0; i < 40; ++i) {
        // When f(a) < f(b), the minimum lies in lo..b. The old a becomes the new b and keeps its
        // value, so each step needs only one new evaluation; the else branch mirrors this on
        // a..hi.
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = f(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = f(b);
        }
    }
    // If f has several minima, this returns one local minimum; the result always stays inside the
    // starting range.
    return (lo + hi) / 2;
}

// The temperature with the lowest log-loss.
double FitTemperature(const FeatureTable& table, const std::vector<float>& scores) {
    // The search only covers temperatures from 0.2 to 3.0.
    return Minimise(0.2, 3.0, [&](double t) { return SoftmaxLogLoss(table, scores, t); });
}

// Mean log-loss of the place `place` (1: second, 2: third) given the boats before it, the boats
// left sharing it in proportion to p^power; races whose places are not known are left out.
double PlaceLogLoss(const FeatureTable& table, const std::vector<WinProbabilities>& win, int place, double power) {
    double sum = 0;
    long long races = 0;
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        const std::array<int, 3>& placed = table.Races[r].Placed;
        // A race with no known winner or second, or no known third when judging the third place,
        // is not counted.
        if (placed[0] == 0 || placed[1] == 0 || (place == 2 && placed[2] == 0)) continue;
        double rest = 0;
        for (int b = 0; b < kHistoryBoats; ++b) {
            // Boats are numbered 1..kHistoryBoats here. The winner is always excluded from the
            // denominator, and the second is excluded too when place is 2.
            const bool before = b + 1 == placed[0] || (place == 2 && b + 1 == placed[1]);
            if (!before) rest += std::pow(std::max(win[r][b], 1e-12), power);
        }
        // With power 1, if the boats left have win probabilities summing to 0.5 and the actual
        // second had 0.2, its share is 0.4 and its loss 0.916.
        sum -= std::log(std::pow(std::max(win[r][placed[place] - 1], 1e-12), power) / rest);
        ++races;
    }
    return races ? sum / static_cast<double>(races) : 0;
}

// The margins (scores) of every row of `m`; `training` for the matrix being trained on.
std::vector<float> Margins(BoosterHandle booster, DMatrixHandle m, bool training) {
    bst_ulong length = 0;
    const float* out = nullptr;
    // Option mask 1 asks for raw margins, not transformed predictions; ntree limit 0 uses every
    // tree.
    Check(XGBoosterPredict(booster, m, 1, 0, training ? 1 : 0, &length, &out));
    // The result is copied out of the buffer the booster returns, so later predictions cannot
    // change it.
    return std::vector<float>(out, out + length);
}

// Gradient and second derivative of each race's winner log-loss under the softmax of its scores
// (the conditional logit): p_i - y_i and p_i (1 - p_i).
void SoftmaxGradients(const FeatureTable& table, const std::vector<float>& margins, std::vector<float>& grad,
                      std::vector<float>& hess) {
    grad.resize(table.Rows());
    hess.resize(table.Rows());
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        std::array<double, kHistoryBoats> s{};
        for (int b = 0; b < kHistoryBoats; ++b) s[b] = margins[r * kHistoryBoats + b];
        // Training always uses temperature 1; TrainWinModel fits the temperature only after
        // boosting.
        const WinProbabilities p = SoftmaxOfScores(s, 1.0);
        for (int b = 0; b < kHistoryBoats; ++b) {
            const std::size_t i = r * kHistoryBoats + b;
            // A winner with p = 0.3 gets gradient -0.7; a loser with p = 0.1 gets 0.1.
            grad[i] = static_cast<float>(p[b] - (table.Races[r].Placed[0] == b + 1 ? 1.0 : 0.0));
            // The floor keeps the second derivative positive when p is near 0 or 1.
            hess[i] = static_cast<float>(std::max(p[b] * (1 - p[b]), 1e-6));
        }
    }
}

void BoostOneRound(BoosterHandle booster, const Matrix& m, const FeatureTable& table, std::vector<float>& grad,
                   std::vector<float>& hess) {
    // The gradients must come from the margins before this round's tree, so prediction runs before
    // the boost.
    SoftmaxGradients(table, Margins(booster, m.get(), true), grad, hess);
    Check(XGBoosterBoostOneIter(booster, m.get(), grad.data(), hess.data(), grad.size()));
}

bool Matches(const Combination& c, const RaceOutcome& o, bool ordered) {
    std::array<int, 3> want{o.Placed[0], o.Placed[1], o.Placed[2]};
    std::array<int, 3> got = c.Boats;
    // A combination counts as a miss whenever any of its first Count places is unknown (0).
    for (int k = 0; k < c.Count; ++k)
        if (want[k] == 0) return false;
    // For an unordered bet, both sides are sorted: wanted {3, 1, 5} and picked {1, 5, 3} both
    // become {1, 3, 5} and match.
    if (!ordered) {
        std::sort(want.begin(), want.begin() + c.Count);
        std::sort(got.begin(), got.begin() + c.Count);
    }
    return std::equal(got.begin(), got.begin() + c.Count, want.begin());
}

}  // namespace

RaceFeatureRows FeatureTable::RowsOf(std::size_t race) const {
    RaceFeatureRows rows{};
    // Race `race` starts at race * kHistoryBoats * kFeatureCount; each boat's kFeatureCount values
    // are copied into its own row.
    const float* at = Features.data() + race * kHistoryBoats * kFeatureCount;
    for (int b = 0; b < kHistoryBoats; ++b) std::copy(at + b * kFeatureCount, at + (b + 1) * kFeatureCount, rows[b].begin());
    return rows;
}

bool IsUsableRace(const HistoryRace& race) {
    if (race.Void) return false;
    int winners = 0;
    for (const HistoryBoat& b : race.Boats) {
        // A boat with Racer 0 rejects the whole race.
        if (b.Racer == 0) return false;
        winners += b.Place == 1;
    }
    // Requiring exactly one winner rejects dead heats for first and races with no winner.
    return winners == 1;
}

FeatureTable BuildFeatureTable(const RaceHistory& history, int from, int to, const std::function<void(int)>& progress) {
    FeatureTable table;
    RacerPast past;
    // History is read from 365 days before `from`, so the racers' past already holds a year of
    // results when the first wanted day is reached.
    const int start = DateOfDayNumber(DayNumber(from) - 365);
    for (int date : history.Days()) {
        if (date < start) continue;
        // Relies on Days() being ascending: the first day after `to` ends the walk.
        if (date > to) break;
        const std::vector<HistoryRace> races = history.Races(date, date);
        // Days before `from` only feed the past; they add no rows.
        if (date >= from) {
            for (const HistoryRace& race : races) {
                if (!IsUsableRace(race)) continue;
                const RaceFeatureRows rows = RaceFeatures(race, past);
                for (const BoatFeatures& f : rows) table.Features.insert(table.Features.end(), f.begin(), f.end());
                RaceOutcome o{race.Date, race.Venue, race.Race, {}};
                for (int place = 1; place <= 3; ++place) {
                    int boat = 0, count = 0;
                    for (const HistoryBoat& b : race.Boats)
                        if (b.Place == place) boat = b.Boat, ++count;
                    // A place taken by several boats, or by none, is recorded as 0.
                    o.Placed[place - 1] = count == 1 ? boat : 0;
                }
                table.Races.push_back(o);
            }
            // `progress` is called only for days inside from..to.
            if (progress) progress(date);
        }
        // The day's results join the past only after every race of the day has its features.
        for (const HistoryRace& race : races) past.Add(race);
    }
    return table;
}

FeatureTable Slice(const FeatureTable& table, int from, int to) {
    FeatureTable out;
    const std::size_t width = kHistoryBoats * kFeatureCount;
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        if (table.Races[r].Date < from || table.Races[r].Date > to) continue;
        out.Races.push_back(table.Races[r]);
        // Copies the race's whole block of kHistoryBoats * kFeatureCount values, keeping features
        // aligned with Races.
        out.Features.insert(out.Features.end(), table.Features.begin() + r * width, table.Features.begin() + (r + 1) * width);
    }
    return out;
}

WinProbabilities BoatNumberBaseline(const FeatureTable& train) {
    WinProbabilities p{};
    // Assumes every winner is known, as in tables built by BuildFeatureTable.
    for (const RaceOutcome& o : train.Races) p[o.Placed[0] - 1] += 1;
    const double n = static_cast<double>(train.Races.size());
    // With no training races, every boat gets 1 / kHistoryBoats.
    for (double& v : p) v = n > 0 ? v / n : 1.0 / kHistoryBoats;
    return p;
}

PlacePowers FitPlacePowers(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& probabilities) {
    std::vector<WinProbabilities> win(table.Races.size());
    // Win probabilities are computed once per race, not on each of the searches' 42 evaluations.
    for (std::size_t r = 0; r < win.size(); ++r) win[r] = probabilities(r);
    PlacePowers powers;
    // Each power is searched on 0.1..2.0 on its own; the second place's result does not affect the
    // third's.
    powers.Second = Minimise(0.1, 2.0, [&](double a) { return PlaceLogLoss(table, win, 1, a); });
    powers.Third = Minimise(0.1, 2.0, [&](double a) { return PlaceLogLoss(table, win, 2, a); });
    return powers;
}

double PlaceLogLossOf(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& probabilities, int place,
                      double power) {
    std::vector<WinProbabilities> win(table.Races.size());
    for (std::size_t r = 0; r < win.size(); ++r) win[r] = probabilities(r);
    return PlaceLogLoss(table, win, place, power);
}

ValidationFigures Judge(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& probabilities,
                        const PlacePowers& powers) {
    // Expands each race's win probabilities into full combination probabilities with `powers`,
    // then judges them like any other forecast.
    return JudgeRaces(table, [&](std::size_t r) { return CombinationProbabilities(probabilities(r), powers); });
}

ValidationFigures JudgeRaces(const FeatureTable& table, const std::function<RaceProbabilities(std::size_t)>& races) {
    ValidationFigures f;
    f.Races = static_cast<int>(table.Races.size());
    // An empty table returns all figures as zero, with Races 0.
    if (table.Races.empty()) return f;
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        const RaceOutcome& o = table.Races[r];
        const RaceProbabilities p = races(r);
        f.WinnerLogLoss -= std::log(std::max(p.Win[o.Placed[0] - 1], 1e-12));
        // On a tie, the lowest-numbered boat counts as most likely; boat numbers are index + 1.
        const int best = static_cast<int>(std::max_element(p.Win.begin(), p.Win.end()) - p.Win.begin()) + 1;
        f.WinnerAccuracy += best == o.Placed[0];
        // Only the first entry of each combination list is scored.
        f.ExactaHit += Matches(p.Exacta.front(), o, true);
        f.TrifectaHit += Matches(p.Trifecta.front(), o, true);
        f.TrioHit += Matches(p.Trio.front(), o, false);
    }
    const double n = static_cast<double>(table.Races.size());
    // Every share divides by all races, so races with unknown places count as misses.
    f.WinnerLogLoss /= n;
    f.WinnerAccuracy /= n;
    f.ExactaHit /= n;
    f.TrifectaHit /= n;
    f.TrioHit /= n;
    return f;
}

PlaceFigures JudgePlaces(const FeatureTable& table, const std::function<WinProbabilities(std::size_t)>& win,
                         const std::function<PlaceChances(std::size_t)>& places) {
    PlaceFigures f;
    auto ln = [](double p) { return std::log(std::max(p, 1e-12)); };
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        const std::array<int, 3>& placed = table.Races[r].Placed;
        // A race with no known second adds nothing; one with a known second but no known third
        // adds only to Second.
        if (placed[1] == 0) continue;
        const int i = placed[0] - 1, j = placed[1] - 1, k = placed[2] - 1;
        const PlaceChances c = places(r);
        f.Second -= ln(c.Second[i][j]);
        ++f.SecondRaces;
        if (placed[2] == 0) continue;
        f.Third -= ln(c.Third[i][j][k]);
        // The trifecta chains the three chances: 0.4 * 0.3 * 0.25 = 0.03 gives a loss of about
        // 3.51.
        f.Trifecta -= ln(win(r)[i] * c.Second[i][j] * c.Third[i][j][k]);
        ++f.ThirdRaces;
    }
    if (f.SecondRaces) f.Second /= static_cast<double>(f.SecondRaces);
    if (f.ThirdRaces) {
        f.Third /= static_cast<double>(f.ThirdRaces);
        f.Trifecta /= static_cast<double>(f.ThirdRaces);
    }
    return f;
}

std::vector<ReliabilityBin> ReliabilityTable(const FeatureTable& table,
                                             const std::function<WinProbabilities(std::size_t)>& probabilities) {
    // The last edge sits just above 1 so that a probability of exactly 1 still falls into the top
    // bin.
    static constexpr double kEdges[] = {0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1.0000001};
    std::vector<ReliabilityBin> bins;
    // The reported upper bound of the top bin is clipped back to 1.
    for (std::size_t i = 0; i + 1 < std::size(kEdges); ++i) bins.push_back({kEdges[i], std::min(kEdges[i + 1], 1.0), 0, 0, 0});
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        const WinProbabilities p = probabilities(r);
        for (int b = 0; b < kHistoryBoats; ++b) {
            for (std::size_t i = 0; i < bins.size(); ++i) {
                // Bins are half-open, [edge, next edge), so each probability lands in at most one
                // bin.
                if (p[b] < kEdges[i] || p[b] >= kEdges[i + 1]) continue;
                ++bins[i].Boats;
                bins[i].MeanForecast += p[b];
                bins[i].WinShare += table.Races[r].Placed[0] == b + 1;
            }
        }
    }
    // Empty bins keep zero mean and zero share.
    for (ReliabilityBin& bin : bins)
        if (bin.Boats) {
            bin.MeanForecast /= bin.Boats;
            bin.WinShare /= bin.Boats;
        }
    return bins;
}

void ForEachHistoryRace(const FeatureTable& table, const RaceHistory& history,
                        const std::function<void(std::size_t, const HistoryRace&)>& visit) {
    // Keyed by (venue, race) number, holding only one date at a time.
    std::map<std::pair<int, int>, HistoryRace> day;  // the races of the date being read
    int dayDate = 0;
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        const RaceOutcome& race = table.Races[r];
        // The history is read again whenever the date changes, so grouping the table's races by
        // date reads each day only once.
        if (race.Date != dayDate) {
            dayDate = race.Date;
            day.clear();
            // Races are moved into the map, since the day's vector is not needed afterwards.
            for (HistoryRace& h : history.Races(dayDate, dayDate)) day.emplace(std::pair{h.Venue, h.Race}, std::move(h));
        }
        const auto found = day.find({race.Venue, race.Race});
        // Races the history lacks are skipped without a call.
        if (found != day.end()) visit(r, found->second);
    }
}

BetChoice ChooseBetThresholds(const FeatureTable& valid, const RaceHistory& history,
                              const std::function<RaceProbabilities(std::size_t)>& races) {
    BetChoice choice;
    std::array<std::vector<BetOutcome>, kModelBetCount> outcomes;
    ForEachHistoryRace(valid, history, [&](std::size_t r, const HistoryRace& result) {
        const RaceProbabilities p = races(r);
        for (ModelBet bet : kModelBets) {
            const Settlement paid = Settle(result, bet, ModelTickets(bet, p));
            // A bet that buys no tickets on a race leaves no record for it.
            if (paid.Tickets == 0) continue;
            const int b = static_cast<int>(bet);
            // Each record keeps the bet's top probability with its stake, return and hit, so
            // thresholds can be tried afterwards without settling again.
            outcomes[b].push_back({TopProbability(bet, p), paid.Stake, paid.Return, paid.Hit});
            choice.Every[b].Add(paid.Hit, paid.Stake, paid.Return);
        }
    });
    for (ModelBet bet : kModelBets) {
        const int b = static_cast<int>(bet);
        choice.Thresholds[b] = ChooseThreshold(outcomes[b]);
        for (const BetOutcome& o : outcomes[b])
            if (o.Top > choice.Thresholds[b]) choice.Above[b].Add(o.Hit, o.Stake, o.Return);
    }
    return choice;
}

TrainOutcome TrainWinModel(const FeatureTable& train, const FeatureTable& valid, const TrainSettings& settings,
                           std::ostream& log) {
    // The check runs before any XGBoost handle is made.
    if (train.Races.empty() || valid.Races.empty()) throw ModelError("no races to train or validate on");
    Matrix dtrain(train), dvalid(valid);
    // Both matrices are registered with the booster, since both are predicted on each round.
    BoosterHandle booster = NewBooster({dtrain.get(), dvalid.get()}, settings);
    // The booster goes into a WinModel at once; if slicing replaces it, this model is dropped when
    // the function returns.
    auto model = std::make_unique<WinModel>(booster);
    double best = std::numeric_limits<double>::infinity();
    int bestRounds = 0;
    std::vector<float> grad, hess;
    for (int i = 0; i < settings.MaxRounds; ++i) {
        BoostOneRound(booster, dtrain, train, grad, hess);
        const double loss = SoftmaxLogLoss(valid, Margins(booster, dvalid.get(), false), 1.0);
        // An improvement must exceed 1e-6 to count as a new best.
        if (loss < best - 1e-6) {
            best = loss;
            bestRounds = i + 1;
        }
        if ((i + 1) % 50 == 0) log << "  round " << (i + 1) << ": validation winner log-loss " << loss << '\n' << std::flush;
        // If the best round is 120 and EarlyStop is 40, training stops after round 160.
        if (i + 1 - bestRounds >= settings.EarlyStop) break;
    }
    TrainOutcome out;
    out.Rounds = bestRounds;
    int rounds = 0;
    Check(XGBoosterBoostedRounds(booster, &rounds));
    // Slicing keeps only the trees of rounds 0..bestRounds, one step at a time, in a new booster.
    if (bestRounds < rounds) {
        BoosterHandle sliced = nullptr;
        Check(XGBoosterSlice(booster, 0, bestRounds, 1, &sliced));
        out.Model = std::make_unique<WinModel>(sliced);
    } else {
        out.Model = std::move(model);
    }
    // Order matters. The temperature is fitted on the kept model's validation scores, and the
    // place powers then use probabilities at that temperature.
    const std::vector<float> scores = out.Model->Scores(valid.Features, valid.Rows());
    out.Temperature = FitTemperature(valid, scores);
    out.Model->SetTemperature(out.Temperature);
    out.Powers = FitPlacePowers(valid, [&](std::size_t r) {
        std::array<double, kHistoryBoats> s{};
        for (int b = 0; b < kHistoryBoats; ++b) s[b] = scores[r * kHistoryBoats + b];
        return SoftmaxOfScores(s, out.Temperature);
    });
    out.Model->SetPowers(out.Powers);
    return out;
}

std::unique_ptr<WinModel> RefitWinModel(const FeatureTable& table, int rounds, double temperature,
                                        const TrainSettings& settings) {
    Matrix dtrain(table);
    // Only the training matrix is registered: a refit has no validation set and no early stopping.
    BoosterHandle booster = NewBooster({dtrain.get()}, settings);
    // The temperature is fixed from outside; no place powers are set here.
    auto model = std::make_unique<WinModel>(booster, temperature);
    std::vector<float> grad, hess;
    for (int i = 0; i < rounds; ++i) BoostOneRound(booster, dtrain, table, grad, hess);
    return model;
}

std::vector<WinProbabilities> WinProbabilitiesOf(const WinModel& model, const FeatureTable& table) {
    const std::vector<float> scores = model.Scores(table.Features, table.Rows());
    std::vector<WinProbabilities> win(table.Races.size());
    for (std::size_t r = 0; r < win.size(); ++r) {
        std::array<double, kHistoryBoats> s{};
        for (int b = 0; b < kHistoryBoats; ++b) s[b] = scores[r * kHistoryBoats + b];
        // Uses the model's own temperature, so the probabilities match what the model forecasts.
        win[r] = SoftmaxOfScores(s, model.Temperature());
    }
    return win;
}

PlaceTable BuildPlaceTable(const FeatureTable& table, const std::vector<WinProbabilities>* win) {
    PlaceTable t;
    t.GroupStart.push_back(0);
    // `placed` holds the zero-based indices of boats already placed, and `taken` the index of the
    // boat that took the place. Rows go in boat order over the boats left, and Chosen records the
    // row where `taken` lands.
    auto addGroup = [&](const RaceFeatureRows& rows, const WinProbabilities* w, const std::vector<int>& placed, int taken) {
        int row = 0;
        for (int b = 0; b < kHistoryBoats; ++b) {
            if (std::find(placed.begin(), placed.end(), b) != placed.end()) continue;
            // Winner boat 2 and second boat 5 give placed {1} and taken 4; the boats left are
            // indices 0, 2, 3, 4 and 5, so Chosen is 3.
            if (b == taken) t.Chosen.push_back(row);
            const PlaceRow r = PlaceRowOf(rows, w, placed, b);
            t.Features.insert(t.Features.end(), r.begin(), r.end());
            ++row;
        }
        // GroupStart grows by the group's row count, so group g occupies
        // GroupStart[g]..GroupStart[g + 1].
        t.GroupStart.push_back(t.GroupStart.back() + static_cast<std::size_t>(row));
    };
    for (std::size_t r = 0; r < table.Races.size(); ++r) {
        const std::array<int, 3>& placed = table.Races[r].Placed;
        // Races without a known winner or second make no group.
        if (placed[0] == 0 || placed[1] == 0) continue;
        const RaceFeatureRows rows = table.RowsOf(r);
        // Without `win`, rows are built without win-probability features; otherwise `win` must
        // have an entry for every race of `table`.
        const WinProbabilities* w = win ? &(*win)[r] : nullptr;
        addGroup(rows, w, {placed[0] - 1}, placed[1] - 1);
        if (placed[2] != 0) addGroup(rows, w, {placed[0] - 1, placed[1] - 1}, placed[2] - 1);
    }
    return t;
}

namespace {

// Owns an XGBoost matrix of place rows; the label marks the boat that took the group's place.
class PlaceMatrix {
public:
    explicit PlaceMatrix(const PlaceTable& table) {
        Check(XGDMatrixCreateFromMat(table.Features.data(), table.Rows(), kPlaceFeatureCount, NAN, &m_));
        std::vector<float> labels(table.Rows(), 0.f);
        // Each group has exactly one positive label, at its first row plus Chosen.
        for (std::size_t g = 0; g < table.Groups(); ++g) labels[table.GroupStart[g] + table.Chosen[g]] = 1.f;
        Check(XGDMatrixSetFloatInfo(m_, "label", labels.data(), labels.size()));
    }
    ~PlaceMatrix() { XGDMatrixFree(m_); }
    PlaceMatrix(const PlaceMatrix&) = delete;
    PlaceMatrix& operator=(const PlaceMatrix&) = delete;
    DMatrixHandle get() const { return m_; }

private:
    DMatrixHandle m_ = nullptr;
};

// The softmax of each group's margins; with `grad` and `hess` also the gradients of each group's
// log-loss (p - y and p (1 - p), as for the winner). Gives the mean log-loss of the groups.
double GroupSoftmax(const PlaceTable& table, const std::vector<float>& margins, std::vector<float>* grad,
                    std::vector<float>* hess) {
    if (grad) {
        grad->resize(table.Rows());
        hess->resize(table.Rows());
    }
    double loss = 0;
    // A group has at most kHistoryBoats - 1 rows, so this buffer is large enough.
    double p[kHistoryBoats];
    for (std::size_t g = 0; g < table.Groups(); ++g) {
        const std::size_t at = table.GroupStart[g];
        const int n = static_cast<int>(table.GroupStart[g + 1] - at);
        // Subtracting the group's largest margin keeps exp from overflowing without changing the
        // softmax.
        const float top = *std::max_element(margins.begin() + at, margins.begin() + at + n);
        double sum = 0;
        for (int k = 0; k < n; ++k) sum += p[k] = std::exp(static_cast<double>(margins[at + k] - top));
        for (int k = 0; k < n; ++k) p[k] /= sum;
        loss -= std::log(std::max(p[table.Chosen[g]], 1e-12));
        // Without gradient buffers, only the loss is accumulated.
        if (!grad) continue;
        for (int k = 0; k < n; ++k) {
            (*grad)[at + k] = static_cast<float>(p[k] - (k == table.Chosen[g] ? 1.0 : 0.0));
            (*hess)[at + k] = static_cast<float>(std::max(p[k] * (1 - p[k]), 1e-6));
        }
    }
    // With no groups, the loss is 0.
    return table.Groups() ? loss / static_cast<double>(table.Groups()) : 0;
}

void BoostPlaceRound(BoosterHandle booster, const PlaceMatrix& m, const PlaceTable& table, std::vector<float>& grad,
                     std::vector<float>& hess) {
    // As for the winner, gradients are taken at the current margins before the round's tree is
    // added.
    GroupSoftmax(table, Margins(booster, m.get(), true), &grad, &hess);
    Check(XGBoosterBoostOneIter(booster, m.get(), grad.data(), hess.data(), grad.size()));
}

}  // namespace

PlaceTrainOutcome TrainPlaceModel(const FeatureTable& train, const std::vector<WinProbabilities>& trainWin,
                                  const FeatureTable& valid, const std::vector<WinProbabilities>& validWin, bool usesWin,
                                  const TrainSettings& settings, std::ostream& log) {
    // Win-probability features enter the rows only with `usesWin`; otherwise the vectors are
    // ignored.
    const PlaceTable ptrain = BuildPlaceTable(train, usesWin ? &trainWin : nullptr);
    const PlaceTable pvalid = BuildPlaceTable(valid, usesWin ? &validWin : nullptr);
    // The check runs before any XGBoost handle is made.
    if (ptrain.Groups() == 0 || pvalid.Groups() == 0) throw ModelError("着順を学習・検証できるレースがありません");
    PlaceMatrix dtrain(ptrain), dvalid(pvalid);
    BoosterHandle booster = NewBooster({dtrain.get(), dvalid.get()}, settings);
    PlaceTrainOutcome out;
    out.UsesWin = usesWin;
    auto model = std::make_unique<PlaceModel>(booster, usesWin);
    double best = std::numeric_limits<double>::infinity();
    std::vector<float> grad, hess;
    for (int i = 0; i < settings.MaxRounds; ++i) {
        BoostPlaceRound(booster, dtrain, ptrain, grad, hess);
        const double loss = GroupSoftmax(pvalid, Margins(booster, dvalid.get(), false), nullptr, nullptr);
        if (loss < best - 1e-6) {
            best = loss;
            out.Rounds = i + 1;
        }
        if ((i + 1) % 50 == 0) log << "  round " << (i + 1) << ": validation place log-loss " << loss << '\n' << std::flush;
        // out.Rounds doubles as the best round, so stopping follows the same EarlyStop rule as the
        // win model.
        if (i + 1 - out.Rounds >= settings.EarlyStop) break;
    }
    int rounds = 0;
    Check(XGBoosterBoostedRounds(booster, &rounds));
    if (out.Rounds < rounds) {
        BoosterHandle sliced = nullptr;
        Check(XGBoosterSlice(booster, 0, out.Rounds, 1, &sliced));
        out.Model = std::make_unique<PlaceModel>(sliced, usesWin);
    } else {
        out.Model = std::move(model);
    }
    // After training, the kept model's nthread is set to 1, whichever booster it holds.
    Check(XGBoosterSetParam(out.Model->Booster(), "nthread", "1"));
    return out;
}

std::unique_ptr<PlaceModel> RefitPlaceModel(const FeatureTable& table, const std::vector<WinProbabilities>& win, bool usesWin,
                                            int rounds, const TrainSettings& settings) {
    const PlaceTable ptable = BuildPlaceTable(table, usesWin ? &win : nullptr);
    if (ptable.Groups() == 0) throw ModelError("着順を学習できるレースがありません");
    PlaceMatrix dtrain(ptable);
    BoosterHandle booster = NewBooster({dtrain.get()}, settings);
    auto model = std::make_unique<PlaceModel>(booster, usesWin);
    std::vector<float> grad, hess;
    for (int i = 0; i < rounds; ++i) BoostPlaceRound(booster, dtrain, ptable, grad, hess);
    // The refit model gets the same one-thread setting as a trained one.
    Check(XGBoosterSetParam(booster, "nthread", "1"));
    return model;
}

}  // namespace ap
