// Odds pages built by the tests in the layout the official site publishes: a `div.table1 > table`
// per bet type, the first boats of the column groups in `thead`, a `rowspan` on a trifecta's or
// trio's second boat, `td.is-disabled` where a group has no combination, `td.oddsPoint` price
// cells, the update time in `p.tab4_refreshText`. Each price cell's text comes from a function of
// the combination, so a test can tell which combination a price was read for.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "odds/odds.h"
#include "odds/odds_page.h"

namespace aptest {

using OddsCellText = std::function<std::string(ap::OddsKind, const std::array<int, 3>&)>;

// A price that names its combination: 1-2-3 → "123.4", 1-2 → "12.5", 3 → "3.1" (複勝 and 拡連複
// as ranges "1.2-1.5" and "12.1-12.9").
inline std::string PriceOf(ap::OddsKind kind, const std::array<int, 3>& b) {
    char text[32];
    switch (kind) {
    case ap::OddsKind::Win: std::snprintf(text, sizeof text, "%d.1", b[0]); break;
    case ap::OddsKind::Place: std::snprintf(text, sizeof text, "1.%d-%d.5", b[0], b[0]); break;
    case ap::OddsKind::Exacta: std::snprintf(text, sizeof text, "%d%d.5", b[0], b[1]); break;
    case ap::OddsKind::Quinella: std::snprintf(text, sizeof text, "%d%d.7", b[0], b[1]); break;
    case ap::OddsKind::QuinellaPlace: std::snprintf(text, sizeof text, "%d%d.1-%d%d.9", b[0], b[1], b[0], b[1]); break;
    case ap::OddsKind::Trifecta: std::snprintf(text, sizeof text, "%d%d%d.4", b[0], b[1], b[2]); break;
    case ap::OddsKind::Trio: std::snprintf(text, sizeof text, "%d%d%d.6", b[0], b[1], b[2]); break;
    }
    return text;
}

struct OddsPageLayout {
    std::string Updated = "オッズ更新時間 9:02";
    // Group heads left to right, and the order of the other boats inside a group (published: 1..6).
    std::array<int, 6> Heads{1, 2, 3, 4, 5, 6};
    bool ReverseOthers = false;
    std::vector<int> Scratched;  // boats whose cells say "欠場"
};

inline std::string Cell(const std::string& cls, const std::string& text, int rowspan = 1) {
    std::string s = "<td class=\"" + cls + "\"";
    if (rowspan > 1) s += " rowspan=\"" + std::to_string(rowspan) + "\"";
    return s + ">" + text + "</td>";
}

inline std::string BoatCell(int boat, int rowspan = 1) {
    return Cell("is-fs14 is-boatColor" + std::to_string(boat), std::to_string(boat), rowspan);
}

inline std::string OddsCell(ap::OddsKind kind, const std::array<int, 3>& boats, const OddsCellText& text,
                            const OddsPageLayout& layout) {
    for (int s : layout.Scratched)
        if (std::find(boats.begin(), boats.end(), s) != boats.end()) return Cell("oddsPoint", "欠場");
    return Cell("oddsPoint", text(kind, boats));
}

inline std::vector<int> Others(const OddsPageLayout& layout, std::initializer_list<int> not_, int above = 0) {
    std::vector<int> out;
    for (int b = 1; b <= 6; ++b)
        if (b > above && std::find(not_.begin(), not_.end(), b) == not_.end()) out.push_back(b);
    if (layout.ReverseOthers) std::reverse(out.begin(), out.end());
    return out;
}

inline std::string Head(const OddsPageLayout& layout) {
    std::string s = "<thead><tr>";
    for (int h : layout.Heads) s += "<th class=\"is-boatColor" + std::to_string(h) + "\" colspan=\"2\">" + std::to_string(h) + "</th>";
    return s + "</tr></thead>";
}

inline std::string Table(const std::string& inner) { return "<div class=\"table1\"><table class=\"is-w495\">" + inner + "</table></div>\n"; }

// ２連単 (all other boats) or ２連複 / 拡連複 (boats above the head; disabled cells below).
inline std::string PairTable(ap::OddsKind kind, const OddsCellText& text, const OddsPageLayout& layout) {
    const bool ordered = ap::OddsKindOrdered(kind);
    std::string body = "<tbody>";
    for (int row = 0; row < 5; ++row) {
        body += "<tr>";
        for (int head : layout.Heads) {
            const std::vector<int> others = ordered ? Others(layout, {head}) : Others(layout, {head}, head);
            if (row < static_cast<int>(others.size())) {
                body += BoatCell(others[row]) + OddsCell(kind, {head, others[row], 0}, text, layout);
            } else {
                body += Cell("is-disabled", "") + Cell("is-disabled", "");
            }
        }
        body += "</tr>\n";
    }
    return Table(Head(layout) + body + "</tbody>");
}

// ３連単: 20 rows, the second boat over four rows; ３連複: 10 rows, second boats above the head over
// as many rows as they have thirds, disabled cells below.
inline std::string TripleTable(ap::OddsKind kind, const OddsCellText& text, const OddsPageLayout& layout) {
    const bool ordered = ap::OddsKindOrdered(kind);
    const int rows = ordered ? 20 : 10;
    std::vector<std::vector<std::string>> cells(rows, std::vector<std::string>(6));
    for (int g = 0; g < 6; ++g) {
        const int head = layout.Heads[g];
        int row = 0;
        for (int second : ordered ? Others(layout, {head}) : Others(layout, {head}, head)) {
            const std::vector<int> thirds = ordered ? Others(layout, {head, second}) : Others(layout, {head, second}, std::max(head, second));
            if (thirds.empty()) continue;
            for (size_t t = 0; t < thirds.size(); ++t, ++row) {
                if (t == 0) cells[row][g] += BoatCell(second, static_cast<int>(thirds.size()));
                cells[row][g] += BoatCell(thirds[t]) + OddsCell(kind, {head, second, thirds[t]}, text, layout);
            }
        }
        for (; row < rows; ++row) cells[row][g] = Cell("is-disabled", "") + Cell("is-disabled", "") + Cell("is-disabled", "");
    }
    std::string body = "<tbody>";
    for (const auto& r : cells) {
        body += "<tr>";
        for (const std::string& c : r) body += c;
        body += "</tr>\n";
    }
    return Table(Head(layout) + body + "</tbody>");
}

// 単勝 or 複勝: a row a boat (number, racer, price).
inline std::string BoatTable(ap::OddsKind kind, const OddsCellText& text, const OddsPageLayout& layout) {
    std::string body = "<thead><tr><th colspan=\"2\">艇番</th><th>選手名</th><th>オッズ</th></tr></thead><tbody>";
    for (int b : Others(layout, {})) {
        body += "<tr>" + BoatCell(b) + Cell("", "選手" + std::to_string(b)) + OddsCell(kind, {b, 0, 0}, text, layout) + "</tr>\n";
    }
    return Table(body + "</tbody>");
}

inline std::string PageAround(const std::string& tables, const OddsPageLayout& layout) {
    return "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"UTF-8\"><title>オッズ｜BOAT RACE</title></head>\n"
           "<body><div class=\"title16\"><h3>オッズ</h3></div>\n<p class=\"tab4_refreshText\">" +
           layout.Updated + "</p>\n" + tables + "<p>※ オッズは参考です。</p></body></html>\n";
}

inline std::string OddsPageHtml(ap::OddsPage page, const OddsCellText& text = PriceOf, const OddsPageLayout& layout = {}) {
    using ap::OddsKind;
    switch (page) {
    case ap::OddsPage::WinPlace:
        return PageAround(BoatTable(OddsKind::Win, text, layout) + BoatTable(OddsKind::Place, text, layout), layout);
    case ap::OddsPage::Exacta:
        return PageAround(PairTable(OddsKind::Exacta, text, layout) + PairTable(OddsKind::Quinella, text, layout), layout);
    case ap::OddsPage::QuinellaPlace: return PageAround(PairTable(OddsKind::QuinellaPlace, text, layout), layout);
    case ap::OddsPage::Trifecta: return PageAround(TripleTable(OddsKind::Trifecta, text, layout), layout);
    case ap::OddsPage::Trio: return PageAround(TripleTable(OddsKind::Trio, text, layout), layout);
    }
    return {};
}

}  // namespace aptest
