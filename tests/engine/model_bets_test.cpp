// The learned model's ways of buying: tickets settled by a race's payout lines (hits, dead heats,
// refunds of boats that did not start, bet types without a line), the threshold chosen on
// validation races and kept in the model file, and the back-test of real days, which must give
// exactly what the card's forecast of each race, settled by the history, gives.
#include <gtest/gtest.h>

#include <random>

#include "core/text.h"
#include "backtest/backtest.h"
#include "raceday/race_day_store.h"
#include "model/model_backtest.h"
#include "model/model_forecast.h"
#include "model/training.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// Boats are stored in the order given and Count grows with each one, so Ticket({2, 1}) is a
// different exacta from Ticket({1, 2}). The trio case below is the one that settles regardless of
// this order.
Combination Ticket(std::initializer_list<int> boats) {
    Combination c;
    for (int b : boats) c.Boats[c.Count++] = b;
    return c;
}

// A race whose boats all finished in the order of their numbers, with the given payout lines.
HistoryRace Result(std::vector<HistoryPayout> payouts, std::vector<std::pair<int, std::u16string>> codes = {}) {
    // Every boat first finishes in its own place, written as "0" followed by its number, such as
    // "03" for boat 3. The codes list then overwrites the finish of chosen boats, which is how the
    // cases mark K0, F, L1 or S1.
    HistoryRace r;
    for (int b = 0; b < kHistoryBoats; ++b) {
        r.Boats[b].Boat = b + 1;
        r.Boats[b].Finish = u"0" + IntegerText(b + 1);
    }
    // Boat numbers here are one-based, so each must lie in 1..kHistoryBoats to reach an entry.
    for (const auto& [boat, code] : codes) r.Boats[boat - 1].Finish = code;
    r.Payouts = std::move(payouts);
    return r;
}

// A small model whose scores follow the national win rate (the tests need a model, not a good one).
std::unique_ptr<WinModel> TinyModel() {
    // The fixed seed makes the drawn rates repeat from run to run; each rate falls in [2, 8).
    std::mt19937 random(7);
    std::uniform_real_distribution<float> rate(2.0f, 8.0f);
    // Each race appends kHistoryBoats rows to one flat Features array and one entry to Races. The
    // boat with the highest drawn rate is written first in the finish, followed by boat 2 (or boat
    // 1 when boat 1 won) and then boat 3. Every race carries the same date and the same two
    // numbers after it.
    auto table = [&](int races) {
        FeatureTable t;
        for (int r = 0; r < races; ++r) {
            int best = 0;
            float top = 0;
            for (int b = 0; b < kHistoryBoats; ++b) {
                BoatFeatures f{};
                f[F_Boat] = static_cast<float>(b + 1);
                f[F_NationalWin] = rate(random);
                // Strict > keeps the lower boat on a tie. Every rate is at least 2 and top starts
                // at 0, so boat 1 always sets best first.
                if (f[F_NationalWin] > top) top = f[F_NationalWin], best = b + 1;
                t.Features.insert(t.Features.end(), f.begin(), f.end());
            }
            t.Races.push_back({20230101, 1, 1, {best, best == 1 ? 2 : 1, 3}});
        }
        return t;
    };
    // Eight rounds on one thread keep training short, since the tests never check the model's
    // quality.
    TrainSettings settings;
    settings.MaxRounds = 8;
    settings.Threads = 1;
    std::ostringstream log;
    // The training and validation tables come from successive draws of the same generator, so they
    // hold different races: 300 to train on and 100 to validate.
    return TrainWinModel(table(300), table(100), settings, log).Model;
}

}  // namespace

