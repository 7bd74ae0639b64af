// The odds pages' reader: prices read for the combinations the cells name, whatever their order,
// scratched boats without a price, a page before sales told apart from a damaged one, and every
// page whose tables do not give exactly the expected combinations refused with its name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "core/text.h"
#include "odds/odds_page.h"
#include "odds_pages.h"

namespace {

using ap::OddsKind;
using ap::OddsPage;
using ap::OddsPageStatus;

// Tests ap::ReadOddsPage on pages built by aptest::OddsPageHtml. Every page in kOddsPages is read
// three ways: as generated, with its heads and rows rearranged, and with its closing cell tags
// dropped. Further tests cover a scratched boat, a page before sales (all dashes, or a notice
// without tables) and a table of damaged pages. Each damaged page must come back Unreadable, with
// a message naming the page and the reason. ExpectPage compares every price with Expected, so the
// formulas there and the prices aptest::PriceOf writes must change together. kTitle is passed to
// every read, and the refusal test looks for its rendering, "odds3t 1R 桐生 2024/04/01", in the
// message.
const std::u16string kTitle = ap::OddsPageTitle(OddsPage::Trifecta, "20240401", 1, 1);

// The numbers PriceOf writes for a combination.
std::pair<double, double> Expected(OddsKind kind, const std::array<int, 3>& b) {
    // Low and High come from the boats by a fixed formula per kind. For example, Trifecta 3-1-2
    // gives 312.4 for both, Place boat 4 gives 1.4 to 4.5, and QuinellaPlace 1-2 gives 12.1 to
    // 12.9.
    switch (kind) {
    case OddsKind::Win: return {b[0] + 0.1, b[0] + 0.1};
    case OddsKind::Place: return {1 + b[0] / 10.0, b[0] + 0.5};
    case OddsKind::Exacta: return {10 * b[0] + b[1] + 0.5, 10 * b[0] + b[1] + 0.5};
    case OddsKind::Quinella: return {10 * b[0] + b[1] + 0.7, 10 * b[0] + b[1] + 0.7};
    case OddsKind::QuinellaPlace: return {10 * b[0] + b[1] + 0.1, 10 * b[0] + b[1] + 0.9};
    case OddsKind::Trifecta: return {100 * b[0] + 10 * b[1] + b[2] + 0.4, 100 * b[0] + 10 * b[1] + b[2] + 0.4};
    case OddsKind::Trio: return {100 * b[0] + 10 * b[1] + b[2] + 0.6, 100 * b[0] + 10 * b[1] + b[2] + 0.6};
    }
    // Reached only for a value outside the enumerators; {0, 0} then fails every EXPECT_NEAR
    // against a real price.
    return {};
}

// Only the slots the kind uses are searched, so a two-boat combination's unused third slot is
// never compared.
bool HasBoat(const ap::OddsPrice& p, OddsKind kind, int boat) {
    for (int i = 0; i < ap::OddsKindBoats(kind); ++i)
        if (p.Boats[i] == boat) return true;
    return false;
}

// Every kind of the page read, each price that of the combination it is filed under, boats of a
// set in increasing order, and `scratched` boats without a price.
void ExpectPage(OddsPage page, const ap::OddsPageRead& read, int scratched = 0) {
    // ASSERT ends the helper on a refused page and prints the reader's message, so no kind checks
    // run on empty data.
    ASSERT_EQ(read.Status, OddsPageStatus::Read) << ap::ToUtf8(read.Message);
    // Pages built with the default layout show this time; only the update-time test sets
    // Layout.Updated.
    EXPECT_EQ(read.Updated, "9:02");
    const std::vector<OddsKind> kinds = ap::OddsPageKinds(page);
    // Kinds must come in exactly the order and number OddsPageKinds gives for the page.
    ASSERT_EQ(read.Kinds.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const ap::KindOdds& k = read.Kinds[i];
        EXPECT_EQ(k.Kind, kinds[i]);
        int withScratched = 0;
        std::set<std::array<int, 3>> seen;
        for (const ap::OddsPrice& p : k.Prices) {
            // Exact equality is avoided because prices such as 312.4 are not exact binary doubles.
            const auto [low, high] = Expected(k.Kind, p.Boats);
            EXPECT_NEAR(p.Low, low, 1e-9) << ap::OddsKindId(k.Kind) << " " << p.Boats[0] << p.Boats[1] << p.Boats[2];
            EXPECT_NEAR(p.High, high, 1e-9);
            // Unordered kinds must list their used boats ascending; ordered kinds keep finishing
            // order and are not checked.
            if (!ap::OddsKindOrdered(k.Kind))
                EXPECT_TRUE(std::is_sorted(p.Boats.begin(), p.Boats.begin() + ap::OddsKindBoats(k.Kind)));
            seen.insert(p.Boats);
            if (scratched && HasBoat(p, k.Kind, scratched)) ++withScratched;
        }
        // A duplicate combination collapses in the set, so a smaller set than the price list means
        // one was filed twice.
        EXPECT_EQ(seen.size(), k.Prices.size());
        EXPECT_EQ(withScratched, 0);
        // Combinations without the scratched boat: C(5, n) or its orderings.
        const int n = ap::OddsKindBoats(k.Kind);
        const int all = ap::OddsKindCombinations(k.Kind);
        // Multiplying before dividing keeps this exact. Trifecta: 120 × 3 / 6 = 60 = 5·4·3. Trio:
        // 20 × 3 / 6 = 10 = C(5,3). Exacta: 30 × 4 / 6 = 20. Win: 6 × 5 / 6 = 5.
        const int without = scratched == 0 ? all : all * (6 - n) / 6;
        EXPECT_EQ(static_cast<int>(k.Prices.size()), without) << ap::OddsKindId(k.Kind);
    }
}

// Only the first match is replaced. If `from` is absent the page comes back whole, and a refusal
// case built on it would then fail.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string RemoveAll(std::string text, const std::string& what) {
    // Each search restarts from the beginning, so every occurrence is removed.
    for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
    return text;
}

