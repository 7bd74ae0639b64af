/*
 * Fills a RaceResult, the captions, boat pictures and flags of a race result window, from one
 * race's section of a results file. The venue block and the race are located first; then the win,
 * place, two-boat and three-boat payout lines and the six finishing rows are copied in. A
 * cancelled meeting, or a race without a section in today's layout, gets only a status caption. A
 * void race marks every boat refunded but still fills the finishing rows. Older-layout pair lines
 * go into fixed exacta and quinella slots by bet type, while today's lines go through
 * FillTodayLine, which also fills up to two trifecta and two trio rows. Each step reads the file
 * forward from where the previous one stopped, so the order of the calls matters.
 */
#include "results/race_result.h"

#include <exception>

#include "core/errors.h"
#include "core/text.h"
#include "input/archive.h"
#include "results/results_file.h"
#include "results/results_location.h"

namespace ap {

namespace {

// Amounts get thousands separators and the yen sign, for example 12340 becomes "12,340円".
std::u16string Yen(long long amount) { return FormatNumber(static_cast<double>(amount), u"#,###,##0") + u"円"; }

// Makes a visible picture from BoatPicture's number as is; unlike OneToSix, it checks no range.
BoatImage Shown(std::u16string_view boatText) { return {BoatPicture(boatText), true}; }

// A boat or course digit that names one of the six rows or pictures.
int OneToSix(std::u16string_view text) {
    // A BoatPicture value below 1 throws kIndexOutOfRange, since the callers use it minus one to
    // index Henkan, Fune2 and Comment.
    const int n = BoatPicture(text);
    if (n < 1) throw AppError(kIndexOutOfRange);
    return n;
}

// Boat 0 means the line names no winner. Only a special payout is then shown, with its amount, and
// the other win captions keep their values. A second boat and payout fill the second row.
void FillWinLine(const WinLine& win, RaceResult& result) {
    if (win.Boat == 0) {
        if (win.SpecialPayout) result.R_Tan1 = u"特払い " + Yen(win.SpecialAmount);
        return;
    }
    result.T_Win1 = Shown(win.BoatText);
    result.R_Tan1 = Yen(win.Payout);
    if (win.HasSecond) {
        result.T_Win2 = Shown(win.SecondBoatText);
        result.R_Tan2 = Yen(win.SecondPayout);
    }
}

// A void line or a special payout fills only the first payout caption and no boat pictures.
// Otherwise the first Count boats and payouts go into the slots in order.
void FillPlaceLine(const PlaceLine& place, RaceResult& result) {
    if (place.Void) {
        result.R_Fuku[0] = kVoidPayout;
    } else if (place.SpecialPayout) {
        result.R_Fuku[0] = u"特払い " + Yen(place.SpecialAmount);
    } else {
        for (int i = 0; i < place.Count; ++i) {
            result.F_Win[i] = Shown(place.BoatText[i]);
            result.R_Fuku[i] = Yen(place.Payout[i]);
        }
    }
}

// The payout text of a line of today's layout that may be a special payout or void.
std::u16string PayoutCaption(const PairLine& p) {
    // A line that is both special and void is shown as special.
    if (p.Special) return u"特払い " + Yen(p.Payout);
    if (p.Void) return kVoidPayout;
    return Yen(p.Payout);
}

// Special and void rows get only their payout caption. A paid row also gets its popularity, the
// bars, and the boats read from characters 1, 3 and 5 of the combination.
void FillTripleRow(const PairLine& p, TripleRow& row) {
    row.Payout = PayoutCaption(p);
    if (p.Special || p.Void) return;
    row.Popularity = std::u16string(p.Popularity) + u"番人気";
    for (int i = 0; i < 3; ++i) row.Boats[i] = Shown(Mid(p.Combination, 1 + 2 * i, 1));
    row.Bars = true;
}

// One line of today's payouts: ２連単 and ２連複 (and their dead heats) into the exacta and quinella
// rows unless `twoBoatVoid`, ３連単 and ３連複 into their rows; 拡連複 is not shown.
void FillTodayLine(const PairLine& p, bool twoBoatVoid, std::array<int, 2>& tripleCount, RaceResult& result) {
    // A continuation line fills the second slot of its bet type and a named line the first. The
    // type comes from Continues, so a continuation is placed under the bet it continues.
    const bool second = p.IsContinuationLine();
    const std::u16string first = Left(p.Combination, 1), last = Right(p.Combination, 1);
    // Special and void lines set only the payout caption; boats, popularity and bars stay unset.
    const bool plain = !p.Special && !p.Void;
    switch (p.Continues) {
    case PairKind::Exacta:
        // With the two-boat bets void, FillRaceResult has already put the void caption in the
        // first slots, and these lines must not overwrite it.
        if (twoBoatVoid) return;
        (second ? result.R_Rtan2 : result.R_Rtan1) = PayoutCaption(p);
        if (!plain) return;
        (second ? result.R_Rtninki2 : result.R_Rtninki1) = std::u16string(p.Popularity) + u"番人気";
        (second ? result.Win7 : result.Win5) = Shown(first);
        (second ? result.Win8 : result.Win6) = Shown(last);
        (second ? result.Ya3 : result.Ya2) = true;
        return;
    case PairKind::Quinella:
        if (twoBoatVoid) return;
        (second ? result.R_Rfuku2 : result.R_Rfuku1) = PayoutCaption(p);
        if (!plain) return;
        (second ? result.R_Rfninki2 : result.R_Rfninki1) = std::u16string(p.Popularity) + u"番人気";
        (second ? result.Win3 : result.Win1) = Shown(first);
        (second ? result.Win4 : result.Win2) = Shown(last);
        (second ? result.Ya1 : result.Ya) = true;
        return;
    case PairKind::Trifecta:
    case PairKind::Trio: {
        // Index 0 is trifecta and 1 is trio. Each keeps its own count, so only its first two lines
        // fill rows: a third trifecta line is counted but not shown, though TripleRows is still
        // set.
        const int kind = p.Continues == PairKind::Trifecta ? 0 : 1;
        auto& rows = kind == 0 ? result.R_3Rtan : result.R_3Rfuku;
        result.TripleRows = true;
        if (tripleCount[kind] < 2) FillTripleRow(p, rows[tripleCount[kind]]);
        ++tripleCount[kind];
        return;
    }
    default:
        return;
    }
}

void FillPairLines(const RaceSection& section, RaceResult& result) {
    // A line that names no bet type is one more winning combination of the last named one.
    PairKind lastNamed = PairKind::Other;
    // Counts of the trifecta and trio lines met so far; they start at zero for each section.
    std::array<int, 2> tripleCount{};
    for (const PairLine& p : section.Pairs) {
        // Takes the first non-empty technique of the pair lines, but only when the section itself
        // gave none.
        if (result.Kimarite.empty()) result.Kimarite = p.Technique;
        if (p.Layout == ResultsLayout::Today) {
            FillTodayLine(p, section.PairBetsVoid, tripleCount, result);
            continue;
        }
        const std::u16string first = Left(p.Combination, 1), last = Right(p.Combination, 1);
        const std::u16string payout = Yen(p.Payout);
        const std::u16string popularity = std::u16string(p.Popularity) + u"番人気";
        // Only exacta and quinella count as named here. A named line fills the first slot of its
        // type, and any other line after one fills that type's second slot. Lines before the first
        // named line leave lastNamed at Other and fill nothing. A later line of the same kind
        // overwrites the same slot.
        const bool named = p.Kind == PairKind::Exacta || p.Kind == PairKind::Quinella;
        const PairKind kind = named ? p.Kind : lastNamed;
        if (kind == PairKind::Exacta && named) {
            result.R_Rtan1 = payout;
            result.R_Rtninki1 = popularity;
            result.Win5 = Shown(first);
            result.Win6 = Shown(last);
            result.Ya2 = true;
        } else if (kind == PairKind::Quinella && named) {
            result.R_Rfuku1 = payout;
            result.R_Rfninki1 = popularity;
            result.Win1 = Shown(first);
            result.Win2 = Shown(last);
            result.Ya = true;
        } else if (kind == PairKind::Exacta) {
            result.R_Rtan2 = payout;
            result.R_Rtninki2 = popularity;
            result.Win7 = Shown(first);
            result.Win8 = Shown(last);
            result.Ya3 = true;
        } else if (kind == PairKind::Quinella) {
            result.R_Rfuku2 = payout;
            result.R_Rfninki2 = popularity;
            result.Win3 = Shown(first);
            result.Win4 = Shown(last);
            result.Ya1 = true;
        }
        if (named) lastNamed = p.Kind;
    }
}

void FillFinishRows(const RaceSection& section, RaceResult& result) {
    // The section must hold six finishing lines. Rows follow finishing order, while the pictures
    // are indexed by boat and the timing labels by course.
    for (int i = 0; i < 6; ++i) {
        const FinishLine& f = section.Finishers[i];
        const int boat = OneToSix(f.Boat);
        if (f.Refunded()) result.Henkan[boat - 1] = true;
        FinishRow& row = result.Rows[i];
        row.Visible = true;
        row.Goal = f.Finish;
        row.Chaku = {boat, true};

        StartBoat& picture = result.Fune2[boat - 1];
        // A blank course hides the boat's start picture and leaves the timing labels untouched.
        if (f.Course != u" ") {
            const int course = OneToSix(f.Course);
            picture.Visible = true;
            picture.Top = CourseRowTop(course);
            TimingLabel& timing = result.Comment[course - 1];
            timing.Visible = true;
            timing.Caption = u" " + std::u16string(f.StartTiming);
            // F moves the picture right of kOnTimeLeft by kTwipsPerSecond per second of
            // StartSeconds, L puts it at kLateStartLeft, and any other mark moves it left. F and L
            // show the timing in red.
            if (f.StartMark == u'F') {
                picture.Left = kOnTimeLeft + kTwipsPerSecond * f.StartSeconds;
                timing.Red = true;
            } else if (f.StartMark == u'L') {
                picture.Left = kLateStartLeft;
                timing.Red = true;
            } else {
                picture.Left = kOnTimeLeft - kTwipsPerSecond * f.StartSeconds;
                timing.Red = false;
            }
        } else {
            picture.Visible = false;
        }

        row.Name = u" " + std::u16string(f.RacerName);
        // Race times are kept only for the first three finishers.
        if (i < 3) row.RaceTime = f.RaceTime;
        if (i == 0) {
            result.R_MsgVisible = true;
            // The message is placed on the winner's course row. ReadNumber is used here, so this
            // course is not range-checked as OneToSix does.
            result.R_MsgTop = CourseRowTop(ReadNumber(f.Course));
        }
    }
}

}  // namespace

void FillRaceResult(ResultsFile& file, int venue, int race, RaceResult& result) {
    // Positions the file at the venue's block; the reads below go on from there.
    FindVenueBlock(file, venue);
    // The window reads on whether or not the venue's races are all finished.
    if (ReadVenueStatus(file, false) == VenueStatus::Cancelled) {
        // Only the win caption shows the cancelled status; nothing else of the result is filled.
        result.R_Tan1 = kStatusMeetingCancelled;
        return;
    }
    if (!FindRaceInVenue(file, race)) {
        // Today's files give no section to a race that was cancelled while the day went on.
        if (VenueLayoutAt(file, file.Next - 1) != ResultsLayout::Today) throw AppError(kReadPastEnd);
        result.R_Tan1 = kStatusMeetingCancelled;
        return;
    }
    const RaceSection section = ReadRaceSection(file);
    // The section's technique goes in first; FillPairLines fills it only when this is empty.
    result.Kimarite = section.Technique;
    if (section.RaceVoid) {
        // Every boat is marked refunded, and the void status replaces all payouts.
        result.Henkan.fill(true);
        result.R_Tan1 = kStatusRaceVoidWindow;
    } else {
        FillWinLine(section.Win, result);
        FillPlaceLine(section.Place, result);
        if (section.PairBetsVoid) {
            // Every boat is refunded, and the void caption goes into the first exacta and quinella
            // slots before FillPairLines runs. That function's today's-layout lines leave those
            // slots alone.
            result.Henkan.fill(true);
            result.R_Rtan1 = kVoidPayout;
            result.R_Rfuku1 = kVoidPayout;
        }
        // After a void first line only today's lines are there (３連単 and ３連複 still paid).
        FillPairLines(section, result);
    }
    // Runs for every race that reaches here, void ones included, and may throw kIndexOutOfRange
    // through OneToSix.
    FillFinishRows(section, result);
}

}  // namespace ap