// Each case expects {Tickets, Refunded, Stake, Return, Hit}: counted tickets cost 100 each,
// refunded ones cost nothing, and Return is the payout of the matching line. With boat 4 absent,
// two of the three exactas contain it, leaving one counted ticket whose 1-2 meets the 560 line. In
// the dead heat, ticket 1-3 is paid by the second exacta line. A trio with no trio line among the
// payouts is refunded in full.
TEST(ModelBets, TicketsAreSettledByThePayoutLines) {
    const std::vector<HistoryPayout> lines = {
        {u"２連単", u"1-2", 560, 2}, {u"２連複", u"1-2", 340, 1}, {u"３連単", u"1-2-3", 1890, 5}, {u"３連複", u"1-2-3", 620, 2}};
    const struct {
        const char* name;
        HistoryRace result;
        ModelBet bet;
        std::vector<Combination> tickets;
        Settlement want;
    } cases[] = {
        {"exacta hit", Result(lines), ModelBet::TopExacta, {Ticket({1, 2})}, {1, 0, 100, 560, true}},
        {"exacta in the wrong order", Result(lines), ModelBet::TopExacta, {Ticket({2, 1})}, {1, 0, 100, 0, false}},
        {"three exactas, one hits", Result(lines), ModelBet::TopThreeExactas,
         {Ticket({1, 3}), Ticket({1, 2}), Ticket({2, 1})}, {3, 0, 300, 560, true}},
        {"trio in any order", Result(lines), ModelBet::TopTrio, {Ticket({3, 1, 2})}, {1, 0, 100, 620, true}},
        {"trifecta", Result(lines), ModelBet::TopFiveTrifectas, {Ticket({1, 2, 3}), Ticket({1, 3, 2})}, {2, 0, 200, 1890, true}},
        {"a boat absent (K) is refunded", Result(lines, {{4, u"K0"}}), ModelBet::TopThreeExactas,
         {Ticket({1, 4}), Ticket({4, 1}), Ticket({1, 2})}, {1, 2, 100, 560, true}},
        {"flying and late boats are refunded", Result(lines, {{5, u"F"}, {6, u"L1"}}), ModelBet::TopFiveTrifectas,
         {Ticket({1, 2, 5}), Ticket({6, 1, 2}), Ticket({1, 2, 4})}, {1, 2, 100, 0, false}},
        {"a disqualified boat is not refunded", Result(lines, {{3, u"S1"}}), ModelBet::TopTrio, {Ticket({1, 3, 4})},
         {1, 0, 100, 0, false}},
        {"dead heat: either line pays", Result({{u"２連単", u"1-2", 560, 2}, {u"２連単", u"1-3", 900, 4}}), ModelBet::TopExacta,
         {Ticket({1, 3})}, {1, 0, 100, 900, true}},
        {"no line of the bet type: refunded", Result({{u"２連単", u"1-2", 560, 2}}), ModelBet::TopTrio, {Ticket({1, 2, 3})},
         {0, 1, 0, 0, false}},
    };
    for (const auto& c : cases) {
        const Settlement s = Settle(c.result, c.bet, c.tickets);
        EXPECT_EQ(s.Tickets, c.want.Tickets) << c.name;
        EXPECT_EQ(s.Refunded, c.want.Refunded) << c.name;
        EXPECT_EQ(s.Stake, c.want.Stake) << c.name;
        EXPECT_EQ(s.Return, c.want.Return) << c.name;
        EXPECT_EQ(s.Hit, c.want.Hit) << c.name;
    }
    // A void race refunds its ticket even though its payout lines would have paid 1-2.
    HistoryRace voidRace = Result(lines);
    voidRace.Void = true;
    EXPECT_EQ(Settle(voidRace, ModelBet::TopExacta, {Ticket({1, 2})}).Refunded, 1);
}

TEST(ModelBets, TicketsAreTheMostLikelyCombinationsOfTheBetType) {
    // The six win probabilities sum to 1. TopProbability must equal the probability of each way's
    // first ticket. The five expected trifectas are read from p.Trifecta itself, so that case
    // checks that the way takes the first five in order, not which trifectas they are.
    const RaceProbabilities p = CombinationProbabilities({0.5, 0.2, 0.1, 0.1, 0.05, 0.05});
    const struct {
        ModelBet bet;
        std::vector<std::string> tickets;
        double top;
    } cases[] = {
        {ModelBet::TopExacta, {"1-2"}, p.Exacta[0].Probability},
        {ModelBet::TopThreeExactas, {"1-2", "2-1", "1-3"}, p.Exacta[0].Probability},
        {ModelBet::TopTrio, {"1-2-3"}, p.Trio[0].Probability},
        {ModelBet::TopFiveTrifectas,
         {CombinationText(p.Trifecta[0]), CombinationText(p.Trifecta[1]), CombinationText(p.Trifecta[2]),
          CombinationText(p.Trifecta[3]), CombinationText(p.Trifecta[4])},
         p.Trifecta[0].Probability},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const Combination& t : ModelTickets(c.bet, p)) got.push_back(CombinationText(t));
        EXPECT_EQ(got, c.tickets) << ModelBetId(c.bet);
        EXPECT_DOUBLE_EQ(TopProbability(c.bet, p), c.top);
    }
    // The likeliest trio lists boat 1 first, matching its "1-2-3" text above.
    EXPECT_EQ(p.Trio[0].Boats[0], 1);
}