TEST(OddsPage, ReadsEveryPageByTheBoatsInItsCellsWhateverTheirOrder) {
    aptest::OddsPageLayout shuffled;
    // With the heads permuted and ReverseOthers set, cells no longer sit where the plain layout
    // puts them, so a reader going by position would misfile prices.
    shuffled.Heads = {4, 6, 1, 3, 5, 2};
    shuffled.ReverseOthers = true;
    for (OddsPage page : ap::kOddsPages) {
        SCOPED_TRACE(std::string(ap::OddsPageName(page)));
        ExpectPage(page, ap::ReadOddsPage(page, aptest::OddsPageHtml(page), kTitle));
        ExpectPage(page, ap::ReadOddsPage(page, aptest::OddsPageHtml(page, aptest::PriceOf, shuffled), kTitle));
        // Cells left open, as HTML allows.
        ExpectPage(page, ap::ReadOddsPage(page, RemoveAll(aptest::OddsPageHtml(page), "</td>"), kTitle));
    }
}

TEST(OddsPage, AScratchedBoatGivesNoPriceAndTheRestAreRead) {
    aptest::OddsPageLayout layout;
    layout.Scratched = {4};
    for (OddsPage page : ap::kOddsPages) {
        SCOPED_TRACE(std::string(ap::OddsPageName(page)));
        // Passing 4 makes ExpectPage require that no price names boat 4 and that each kind has
        // exactly the combinations of the other five boats.
        ExpectPage(page, ap::ReadOddsPage(page, aptest::OddsPageHtml(page, aptest::PriceOf, layout), kTitle), 4);
    }
}

TEST(OddsPage, APageBeforeSalesHasNoPricesAndIsNoFault) {
    // A dash in every price cell stands for a page before sales, as does the notice page without
    // any table.
    const std::string dashes = aptest::OddsPageHtml(OddsPage::Trifecta, [](OddsKind, const std::array<int, 3>&) { return "-"; });
    const std::string notice =
        "<html><body><div class=\"title16\">オッズ</div><p>※ データはありません。</p></body></html>";
    for (const std::string& html : {dashes, notice}) {
        const ap::OddsPageRead read = ap::ReadOddsPage(OddsPage::Trifecta, html, kTitle);
        EXPECT_EQ(read.Status, OddsPageStatus::NotYet) << ap::ToUtf8(read.Message);
        EXPECT_TRUE(read.Message.empty());
        // Kinds may be empty or hold empty price lists; either passes, but none may carry a price.
        for (const ap::KindOdds& k : read.Kinds) EXPECT_TRUE(k.Prices.empty());
    }
}

