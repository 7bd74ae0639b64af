/*
 * Estimates how bettors split each pool of a race among its combinations, and so what a winning
 * ticket would pay. PublicTerms turns a race's features into per-boat terms; the weights turn
 * those into strengths; Chain turns strengths into win shares and then into shares for two- or
 * three-boat combinations. FitPublicModel fits the weights and each kind's parameters by
 * Levenberg–Marquardt least squares on the PublicObservations that ObservationsOfRace reads from
 * payout lines and BuildPublicTable collects. A PublicTable's Terms and Observations must grow
 * together through AddRace, because each observation finds its terms by its race index. The model
 * and the value thresholds round-trip through a text form whose parser refuses anything out of
 * range.
 */
#include "model/public_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

#include "model/model_bets.h"
#include "model/training.h"

namespace ap {
namespace {

// Every per-race block in this file is six boats wide.
constexpr int kBoats = kHistoryBoats;

// Static facts of a bet kind: its payout-line name, how many boats a combination holds, and
// whether their order counts.
struct KindInfo {
    std::u16string_view Name;
    int Boats;
    bool Ordered;
};

// The table is indexed by the enum's value, so its rows must stay in PublicKind's order: Win,
// Exacta, Quinella, Trifecta, Trio.
const KindInfo& Info(PublicKind kind) {
    static const KindInfo kInfo[] = {
        {u"単勝", 1, true}, {u"２連単", 2, true}, {u"２連複", 2, false}, {u"３連単", 3, true}, {u"３連複", 3, false},
    };
    return kInfo[static_cast<int>(kind)];
}

// What the fit may move of a kind: the win pool's temperature is 1 (it fixes the scale of the
// strengths); a power only where the kind has that place.
enum Slot { kTemperature, kSecond, kThird, kPayback, kSlots };
// Tells the fit which of a kind's four slots it may move. A slot that is not free keeps its
// starting value: log 1 for temperature and powers, so Win keeps T = 1, Second = 1 and Third = 1.
bool Free(PublicKind kind, int slot) {
    const int boats = Info(kind).Boats;
    switch (slot) {
    case kTemperature: return kind != PublicKind::Win;
    case kSecond: return boats >= 2;
    case kThird: return boats >= 3;
    default: return true;
    }
}

// Log shares from the strengths: p = softmax(T s); the second place shared in proportion to
// p^Second among the boats left, the third to p^Third.
struct Chain {
    // P holds the win shares, and A and C hold P raised to the Second and Third powers, computed
    // as exp(power × log P). SumA and SumC are their totals over all six boats.
    std::array<double, kBoats> P{}, A{}, C{};
    double SumA = 0, SumC = 0;
    // The largest strength is subtracted before exponentiating, so exp never overflows; the shift
    // cancels in the softmax. Example: all strengths equal and T = 1 gives P = 1/6 for every boat.
    Chain(const double* s, double temperature, double second, double third) {
        double top = s[0];
        for (int i = 1; i < kBoats; ++i) top = std::max(top, s[i]);
        std::array<double, kBoats> logP{};
        double sum = 0;
        for (int i = 0; i < kBoats; ++i) sum += std::exp(temperature * (s[i] - top));
        const double logSum = std::log(sum);
        for (int i = 0; i < kBoats; ++i) {
            logP[i] = temperature * (s[i] - top) - logSum;
            P[i] = std::exp(logP[i]);
            A[i] = std::exp(second * logP[i]);
            C[i] = std::exp(third * logP[i]);
            SumA += A[i];
            SumC += C[i];
        }
    }
    // Renormalises A over the boats other than i. With equal strengths and power 1, Two = (1/6) ×
    // (1/6) / (5/6) = 1/30. The floor keeps the division finite when the boats left carry no
    // weight.
    double Two(int i, int j) const { return P[i] * A[j] / std::max(SumA - A[i], 1e-300); }
    // The third place is shared over the boats other than i and j. Equal strengths give 1/30 ×
    // (1/6) / (4/6) = 1/120.
    double Three(int i, int j, int k) const { return Two(i, j) * C[k] / std::max(SumC - C[i] - C[j], 1e-300); }
    // The boats are 1-based; only the first PublicKindBoats entries are read. Win reads only b[0].
    double Share(PublicKind kind, const std::array<int, 3>& b) const {
        const int i = b[0] - 1, j = b[1] - 1, k = b[2] - 1;
        switch (kind) {
        case PublicKind::Win: return P[i];
        case PublicKind::Exacta: return Two(i, j);
        // An unordered kind sums every order of its boats. With equal strengths, Quinella gives
        // 2/30 = 1/15 and Trio gives 6/120 = 1/20.
        case PublicKind::Quinella: return Two(i, j) + Two(j, i);
        case PublicKind::Trifecta: return Three(i, j, k);
        case PublicKind::Trio:
            return Three(i, j, k) + Three(i, k, j) + Three(j, i, k) + Three(j, k, i) + Three(k, i, j) + Three(k, j, i);
        }
        return 0;
    }
};

// The share is floored at 1e-300 before the log, so a vanishing share gives a large negative
// number, not -infinity.
double LogShareOf(PublicKind kind, const double* s, const PublicKindParams& k, const std::array<int, 3>& boats) {
    return std::log(std::max(Chain(s, k.Temperature, k.Second, k.Third).Share(kind, boats), 1e-300));
}

// Rates given in percent are taken in tens, so every term is of the order of the win rates.
constexpr double kPercent = 0.1;

// Checks only the first n entries: each must be in 1..6 and differ from the ones before it.
// Entries past n are ignored.
bool ValidBoats(PublicKind kind, const std::array<int, 3>& boats) {
    const int n = Info(kind).Boats;
    for (int a = 0; a < n; ++a) {
        if (boats[a] < 1 || boats[a] > kBoats) return false;
        for (int b = 0; b < a; ++b)
            if (boats[a] == boats[b]) return false;
    }
    return true;
}

// Solves m x = v (m symmetric positive definite, n × n) by Cholesky; false when it is not.
bool SolveSymmetric(std::vector<double> m, std::vector<double>& v, int n) {
    // Cholesky factorisation in place, on the lower triangle of the copy m. The test !(d > 0) also
    // rejects NaN, so a matrix that is not positive definite, or holds NaN, returns false.
    for (int j = 0; j < n; ++j) {
        double d = m[j * n + j];
        for (int k = 0; k < j; ++k) d -= m[j * n + k] * m[j * n + k];
        if (!(d > 0)) return false;
        d = std::sqrt(d);
        m[j * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double x = m[i * n + j];
            for (int k = 0; k < j; ++k) x -= m[i * n + k] * m[j * n + k];
            m[i * n + j] = x / d;
        }
    }
    // Forward substitution with L overwrites v with L⁻¹ v.
    for (int i = 0; i < n; ++i) {
        double x = v[i];
        for (int k = 0; k < i; ++k) x -= m[i * n + k] * v[k];
        v[i] = x / m[i * n + i];
    }
    // Back substitution with Lᵀ, reading L by columns (m[k*n+i]), leaves the solution in v.
    for (int i = n - 1; i >= 0; --i) {
        double x = v[i];
        for (int k = i + 1; k < n; ++k) x -= m[k * n + i] * v[k];
        v[i] = x / m[i * n + i];
    }
    return true;
}

// The fit's parameters as one vector: the weights, then per kind log T, log Second, log Third, log R.
std::vector<double> Pack(const PublicModel& m) {
    // Temperature and the powers are stored as logs, so an unconstrained step keeps them positive.
    // LogPayback is already a log and is stored as is; each kind takes kSlots = 4 values.
    std::vector<double> theta = m.Weights;
    for (const PublicKindParams& k : m.Kinds)
        for (double v : {std::log(k.Temperature), std::log(k.Second), std::log(k.Third), k.LogPayback}) theta.push_back(v);
    return theta;
}

// The inverse of Pack. Spread is set to 0 and Calibration keeps its default, so both must be set
// after the fit. Thresholds stays empty.
PublicModel Unpack(const std::vector<double>& theta) {
    PublicModel m;
    const int n = PublicTermCount();
    m.Weights.assign(theta.begin(), theta.begin() + n);
    for (int k = 0; k < kPublicKindCount; ++k) {
        const double* t = theta.data() + n + k * kSlots;
        m.Kinds[k] = {std::exp(t[kTemperature]), std::exp(t[kSecond]), std::exp(t[kThird]), t[kPayback], 0};
    }
    return m;
}

// Boat b's strength is the dot product of the weights with the w.size() terms of its block,
// starting at terms + b × n.
std::array<double, kBoats> StrengthsOf(const std::vector<double>& w, const double* terms) {
    std::array<double, kBoats> s{};
    const std::size_t n = w.size();
    for (int b = 0; b < kBoats; ++b) s[b] = std::inner_product(w.begin(), w.end(), terms + b * n, 0.0);
    return s;
}

// The fit's residual: LogPayback plus the model's log share, minus the observed log(100 / Y). The
// race's terms are found at o.Race × 6 × the number of weights.
double Residual(const PublicModel& m, const PublicTable& table, const PublicObservation& o) {
    const std::array<double, kBoats> s = StrengthsOf(m.Weights, table.Terms.data() + o.Race * kBoats * m.Weights.size());
    const PublicKindParams& k = m.Kinds[static_cast<int>(o.Kind)];
    return k.LogPayback + LogShareOf(o.Kind, s.data(), k, o.Boats) - o.LogShare;
}

// The objective that FitPublicModel minimises and uses to accept or reject each step.
double SquaredResiduals(const PublicModel& m, const PublicTable& table) {
    double sum = 0;
    for (const PublicObservation& o : table.Observations) {
        const double r = Residual(m, table, o);
        sum += r * r;
    }
    return sum;
}

}  // namespace

std::u16string_view PublicKindName(PublicKind kind) { return Info(kind).Name; }
int PublicKindBoats(PublicKind kind) { return Info(kind).Boats; }
bool PublicKindOrdered(PublicKind kind) { return Info(kind).Ordered; }

// The order of these names is the layout of PublicTerms and of the weights, and the parser demands
// exactly this list.
const std::vector<std::string>& PublicTermNames() {
    static const std::vector<std::string> names = {
        "boat2", "boat3", "boat4", "boat5", "boat6",
        "national_win_boat1", "national_win_boat2", "national_win_boat3",
        "national_win_boat4", "national_win_boat5", "national_win_boat6",
        "national_top2", "local_win", "local_top2", "motor_top2", "boat_top2",
        "class_a1", "class_a2", "class_b1", "best_national_win",
        "meeting_mean_place", "win12", "course_win12", "start_mean",
    };
    return names;
}

int PublicTermCount() { return static_cast<int>(PublicTermNames().size()); }

// Each boat's block is zeroed first, so a term the code does not set stays 0. best is the race's
// highest national win rate.
std::vector<double> PublicTerms(const RaceFeatureRows& rows) {
    const int n = PublicTermCount();
    std::vector<double> terms(static_cast<std::size_t>(n) * kBoats, 0.0);
    float best = rows[0][F_NationalWin];
    for (const BoatFeatures& f : rows) best = std::max(best, f[F_NationalWin]);
    for (int b = 0; b < kBoats; ++b) {
        const BoatFeatures& f = rows[b];
        double* t = terms.data() + b * n;
        // Boat-number indicators for boats 2..6 only; boat 1 has none, and its level is carried by
        // the other weights.
        if (b > 0) t[b - 1] = 1;
        // The national win rate is written into the slot of the boat's own number, so each boat
        // number gets its own weight for it.
        t[5 + b] = f[F_NationalWin];
        // Percent rates are scaled by kPercent. The factors of 10 on win12, course_win12 and
        // start_mean bring those terms to a comparable size.
        t[11] = f[F_NationalTop2] * kPercent;
        t[12] = f[F_LocalWin];
        t[13] = f[F_LocalTop2] * kPercent;
        t[14] = f[F_MotorTop2] * kPercent;
        t[15] = f[F_BoatTop2] * kPercent;
        // Indicator terms for F_Class values 4, 3 and 2; any other class value sets none of them.
        t[16] = f[F_Class] == 4;
        t[17] = f[F_Class] == 3;
        t[18] = f[F_Class] == 2;
        // Set by equality with the maximum, so every boat tied for the best national win rate gets
        // 1.
        t[19] = f[F_NationalWin] == best;
        // The meeting's mean place enters centred at 3.5. A boat with no meeting races gets 0.
        t[20] = f[F_MeetingRaces] > 0 ? f[F_MeetingMeanPlace] - 3.5 : 0;
        t[21] = f[F_Win12] * 10;
        t[22] = f[F_CourseWin12] * 10;
        t[23] = f[F_StartMean] * 10;
    }
    return terms;
}

std::array<double, kHistoryBoats> PublicStrengths(const PublicModel& model, const RaceFeatureRows& rows) {
    return StrengthsOf(model.Weights, PublicTerms(rows).data());
}

double PublicShare(const PublicModel& model, PublicKind kind, const std::array<double, kHistoryBoats>& strengths,
                   const std::array<int, 3>& boats) {
    // Returns 0 for a combination that is out of range or repeats a boat, without building a
    // Chain.
    if (!ValidBoats(kind, boats)) return 0;
    const PublicKindParams& k = model.Kinds[static_cast<int>(kind)];
    return Chain(strengths.data(), k.Temperature, k.Second, k.Third).Share(kind, boats);
}

std::array<double, kHistoryBoats> PublicWinShares(const PublicModel& model, PublicKind kind,
                                                  const std::array<double, kHistoryBoats>& strengths) {
    const PublicKindParams& k = model.Kinds[static_cast<int>(kind)];
    // Powers 1 and 1 make P the plain softmax of T × s, using only the kind's temperature.
    return Chain(strengths.data(), k.Temperature, 1, 1).P;
}

double EstimatedPayout(const PublicModel& model, PublicKind kind, double share) {
    const PublicKindParams& k = model.Kinds[static_cast<int>(kind)];
    // A share that is zero, negative or NaN pays 0.
    if (!(share > 0)) return 0;
    // exp(Spread / 2) turns the fitted median into the mean of a lognormal with variance Spread.
    // Example: LogPayback log 0.75, Spread 0 and share 1/30 give 100 × 0.75 × 30 = 2250. The
    // result is never below 100.
    return std::max(100.0, 100.0 * std::exp(k.LogPayback + k.Spread / 2) / share);
}

// "w1 w2 ... | T S3 S3 logR spread ; ..." after the list of terms: every number written in full.
double CalibratedPayout(const PublicModel& model, PublicKind kind, double share) {
    // Multiplies EstimatedPayout by the kind's Calibration; a share that is zero or not positive
    // still gives 0.
    return EstimatedPayout(model, kind, share) * model.Kinds[static_cast<int>(kind)].Calibration;
}

std::string PublicModelText(const PublicModel& model) {
    std::ostringstream out;
    // A precision of 17 significant digits lets every double read back exactly.
    out.precision(17);
    // The term names are written first, joined by ",", then ';'. The weights follow, then " ; "
    // and six numbers per kind: T, Second, Third, LogPayback, Spread, Calibration.
    for (std::size_t i = 0; i < PublicTermNames().size(); ++i) out << (i ? "," : "") << PublicTermNames()[i];
    out << ';';
    for (double w : model.Weights) out << ' ' << w;
    for (const PublicKindParams& k : model.Kinds)
        out << " ; " << k.Temperature << ' ' << k.Second << ' ' << k.Third << ' ' << k.LogPayback << ' ' << k.Spread << ' '
            << k.Calibration;
    return out.str();
}

std::optional<PublicModel> ParsePublicModel(std::string_view text) {
    const std::size_t names = text.find(';');
    if (names == std::string_view::npos) return std::nullopt;
    std::string list;
    for (std::size_t i = 0; i < PublicTermNames().size(); ++i) list += (i ? "," : "") + PublicTermNames()[i];
    // The name list must match this build's list exactly, so a model written with other terms is
    // refused.
    if (text.substr(0, names) != list) return std::nullopt;
    std::istringstream in{std::string(text.substr(names + 1))};
    PublicModel m;
    m.Weights.resize(PublicTermNames().size());
    for (double& w : m.Weights)
        if (!(in >> w) || !std::isfinite(w) || std::fabs(w) > 1e3) return std::nullopt;
    for (PublicKindParams& k : m.Kinds) {
        char semicolon = 0;
        // The ';' before each kind is read after skipping whitespace, so the " ; " written by
        // PublicModelText passes.
        if (!(in >> semicolon) || semicolon != ';') return std::nullopt;
        if (!(in >> k.Temperature >> k.Second >> k.Third >> k.LogPayback >> k.Spread >> k.Calibration)) return std::nullopt;
        if (!(k.Calibration > 0 && k.Calibration <= 10)) return std::nullopt;
        for (double v : {k.Temperature, k.Second, k.Third})
            if (!(v > 0 && v <= 100)) return std::nullopt;
        if (!(std::fabs(k.LogPayback) <= 10) || !(k.Spread >= 0 && k.Spread <= 100)) return std::nullopt;
    }
    std::string rest;
    // Any token left after the last kind makes the whole text invalid.
    if (in >> rest) return std::nullopt;
    return m;
}

std::string ValueThresholdsText(const ValueThresholds& t) {
    std::ostringstream out;
    out.precision(17);
    // Each value is followed by a space, which the parser's whitespace skipping absorbs.
    for (double v : t) out << v << ' ';
    return out.str();
}

std::optional<ValueThresholds> ParseValueThresholds(std::string_view text) {
    std::istringstream in{std::string(text)};
    ValueThresholds t{};
    for (double& v : t)
        if (!(in >> v) || !(v >= 0 && v <= 1000)) return std::nullopt;
    std::string rest;
    if (in >> rest) return std::nullopt;
    return t;
}

// The race count is derived from Terms alone, so Terms must only grow by whole races.
std::size_t PublicTable::Races() const { return Terms.size() / (static_cast<std::size_t>(PublicTermCount()) * kBoats); }

// The index returned is the race count before the insert, which equals the position of the terms
// just added.
std::size_t PublicTable::AddRace(const RaceFeatureRows& rows) {
    const std::size_t index = Races();
    const std::vector<double> t = PublicTerms(rows);
    Terms.insert(Terms.end(), t.begin(), t.end());
    return index;
}

std::vector<PublicObservation> ObservationsOfRace(const HistoryRace& race, std::size_t index) {
    std::vector<PublicObservation> out;
    // A void race, or one where any boat's tickets were refunded, gives no observations at all.
    if (race.Void) return out;
    for (const HistoryBoat& b : race.Boats)
        if (RefundsTickets(b)) return out;
    for (PublicKind kind : kPublicKinds) {
        const KindInfo& info = Info(kind);
        int lines = 0;
        PublicObservation o{index, kind, {}, 0};
        bool readable = false;
        // Counts every line of this kind. A line is used only if its combination has the kind's
        // boat count and it pays at least 100; the last such line wins.
        for (const HistoryPayout& line : race.Payouts) {
            if (line.Kind != info.Name) continue;
            ++lines;
            const std::vector<int> boats = PayoutBoats(line.Combination);
            if (static_cast<int>(boats.size()) != info.Boats || line.Payout < 100) continue;
            std::copy(boats.begin(), boats.end(), o.Boats.begin());
            // Example: a payout of Y = 2250 gives log(100 / 2250) ≈ -3.11.
            o.LogShare = std::log(100.0 / static_cast<double>(line.Payout));
            readable = ValidBoats(kind, o.Boats);
        }
        // Exactly one line is required, so a kind with two winning lines, such as a dead heat, is
        // dropped.
        if (lines == 1 && readable) out.push_back(o);
    }
    return out;
}

PublicModel FitPublicModel(const PublicTable& table, const PublicFitSettings& settings) {
    const int iterations = settings.Iterations;
    const int n = PublicTermCount();
    PublicModel model;
    model.Weights.assign(n, 0.0);
    // Start: every weight is 0 (all boats equal), and each LogPayback is log Payback. Temperature
    // and the powers start at 1.
    for (PublicKindParams& k : model.Kinds) k.LogPayback = std::log(settings.Payback);
    std::vector<double> theta = Pack(model);
    // The free parameters: every weight, and the slots each kind has.
    std::vector<int> free;
    // The free list maps each column of jtj to its index in theta. Weights come first, then n +
    // kind × kSlots + slot.
    for (int i = 0; i < n; ++i) free.push_back(i);
    for (int k = 0; k < kPublicKindCount; ++k)
        for (int slot = 0; slot < kSlots; ++slot)
            if (Free(kPublicKinds[k], slot) && (slot != kPayback || settings.FitPayback)) free.push_back(n + k * kSlots + slot);
    const int p = static_cast<int>(free.size());
    const std::size_t rowWidth = static_cast<std::size_t>(n) * kBoats;

    // lambda is the damping. A success divides it by 3; a rejected step multiplies it by 4; a
    // failed solve multiplies it by 10.
    double current = SquaredResiduals(Unpack(theta), table);
    double lambda = 1e-3;
    std::vector<double> jtj(static_cast<std::size_t>(p) * p), jtr(p), row(p);
    for (int it = 0; it < iterations; ++it) {
        const PublicModel m = Unpack(theta);
        std::fill(jtj.begin(), jtj.end(), 0.0);
        std::fill(jtr.begin(), jtr.end(), 0.0);
        for (const PublicObservation& o : table.Observations) {
            const double* terms = table.Terms.data() + o.Race * rowWidth;
            std::array<double, kBoats> s = StrengthsOf(m.Weights, terms);
            const int kind = static_cast<int>(o.Kind);
            const PublicKindParams& kp = m.Kinds[kind];
            // The same residual as Residual, computed again here because the strengths s are
            // reused for the finite differences.
            const double r = kp.LogPayback + LogShareOf(o.Kind, s.data(), kp, o.Boats) - o.LogShare;
            // d r / d s_b by central differences, then through s = w · x to the weights.
            constexpr double h = 1e-5;
            std::array<double, kBoats> g{};
            // Each strength is nudged by ±h and restored afterwards, so s is unchanged after the
            // loop.
            for (int b = 0; b < kBoats; ++b) {
                const double keep = s[b];
                s[b] = keep + h;
                const double up = LogShareOf(o.Kind, s.data(), kp, o.Boats);
                s[b] = keep - h;
                const double down = LogShareOf(o.Kind, s.data(), kp, o.Boats);
                s[b] = keep;
                g[b] = (up - down) / (2 * h);
            }
            for (int f = 0; f < p; ++f) {
                const int at = free[f];
                double d = 0;
                if (at < n) {
                    // Chain rule through s_b = w · x_b: dr/dw = Σ_b g_b × x_b[at].
                    for (int b = 0; b < kBoats; ++b) d += g[b] * terms[b * n + at];
                } else {
                    const int k = (at - n) / kSlots, slot = (at - n) % kSlots;
                    // A kind's own slots affect only that kind's observations, and the derivative
                    // with respect to LogPayback is 1.
                    if (k != kind) {
                        d = 0;
                    } else if (slot == kPayback) {
                        d = 1;
                    } else {
                        // The log-parameter moved by ±h.
                        auto shifted = [&](double by) {
                            PublicKindParams q = kp;
                            double& v = slot == kTemperature ? q.Temperature : slot == kSecond ? q.Second : q.Third;
                            // Multiplying by exp(±h) moves the stored log-parameter by ±h, so the
                            // difference is a derivative with respect to the log.
                            v *= std::exp(by);
                            return LogShareOf(o.Kind, s.data(), q, o.Boats);
                        };
                        d = (shifted(h) - shifted(-h)) / (2 * h);
                    }
                }
                row[f] = d;
            }
            for (int a = 0; a < p; ++a) {
                // Zero entries are skipped. Only the lower triangle and jtr are accumulated here.
                if (row[a] == 0) continue;
                jtr[a] += row[a] * r;
                double* line = jtj.data() + static_cast<std::size_t>(a) * p;
                for (int b = 0; b <= a; ++b) line[b] += row[a] * row[b];
            }
        }
        // Mirrors the lower triangle to the upper, which the Cholesky step reads through m[j*n+j]
        // and the lower rows.
        for (int a = 0; a < p; ++a)
            for (int b = 0; b < a; ++b) jtj[static_cast<std::size_t>(b) * p + a] = jtj[static_cast<std::size_t>(a) * p + b];
        double largest = 0;
        for (int a = 0; a < p; ++a) largest = std::max(largest, jtj[static_cast<std::size_t>(a) * p + a]);
        bool improved = false;
        for (int attempt = 0; attempt < 12 && !improved; ++attempt) {
            std::vector<double> damped = jtj, step = jtr;
            for (int a = 0; a < p; ++a)
                damped[static_cast<std::size_t>(a) * p + a] += lambda * (jtj[static_cast<std::size_t>(a) * p + a] + 1e-9 * largest + 1e-12);
            if (!SolveSymmetric(damped, step, p)) {
                lambda *= 10;
                continue;
            }
            std::vector<double> trial = theta;
            // The Gauss–Newton step solves (JᵀJ + damping) step = Jᵀr and is subtracted from the
            // free entries only.
            for (int a = 0; a < p; ++a) trial[free[a]] -= step[a];
            const double value = SquaredResiduals(Unpack(trial), table);
            if (value < current) {
                const double gain = (current - value) / std::max(current, 1e-300);
                theta = std::move(trial);
                current = value;
                lambda = std::max(lambda / 3, 1e-9);
                improved = true;
                // A relative gain below 1e-9 ends the outer loop once this step is kept, by
                // pushing it to iterations.
                if (gain < 1e-9) it = iterations;
            } else {
                lambda *= 4;
            }
        }
        // Twelve rejected attempts in a row end the fit early.
        if (!improved) break;
    }
    model = Unpack(theta);
    // Each kind's spread: the variance of its residuals.
    std::array<double, kPublicKindCount> sum{}, sum2{};
    std::array<int, kPublicKindCount> count{};
    for (const PublicObservation& o : table.Observations) {
        const double r = Residual(model, table, o);
        const int k = static_cast<int>(o.Kind);
        sum[k] += r;
        sum2[k] += r * r;
        ++count[k];
    }
    for (int k = 0; k < kPublicKindCount; ++k)
        if (count[k] > 1) model.Kinds[k].Spread = std::max(0.0, sum2[k] / count[k] - (sum[k] / count[k]) * (sum[k] / count[k]));
    return model;
}

std::array<PublicFitFigures, kPublicKindCount> JudgePublicModel(const PublicModel& model, const PublicTable& table) {
    std::array<PublicFitFigures, kPublicKindCount> figures{};
    struct Sums {
        double x = 0, y = 0, xx = 0, yy = 0, xy = 0, abs = 0, err = 0, paid = 0;
    };
    std::array<Sums, kPublicKindCount> s{};
    for (const PublicObservation& o : table.Observations) {
        const int k = static_cast<int>(o.Kind);
        // Log payouts: the estimate's (the median, without the spread) and the real one.
        const double actual = -o.LogShare;
        const double estimate = actual + Residual(model, table, o) * -1.0;
        Sums& t = s[k];
        t.x += estimate;
        t.y += actual;
        t.xx += estimate * estimate;
        t.yy += actual * actual;
        t.xy += estimate * actual;
        t.abs += std::fabs(estimate - actual);
        t.err += estimate - actual;
        // exp(actual) is Y / 100, the return on 1 yen staked on the winning combination.
        t.paid += std::exp(actual);
        ++figures[k].Observations;
    }
    for (int k = 0; k < kPublicKindCount; ++k) {
        const double n = figures[k].Observations;
        // A kind with fewer than two observations reports only its count.
        if (n < 2) continue;
        const Sums& t = s[k];
        figures[k].MeanAbsLogError = t.abs / n;
        figures[k].MeanLogError = t.err / n;
        // The number of combinations of six boats per kind: 6, 6×5, C(6,2), 6×5×4 and C(6,3).
        static constexpr int kCombinations[kPublicKindCount] = {6, 30, 15, 120, 20};
        figures[k].EveryCombinationReturn = t.paid / n / kCombinations[k];
        const double cov = t.xy / n - t.x / n * t.y / n;
        const double vx = t.xx / n - t.x / n * t.x / n, vy = t.yy / n - t.y / n * t.y / n;
        // The Pearson correlation of estimated and actual log payouts; 0 when either has no
        // variance.
        figures[k].Correlation = vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0;
    }
    return figures;
}

PublicTable BuildPublicTable(const FeatureTable& races, const RaceHistory& history) {
    PublicTable table;
    ForEachHistoryRace(races, history, [&](std::size_t r, const HistoryRace& result) {
        // The index passed is the table's race count, not r, so it points at the terms that
        // AddRace inserts next. Races without observations add nothing and take no index.
        const std::vector<PublicObservation> seen = ObservationsOfRace(result, table.Races());
        if (seen.empty()) return;
        table.AddRace(races.RowsOf(r));
        table.Observations.insert(table.Observations.end(), seen.begin(), seen.end());
    });
    return table;
}

ValueChoice ChooseValueThresholds(const FeatureTable& valid, const RaceHistory& history,
                                  const std::function<RaceProbabilities(std::size_t)>& probabilities,
                                  const PublicModel& model) {
    ValueChoice choice;
    ForEachHistoryRace(valid, history, [&](std::size_t r, const HistoryRace& result) {
        const RaceFeatureRows rows = valid.RowsOf(r);
        const RaceProbabilities p = probabilities(r);
        for (ValueBet bet : kValueBets) {
            // Every candidate of every way is settled as a single ticket. Its estimated return,
            // stake and return are kept for the calibration and the threshold choice.
            for (const ValuedTicket& v : ValueCandidates(bet, EstimatedReturns(bet, model, rows, p))) {
                const Settlement paid = Settle(result, SameKindBet(bet), {v.Ticket});
                choice.Candidates[static_cast<int>(bet)].push_back({v.Return, paid.Stake, paid.Return});
            }
        }
    });
    // Each way's estimates calibrated on what its candidates brought back.
    for (ValueBet bet : kValueBets)
        choice.Calibration[static_cast<int>(bet)] = CalibrateValueOutcomes(choice.Candidates[static_cast<int>(bet)]);
    // A way must buy a ticket in at least one race of fifty, so no few lucky long shots choose it.
    const long long minimum = std::max<long long>(20, static_cast<long long>(valid.Races.size() / 50));
    for (ValueBet bet : kValueBets)
        choice.Thresholds[static_cast<int>(bet)] = ChooseValueThreshold(choice.Candidates[static_cast<int>(bet)], minimum);
    return choice;
}

}  // namespace ap