// Outcomes are {Top, Stake, Return, Hit}. Top runs 1.00, 0.99, ... 0.01, and only the 30 races
// with Top 0.71 and above return 150. Keeping races strictly above 0.70 therefore gives 4500 on
// 3000, which is 150 %, and any lower threshold only adds stake. The shuffle shows that input
// order does not matter.
TEST(ModelBets, TheThresholdKeepsTheShareOfRacesThatReturnedMost) {
    // 100 races, most likely first: the 30 likeliest return 150 % , the rest nothing.
    std::vector<BetOutcome> outcomes;
    for (int i = 0; i < 100; ++i) outcomes.push_back({1.0 - i / 100.0, 100, i < 30 ? 150 : 0, i < 30});
    std::shuffle(outcomes.begin(), outcomes.end(), std::mt19937(3));
    EXPECT_DOUBLE_EQ(ChooseThreshold(outcomes), 0.70);  // races above 0.70: the first 30

    // When buying every race returns most, the threshold lets every race through.
    for (BetOutcome& o : outcomes) o.Return = o.Top < 0.5 ? 300 : 0;
    // Now only races with Top below 0.5 return 300. A threshold keeps the races above it, so any
    // threshold above 0 drops paying races and 0.0 wins. No outcomes at all also give 0.0.
    EXPECT_DOUBLE_EQ(ChooseThreshold(outcomes), 0.0);
    EXPECT_DOUBLE_EQ(ChooseThreshold({}), 0.0);
}

// A file saved without thresholds reads back with none. The values set afterwards, one threshold
// per way plus the second and third place powers, must come back equal, not merely close.
TEST(ModelBets, TheModelFileKeepsTheThresholdsAndPlacePowers) {
    TempDir dir;
    std::unique_ptr<WinModel> model = TinyModel();
    model->Save((dir / "plain.ubj").string());
    EXPECT_FALSE(WinModel::Load((dir / "plain.ubj").string())->Thresholds());
    model->SetThresholds({0.25, 0.125, 0.3, 0.0625});
    model->SetPowers({0.75, 0.5});
    model->Save((dir / "with.ubj").string());
    const std::unique_ptr<WinModel> loaded = WinModel::Load((dir / "with.ubj").string());
    ASSERT_TRUE(loaded->Thresholds());
    EXPECT_EQ(*loaded->Thresholds(), (BetThresholds{0.25, 0.125, 0.3, 0.0625}));
    EXPECT_EQ(loaded->Powers().Second, 0.75);
    EXPECT_EQ(loaded->Powers().Third, 0.5);
}