TEST(OddsPage, RefusesAPageWhoseTablesDoNotGiveTheExpectedCombinations) {
    const std::string trifecta = aptest::OddsPageHtml(OddsPage::Trifecta);
    const std::string exacta = aptest::OddsPageHtml(OddsPage::Exacta);
    const std::string trio = aptest::OddsPageHtml(OddsPage::Trio);
    // The page is a Trifecta page when `only` is Trifecta and an Exacta page otherwise. Only
    // combinations starting 2-1 get `text`, which on a Trifecta page is four cells: 2-1-3 to
    // 2-1-6.
    auto priceFor = [](OddsKind only, std::string text) {
        return aptest::OddsPageHtml(only == OddsKind::Trifecta ? OddsPage::Trifecta : OddsPage::Exacta,
                                    [only, text](OddsKind kind, const std::array<int, 3>& b) {
                                        return kind == only && b[0] == 2 && b[1] == 1 ? text : aptest::PriceOf(kind, b);
                                    });
    };
    // Each case gives the page kind to read as, the HTML, and a fragment the refusal message must
    // contain.
    const struct {
        const char* name;
        OddsPage page;
        std::string html;
        std::u16string why;
    } cases[] = {
        {"an HTML error page", OddsPage::Trifecta, "<html><body><h1>503 Service Unavailable</h1></body></html>",
         u"オッズの表が 0 個で、1 個ではありません"},
        {"an empty body", OddsPage::Trifecta, "", u"ページが空です"},
        {"bytes that are no page", OddsPage::Trifecta, std::string("\x1f\x8b\x08\0\0\0", 6), u"オッズの表が 0 個"},
        {"a page cut off in its table", OddsPage::Trifecta, trifecta.substr(0, trifecta.find("</tr>", trifecta.size() / 2) + 5), u"通りで、120 通りではありません"},
        {"a row taken out", OddsPage::Trio, Replace(trio, trio.substr(trio.find("<tr>", trio.find("<tbody>")), trio.find("</tr>", trio.find("<tbody>")) - trio.find("<tr>", trio.find("<tbody>")) + 5), ""), u"３連複"},
        {"a boat's number changed", OddsPage::Exacta,
         Replace(exacta, "<td class=\"is-fs14 is-boatColor2\">2</td>", "<td class=\"is-fs14 is-boatColor3\">3</td>"),
         u"２連単の「1-3」が二つあります"},
        {"a cell that is no boat", OddsPage::Exacta,
         Replace(exacta, "<td class=\"is-fs14 is-boatColor2\">2</td>", "<td class=\"is-fs14 is-boatColor2\">x</td>"),
         u"艇番でないセル「x」"},
        {"a head without boat 6", OddsPage::Exacta,
         Replace(exacta, "is-boatColor6\" colspan=\"2\">6<", "is-boatColor5\" colspan=\"2\">5<"), u"見出しに 1 号艇から 6 号艇まで"},
        {"a price that is no number", OddsPage::Trifecta, priceFor(OddsKind::Trifecta, "abc"), u"３連単のオッズ「abc」"},
        {"a range where one price is shown", OddsPage::Exacta, priceFor(OddsKind::Exacta, "1.0-2.0"), u"２連単のオッズ「1.0-2.0」"},
        {"a table more", OddsPage::Trifecta, Replace(trifecta, "<p>※", aptest::TripleTable(OddsKind::Trio, aptest::PriceOf, {}) + "<p>※"),
         u"オッズの表が 2 個で、1 個ではありません"},
        {"a price cell of another class", OddsPage::Trifecta, Replace(trifecta, "\"oddsPoint\"", "\"is-fBold\">1.0</td><td class=\"oddsPoint\""),
         u"セルが 19 個"},
        {"a page past the size cap", OddsPage::Trifecta, trifecta + std::string(ap::kMaxOddsPageBytes, ' '), u"ページが大きすぎます"},
    };
    // Cut-off and removed-row cases add 5, the length of "</tr>", so the closing tag itself is
    // kept or removed. The size-cap case appends kMaxOddsPageBytes spaces, so it exceeds the cap
    // whatever the page's own length.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ap::OddsPageRead read = ap::ReadOddsPage(c.page, c.html, kTitle);
        EXPECT_EQ(read.Status, OddsPageStatus::Unreadable);
        // A refused page must give no kinds at all, not a partial read.
        EXPECT_TRUE(read.Kinds.empty());
        // The message must begin with the title from kTitle, so the user can tell which page
        // failed.
        EXPECT_NE(read.Message.find(u"オッズのページ「odds3t 1R 桐生 2024/04/01」の表が読めません（"), std::u16string::npos)
            << ap::ToUtf8(read.Message);
        EXPECT_NE(read.Message.find(c.why), std::u16string::npos) << ap::ToUtf8(read.Message);
    }
}

TEST(OddsPage, TheUpdateTimeIsTheHourAndMinutesShown) {
    const struct {
        std::string shown;
        std::string kept;
    } cases[] = {{"オッズ更新時間 9:02", "9:02"}, {"オッズ更新時間&nbsp;14:35", "14:35"}, {"締切時オッズ", ""}, {"更新 123:456", ""}};
    for (const auto& c : cases) {
        aptest::OddsPageLayout layout;
        layout.Updated = c.shown;
        const ap::OddsPageRead read = ap::ReadOddsPage(OddsPage::Trio, aptest::OddsPageHtml(OddsPage::Trio, aptest::PriceOf, layout), kTitle);
        EXPECT_EQ(read.Updated, c.kept) << c.shown;
    }
}

}  // namespace
