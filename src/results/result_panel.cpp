/*
 * Fills the main window's result panel and the forecast's result summary from an opened results
 * file. FillResultPanel finds the venue block and the race, picks a status text (not finished,
 * cancelled or void), marks refunded boats, and hands the pair lines to ReadPayouts. ReadPayouts
 * sets the combination pictures, arrows and hit state, and collects the payout texts in a Payouts
 * value. Captions and the arrow colour are settled last from those texts and HitState. Panel and
 * summary are written in place as reading goes, and ResultPanelFailure turns a thrown exception
 * into the message the window shows.
 */
#include "results/result_panel.h"

#include <cstddef>
#include <exception>
#include <optional>

#include "core/bet_type.h"
#include "core/errors.h"
#include "core/text.h"
#include "input/archive.h"
#include "results/results_file.h"
#include "results/results_location.h"

namespace ap {

namespace {

// Reads the payout field as a number and groups it by thousands, e.g. "1180" becomes "1,180".
std::u16string Money(std::u16string_view payout) { return FormatNumber(ReadNumber(payout), u"#,###,##0"); }

// Used for a void race or void pair bets: every slot shows its boat (slot j shows boat j+1), and
// summary entry 5 is replaced by all six boats, overwriting the boats the refund loop appended.
void ShowAllRefunded(ResultPanel& panel, std::array<std::u16string, 10>& summary) {
    summary[5] = u"123456";
    for (int j = 0; j < 6; ++j) panel.R_Henkan[j] = {j + 1, true};
}

// What the payout lines gave, for the captions.
struct Payouts {
    // last and lastPopularity come from the last pair line that ReadPayouts accepts, continuation
    // lines included, and feed summary entries 3 and 4.
    std::u16string quinella, quinellaPopularity, exacta, exactaPopularity, last, lastPopularity;
    bool quinellaSpecial = false, exactaSpecial = false;  // "特払い" instead of a combination
};

// A special payout ("特払い") of today's exacta or quinella: no combination, never a hit.
void ReadSpecialPayout(const PairLine& p, ResultPanel& panel, std::array<std::u16string, 10>& summary, Payouts& pay) {
    // Any line whose Continues is not Exacta counts as a quinella here. The popularity is cleared,
    // so its caption becomes "番人気" alone.
    summary[1] = u"特払い";
    if (p.Continues == PairKind::Exacta) {
        pay.exactaSpecial = true;
        pay.exacta = p.PayoutText();
        pay.exactaPopularity.clear();
        panel.Haitou2.Visible = true;
    } else {
        pay.quinellaSpecial = true;
        pay.quinella = p.PayoutText();
        pay.quinellaPopularity.clear();
        panel.Haitou1.Visible = true;
    }
}

// The payout lines of a race: the exacta and quinella lines and their dead-heat continuations.
void ReadPayouts(const RaceSection& race, std::u16string_view picks, bool quinellaRace, ResultPanel& panel,
                 std::array<std::u16string, 10>& summary, Payouts& pay) {
    std::u16string& quinellaPayout = pay.quinella;
    std::u16string& quinellaPopularity = pay.quinellaPopularity;
    std::u16string& exactaPayout = pay.exacta;
    std::u16string& exactaPopularity = pay.exactaPopularity;
    bool hit = false;
    for (const PairLine& p : race.Pairs) {
        // Today's files go on with 拡連複, ３連単 and ３連複, which no pick of the panel bets on; a
        // void quinella line alone leaves the exacta to show.
        if (p.Layout == ResultsLayout::Today && (!p.PaysTwoBoatBet() || p.Void)) continue;
        // Set before the kind is checked, so a dead-heat continuation line also replaces the
        // summary's payout.
        pay.last = p.PayoutText();
        pay.lastPopularity = p.Popularity;
        if (p.Special) {
            ReadSpecialPayout(p, panel, summary, pay);
            continue;
        }
        // The two boats are the combination's first and last characters: "6-1" gives "6" and "1",
        // each turned into a picture by BoatPicture, which raises AppError 9 outside 0 to 6.
        const std::u16string first = Left(p.Combination, 1);
        const std::u16string last = Right(p.Combination, 1);
        switch (p.Kind) {
        case PairKind::Exacta:
            summary[1] = first + u"－" + last;
            if (ExactaHit(picks, p.Combination)) hit = true;
            exactaPayout = p.PayoutText();
            exactaPopularity = p.Popularity;
            panel.Result3 = {BoatPicture(first), true};
            panel.Result4 = {BoatPicture(last), true};
            panel.Ya[5] = true;
            panel.Haitou2.Visible = true;
            panel.R_Ninki2.Visible = true;
            break;
        case PairKind::Quinella:
            // The quinella is only counted as a hit when QuinellaRace says the race sells it; the
            // pictures and payout are still shown either way.
            if (quinellaRace && QuinellaHit(picks, p.Combination)) hit = true;
            // The arrow points from the race winner to the second boat.
            if (!(race.Finishers[0].Boat > race.Finishers[1].Boat)) {
                panel.Ya[1] = panel.Ya[3] = true;
                summary[1] = first + u"→" + last;
            } else {
                panel.Ya[2] = panel.Ya[4] = true;
                summary[1] = first + u"←" + last;
            }
            quinellaPayout = p.PayoutText();
            quinellaPopularity = p.Popularity;
            panel.Result1 = {BoatPicture(first), true};
            panel.Result2 = {BoatPicture(last), true};
            panel.Haitou1.Visible = true;
            panel.R_Ninki1.Visible = true;
            break;
        default:
            // A dead heat: every winning combination counts, under the bet type it continues.
            panel.DeadHeat = true;
            if (p.Continues == PairKind::Exacta && ExactaHit(picks, p.Combination)) hit = true;
            if (p.Continues == PairKind::Quinella && quinellaRace && QuinellaHit(picks, p.Combination)) hit = true;
            break;
        }
    }
    // 1 wins over 2: a hit in a dead-heat race is still state 1.
    panel.HitState = hit ? 1 : panel.DeadHeat ? 2 : 0;
}

}  // namespace

void ResetPanel(ResultPanel& panel) {
    panel.HitColours = false;
    for (PanelPicture* p : {&panel.Result1, &panel.Result2, &panel.Result3, &panel.Result4}) p->Visible = false;
    for (PanelLabel* l : {&panel.Haitou1, &panel.Haitou2, &panel.R_Ninki1, &panel.R_Ninki2}) l->Visible = false;
    panel.Ya.fill(false);
}

Pick PickOf(std::u16string_view picksText, int k) {
    // For k = 1 the boats are the characters at 8 and 10, each trimmed, so a blank pick gives
    // empty texts and Present() is false.
    return {Trim(Mid(picksText, 2 + 6 * k, 1)), Trim(Mid(picksText, 4 + 6 * k, 1))};
}

bool ExactaHit(std::u16string_view picksText, std::u16string_view combination) {
    for (int k = 0; k < 5; ++k) {
        Pick p = PickOf(picksText, k);
        if (!p.Present()) continue;
        if (p.First + u"-" + p.Second == combination) return true;
        // Only picks 0 and 1 also match reversed: a pick of "1" and "6" hits "6-1" only at k = 0
        // or 1.
        if (k < 2 && p.Second + u"-" + p.First == combination) return true;
    }
    return false;
}

bool QuinellaHit(std::u16string_view picksText, std::u16string_view combination) {
    for (int k = 0; k < 5; ++k) {
        Pick p = PickOf(picksText, k);
        if (!p.Present()) continue;
        if (p.First + u"-" + p.Second == combination || p.Second + u"-" + p.First == combination) return true;
    }
    return false;
}

void FillResultPanel(ResultsFile& file, int venue, int race, std::u16string_view picksText,
                     std::u16string_view toriatukai, ResultPanel& panel, std::array<std::u16string, 10>& summary) {
    Payouts pay;
    std::u16string& status = panel.Status;

    // Raises AppError 62 when the venue is not in the file, before anything of the panel is
    // written.
    FindVenueBlock(file, venue);
    VenueStatus venueStatus = ReadVenueStatus(file);
    std::optional<std::size_t> header;
    if (venueStatus == VenueStatus::Racing) {
        header = FindRaceInVenue(file, race);
        // Today's files give no section to a race that was cancelled while the day went on.
        if (!header && VenueLayoutAt(file, file.Next - 1) != ResultsLayout::Today) throw AppError(kReadPastEnd);
    }
    if (venueStatus == VenueStatus::NotFinished) {
        status = kStatusNotFinished;
    } else if (venueStatus == VenueStatus::Cancelled || !header) {
        status = kStatusCancelled;
    } else {
        const RaceSection section = ReadRaceSection(file);
        for (int i = 0; i < 6; ++i) {
            const FinishLine& f = section.Finishers[i];
            // Each slot is hidden first. Refunded boats are appended to summary entry 5, which is
            // never cleared: refunds of boats 3 and 5 add "35".
            panel.R_Henkan[i] = {0, false};
            if (f.Refunded()) {
                panel.R_Henkan[i] = {BoatPicture(f.Boat), true};
                summary[5] += f.Boat;
            }
        }
        // A void race also hides every arrow; void pair bets keep the arrows as they came.
        if (section.RaceVoid) {
            status = kStatusRaceVoid;
            ShowAllRefunded(panel, summary);
            panel.Ya.fill(false);
        } else if (section.PairBetsVoid) {
            status = kStatusPairBetsVoid;
            ShowAllRefunded(panel, summary);
        } else {
            ReadPayouts(section, picksText, QuinellaRace(toriatukai, race), panel, summary, pay);
        }
    }

    if (status.empty()) {
        // Only this caption carries the dead-heat note. The Payouts texts are empty when no line
        // filled them, so Money then formats an empty field.
        panel.Haitou1.Caption = (pay.quinellaSpecial ? u"特払い " : u"配当 ") + Money(pay.quinella) + u"円" +
                                (panel.DeadHeat ? kDeadHeatNote : u"");
        panel.Haitou2.Caption = (pay.exactaSpecial ? u"特払い " : u"配当 ") + Money(pay.exacta) + u"円";
        summary[3] = Money(pay.last) + u"円";
    } else {
        panel.R_Ninki1.Visible = panel.R_Ninki2.Visible = false;
        for (PanelPicture* p : {&panel.Result1, &panel.Result2, &panel.Result3, &panel.Result4}) p->Visible = false;
        // The status text takes the quinella label's place. Haitou2 keeps its visibility and only
        // loses its caption.
        panel.Haitou1 = {status, true};
        panel.Haitou2.Caption.clear();
        summary[3] = status;
    }
    // Written on every path; popularity "  4" becomes "4番人気".
    panel.R_Ninki1.Caption = Trim(pay.quinellaPopularity) + u"番人気";
    panel.R_Ninki2.Caption = Trim(pay.exactaPopularity) + u"番人気";
    summary[4] = Trim(pay.lastPopularity) + u"番人気";

    // The hit state keeps the cyan arrows (3 and 4) and drops the white ones; any other state does
    // the reverse.
    if (panel.HitState == 1) {
        panel.ShowTekityu = true;
        panel.HitColours = true;
        panel.Ya[1] = panel.Ya[2] = false;
    } else {
        panel.Ya[3] = panel.Ya[4] = false;
    }
    // Reached only when no read threw, so after a failure these keep the values they came with.
    panel.Picture3Visible = true;
    panel.Command1Visible = true;
}

PanelFailure ResultPanelFailure(const std::exception& e, std::u16string_view messageName) {
    PanelFailure failure;
    // The not-found or format message when ResultsReadFailureMessage recognises the exception,
    // otherwise the unexpected-error message marked as coming from the result print. The icon
    // stays the default error icon.
    failure.Text = ResultsReadFailureMessage(e, messageName).value_or(FailureMessageOf(kUnexpectedError, kMarkerResultPrint, e));
    return failure;
}

}  // namespace ap