// The back-test walks the history forward day by day; each race must get the probabilities the card
// computes from the history database for that race alone, and the payouts of its results file.
TEST(ModelBacktestRun, RealDaysGiveWhatEachRaceForecastSettledByTheHistoryGives) {
    TempDir dir;
    const std::string db = (dir / "history.db").string();
    {
        // h lives only inside this block, so the history written by UpdateHistory is out of its
        // hands before OpenExisting opens the same file. The test data must add at least one day.
        RaceHistory h(db);
        ASSERT_GT(UpdateHistory(h, FromUtf8(TestData("history").string())).DaysAdded, 0);
    }
    const std::unique_ptr<RaceHistory> history = RaceHistory::OpenExisting(db);
    // Trained on these days, so that its trees read the racers' past and not only the entry fields.
    const FeatureTable table = BuildFeatureTable(*history, 20220101, 20230603);
    TrainSettings settings;
    settings.MaxRounds = 10;
    settings.Threads = 1;
    std::ostringstream log;
    std::unique_ptr<WinModel> model = TrainWinModel(table, table, settings, log).Model;
    // Powers and thresholds are set by hand so the restricted ways exist. The CSV and text checks
    // at the end show 0.2 printed as 20.0 and 0.05 as 5.0 %.
    model->SetPowers({0.7, 0.5});
    model->SetThresholds({0.2, 0.2, 0.2, 0.05});
    // The ways by estimated return ride along when the file holds the public model.
    PublicModel publicModel = FitPublicModel(BuildPublicTable(table, *history), {.Iterations = 15});
    // One threshold per value way: the checks below find the trio at 110.0 and the trifecta at 120
    // %, which leaves 1.0 for the exacta.
    publicModel.Thresholds = ValueThresholds{1.0, 1.1, 1.2};
    model->SetPublic(publicModel);

    ModelBacktest run(*model, *history);
    BacktestOptions o;
    o.Folder = FromUtf8(TestData("history").string());
    o.From = {2023, 6, 1};
    o.To = {2023, 6, 3};
    // The back-test calls OnDay for each day in range with that day's race day and results text,
    // and every figure accumulates inside run.
    o.OnDay = [&](const CalendarDate& day, const RaceDay& raceDay, std::string_view results) { run.AddDay(day, raceDay, results); };
    const BacktestResult r = RunBacktest(o);
    ASSERT_EQ(r.DaysChecked, 3);

    // The expected strategies are listed in the order the run must report them. First comes each
    // model way unrestricted with threshold 0, then each restricted with its model threshold. Last
    // comes each value way, settled as the model way of the same kind and carrying its public
    // threshold. The checks at the end read indices 0, 4, 8 and 10 from this order.
    std::vector<ModelStrategyFigures> want;
    for (bool restricted : {false, true})
        for (ModelBet bet : kModelBets)
            want.push_back({bet, restricted, restricted ? (*model->Thresholds())[static_cast<int>(bet)] : 0, {}, 0});
    for (ValueBet bet : kValueBets)
        want.push_back({SameKindBet(bet), true, (*publicModel.Thresholds)[static_cast<int>(bet)], {}, 0, bet});
    long long races = 0;
    // This replay runs apart from ModelBacktest. Void races are skipped without being counted.
    // Each race gets probabilities from its own forecast with the model's powers, and features
    // from its own past.
    for (const HistoryRace& race : history->Races(20230601, 20230603)) {
        if (race.Void) continue;
        ++races;
        const RaceProbabilities p = CombinationProbabilities(ForecastWithModel(*model, *history, race).Win, model->Powers());
        const RaceFeatureRows rows = RaceFeatures(race, PastOfRace(*history, race));
        for (ModelStrategyFigures& s : want) {
            std::vector<Combination> tickets = ModelTickets(s.Bet, p);
            // A value way replaces the ranked tickets with those whose estimated return clears its
            // threshold, and skips the race when none do. A restricted way skips the race unless
            // the top probability is strictly above its threshold.
            if (s.Value) {
                tickets = ValueTickets(*s.Value, EstimatedReturns(*s.Value, publicModel, rows, p), s.Threshold);
                if (tickets.empty()) continue;
            } else if (s.Restricted && !(TopProbability(s.Bet, p) > s.Threshold)) {
                continue;
            }
            // Refunds add up even when every ticket was refunded, but a race enters Values only
            // when at least one ticket counted.
            const Settlement paid = Settle(race, s.Bet, tickets);
            s.Refunded += paid.Refunded;
            if (paid.Tickets) s.Values.Add(paid.Hit, paid.Stake, paid.Return);
        }
    }
    EXPECT_GT(races, 300);
    // The run must have seen the same non-void races, more than 300 over the three days. Each
    // strategy's races, hits, stake, return and refunds must match exactly.
    EXPECT_EQ(run.Races(), races);
    ASSERT_EQ(run.Strategies().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const ModelStrategyFigures& got = run.Strategies()[i];
        SCOPED_TRACE(ToUtf8(ModelStrategyTitle(got)));
        EXPECT_EQ(got.Bet, want[i].Bet);
        EXPECT_EQ(got.Restricted, want[i].Restricted);
        EXPECT_EQ(got.Value, want[i].Value);
        EXPECT_EQ(got.Values.Races, want[i].Values.Races);
        EXPECT_EQ(got.Values.Hits, want[i].Values.Hits);
        EXPECT_EQ(got.Values.Stake, want[i].Values.Stake);
        EXPECT_EQ(got.Values.Return, want[i].Values.Return);
        EXPECT_EQ(got.Refunded, want[i].Refunded);
    }
    // The unrestricted top exacta hits at least once, and its restricted twin at index 4 buys
    // fewer races, so the 0.2 threshold does filter.
    EXPECT_GT(run.Strategies()[0].Values.Hits, 0);
    EXPECT_LT(run.Strategies()[4].Values.Races, run.Strategies()[0].Values.Races);

    const std::string csv = ModelStrategiesCsv(run.Strategies());
    // rfind from position 0 can only match at the start, so this is a prefix check of the CSV
    // header.
    EXPECT_EQ(csv.rfind("学習モデル\n買い方,しきい値(%),レース数,", 0), 0u) << csv;
    EXPECT_NE(csv.find("\n２連単 上位1点,20.0,"), std::string::npos) << csv;
    EXPECT_NE(ToUtf8(ModelStrategiesText(run.Strategies())).find("３連単 上位5点（5.0％超）"), std::string::npos);
    EXPECT_NE(csv.find("\n３連複 推定回収率上位,110.0,"), std::string::npos) << csv;
    EXPECT_NE(ToUtf8(ModelStrategiesText(run.Strategies())).find("３連単 推定回収率上位（120％超）"), std::string::npos);
    EXPECT_GT(run.Strategies()[8].Values.Races, 0) << "the value exacta bought somewhere";
    EXPECT_EQ(ModelStrategyId(run.Strategies()[10]), "value_trifecta");
}

// A file without a public model loads with none. The weights step by 0.125 from -1, so they are
// exact in binary and can be compared with ==. The file without value thresholds keeps the weights
// and kinds and reports no thresholds.
TEST(ModelBets, TheModelFileKeepsThePublicModelOrHasNone) {
    TempDir dir;
    std::unique_ptr<WinModel> model = TinyModel();
    model->Save((dir / "plain.ubj").string());
    EXPECT_FALSE(WinModel::Load((dir / "plain.ubj").string())->Public()) << "a file without it gives no estimate";

    PublicModel m;
    for (int i = 0; i < PublicTermCount(); ++i) m.Weights.push_back(0.125 * i - 1);
    m.Kinds[3] = {1.25, 0.75, 0.625, -0.3, 0.25};
    model->SetPublic(m);
    model->Save((dir / "without_thresholds.ubj").string());
    const std::unique_ptr<WinModel> first = WinModel::Load((dir / "without_thresholds.ubj").string());
    ASSERT_TRUE(first->Public());
    EXPECT_EQ(first->Public()->Weights, m.Weights);
    EXPECT_EQ(first->Public()->Kinds[3].Third, 0.625);
    EXPECT_EQ(first->Public()->Kinds[3].Spread, 0.25);
    EXPECT_FALSE(first->Public()->Thresholds);

    m.Thresholds = ValueThresholds{1.25, 1.5, 2.5};
    model->SetPublic(m);
    model->Save((dir / "with.ubj").string());
    const std::unique_ptr<WinModel> loaded = WinModel::Load((dir / "with.ubj").string());
    ASSERT_TRUE(loaded->Public());
    EXPECT_EQ(loaded->Public()->Thresholds, m.Thresholds);
    EXPECT_EQ(loaded->Thresholds(), model->Thresholds()) << "the other settings stay";
    // Written again from the loaded model: the same bytes.
    loaded->Save((dir / "again.ubj").string());
    // Saving the loaded model reproduces the file byte for byte, so nothing is lost or reordered
    // on the way through.
    EXPECT_EQ(ReadBytes(dir / "again.ubj"), ReadBytes(dir / "with.ubj"));

    // A NaN weight is saved without complaint, but loading that file must throw ModelError with
    // exactly this message.
    m.Weights[2] = std::nan("");
    model->SetPublic(m);
    model->Save((dir / "broken.ubj").string());
    try {
        WinModel::Load((dir / "broken.ubj").string());
        ADD_FAILURE() << "a public model that is not finite was loaded";
    } catch (const ModelError& e) {
        EXPECT_EQ(std::string(e.what()), "モデルの払戻金の推定（一般の投票のモデル）が読めないか範囲外です");
    }
}

TEST(ModelBets, ValueWaysBuyTheHighestEstimatedReturnsAboveTheirThreshold) {
    // The public spreads its money evenly (every weight 0): each exacta pays 100 × 0.75 × 30 = 2250.
    PublicModel even;
    // With every weight 0, the public spreads its money over the 30 exactas (6 × 5). Each exacta
    // then pays 100 × 0.75 × 30 = 2250, and the estimated return is probability × 22.5: 0.2 × 22.5
    // = 4.5 for 1-2 and 0.125 × 22.5 = 2.8125 for 2-1. The same factor gives 1500 over 20 trios
    // and 9000 over 120 trifectas.
    even.Weights.assign(PublicTermCount(), 0.0);
    RaceFeatureRows rows{};
    for (int b = 0; b < kHistoryBoats; ++b) rows[b][F_Boat] = static_cast<float>(b + 1);
    const RaceProbabilities p = CombinationProbabilities({0.5, 0.2, 0.1, 0.1, 0.05, 0.05});
    const std::vector<ValuedTicket> exactas = EstimatedReturns(ValueBet::Exacta, even, rows, p);
    ASSERT_EQ(exactas.size(), 30u);
    EXPECT_EQ(CombinationText(exactas[0].Ticket), "1-2");
    EXPECT_NEAR(exactas[0].Payout, 2250, 1e-9);
    EXPECT_NEAR(exactas[0].Return, 0.2 * 22.5, 1e-9);
    EXPECT_EQ(CombinationText(exactas[1].Ticket), "2-1");
    EXPECT_NEAR(exactas[1].Return, 0.125 * 22.5, 1e-9);
    EXPECT_NEAR(EstimatedReturns(ValueBet::Trio, even, rows, p)[0].Payout, 1500, 1e-9);
    EXPECT_NEAR(EstimatedReturns(ValueBet::Trifecta, even, rows, p)[0].Payout, 9000, 1e-9);

    // A public that backs boat 1 much more than the model does: its tickets pay little, and the
    // value ways turn to the others.
    PublicModel backsBoat1 = even;
    // Giving the first five terms weight -2.5 makes the public favour boat 1, as the checks show.
    // The best-valued exacta now starts with boat 2, and returns fall in order down the list.
    for (int t = 0; t < 5; ++t) backsBoat1.Weights[t] = -2.5;
    const std::vector<ValuedTicket> valued = EstimatedReturns(ValueBet::Exacta, backsBoat1, rows, p);
    EXPECT_EQ(valued[0].Ticket.Boats[0], 2) << CombinationText(valued[0].Ticket);
    for (std::size_t i = 1; i < valued.size(); ++i) EXPECT_GE(valued[i - 1].Return, valued[i].Return);
    // Its best return is a long shot (2-3, 2.5 %): the way considers only exactas of at least 1/15.
    EXPECT_EQ(CombinationText(valued[0].Ticket), "2-3");
    // ValueCandidates keeps a narrower list than all valued exactas: here only 2-1 and then 1-2,
    // so the long shot 2-3 is left out.
    const std::vector<ValuedTicket> candidates = ValueCandidates(ValueBet::Exacta, valued);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(CombinationText(candidates[0].Ticket), "2-1");
    EXPECT_EQ(CombinationText(candidates[1].Ticket), "1-2");

    const struct {
        double threshold;
        std::vector<std::string> tickets;
        Settlement want;  // 2-1 came in and paid 3000
    } cases[] = {
        {2.5, {"1-2", "2-1"}, {2, 0, 200, 3000, true}},
        {3.0, {"1-2"}, {1, 0, 100, 0, false}},
        {4.6, {}, {}},
    };
    // Every boat finishes "01", so no ticket is refunded and only the single 2-1 line at 3000
    // pays. With the even public's returns of 4.5 for 1-2 and 2.8125 for 2-1, threshold 2.5 buys
    // both, 3.0 buys only 1-2, and 4.6 buys nothing, which settles as an all-zero Settlement.
    HistoryRace result;
    for (int b = 0; b < kHistoryBoats; ++b) result.Boats[b] = {.Boat = b + 1, .Finish = u"01"};
    result.Payouts = {{u"２連単", u"2-1", 3000, 9}};
    for (const auto& c : cases) {
        const std::vector<Combination> tickets = ValueTickets(ValueBet::Exacta, exactas, c.threshold);
        std::vector<std::string> got;
        for (const Combination& t : tickets) got.push_back(CombinationText(t));
        EXPECT_EQ(got, c.tickets) << c.threshold;
        const Settlement s = Settle(result, SameKindBet(ValueBet::Exacta), tickets);
        EXPECT_EQ(s.Tickets, c.want.Tickets) << c.threshold;
        EXPECT_EQ(s.Stake, c.want.Stake) << c.threshold;
        EXPECT_EQ(s.Return, c.want.Return) << c.threshold;
        EXPECT_EQ(s.Hit, c.want.Hit) << c.threshold;
    }
}

TEST(ModelBets, TheValueThresholdReturnedMostOnEnoughTickets) {
    // Outcomes are {Estimated, Stake, Return}. Keeping tickets above 1.5 buys the 10 at 2.2 and
    // the 5 at 3.1: 3000 on 1500, or 200 %. Above 2.2 only the five losers remain. Keeping all
    // gives 25 tickets, 3000 on 2500, or 120 %, and the zero-stake outcome is no ticket. With
    // minimum 16, the 15 tickets above 1.5 are too few, so the answer is 1.0; with 30 nothing
    // qualifies, and 1.0 is still returned.
    std::vector<ValueOutcome> outcomes;
    for (int i = 0; i < 10; ++i) outcomes.push_back({1.5, 100, 0});                // losers at 1.5
    for (int i = 0; i < 10; ++i) outcomes.push_back({2.2, 100, i < 2 ? 1500 : 0});  // 300 % at 2.2
    for (int i = 0; i < 5; ++i) outcomes.push_back({3.1, 100, 0});                 // losers at 3.1
    outcomes.push_back({4.0, 0, 0});  // refunded: no ticket
    const struct {
        long long minimum;
        double want;
    } cases[] = {
        {5, 1.5},   // above 1.5: 15 tickets, 200 %
        {16, 1.0},  // only every ticket is enough: 25 tickets, 120 %
        {30, 1.0},  // none is enough
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ChooseValueThreshold(outcomes, c.minimum), c.want) << c.minimum;
}

// The estimates are brought to what the tickets brought back: the sum of estimate × stake becomes
// the sum returned, refunded tickets count in neither, and nothing bought or nothing back leaves
// them as they were.
TEST(ModelBets, ValueEstimatesAreCalibratedOnWhatTheTicketsBroughtBack) {
    // The factor is the sum returned over the sum of estimate × stake for tickets with a stake. In
    // the first case that is 300 / (2.0×100 + 4.0×100) = 0.5, with the 9.0 at stake 0 left out; in
    // the second it is 200 / (0.5×100 + 1.5×100) = 1. Each outcome's Estimated is then scaled in
    // place, refunded ones included, as the loop checks.
    struct Case {
        const char* what;
        std::vector<ValueOutcome> outcomes;
        double factor;
    };
    const Case cases[] = {
        {"two at 2.0 and 4.0, 300 yen back", {{2.0, 100, 300}, {4.0, 100, 0}, {9.0, 0, 0}}, 0.5},
        {"back as estimated", {{0.5, 100, 200}, {1.5, 100, 0}}, 1.0},
        {"nothing came back", {{2.0, 100, 0}}, 1.0},
        {"only refunded tickets", {{2.0, 0, 0}}, 1.0},
        {"nothing", {}, 1.0},
    };
    for (const Case& c : cases) {
        std::vector<ValueOutcome> outcomes = c.outcomes;
        EXPECT_DOUBLE_EQ(CalibrateValueOutcomes(outcomes), c.factor) << c.what;
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            EXPECT_DOUBLE_EQ(outcomes[i].Estimated, c.outcomes[i].Estimated * c.factor) << c.what;
    }
}
