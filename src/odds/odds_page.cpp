/*
 * Reads one odds page's HTML into a KindOdds for each bet type it carries, or into a message
 * saying why it cannot. libxml2's recovering parser builds the tree. One walk then finds the
 * update time, a "no data" notice and the price tables: tables directly inside a "table1" element
 * that hold an "oddsPoint" cell. The win and place tables are read row by row, the others by six
 * column groups laid out as a grid. KindCollector checks each combination, and any fault is thrown
 * as TableFault and caught only in ReadOddsPage, which turns it into an Unreadable result.
 */
#include "odds/odds_page.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "core/calendar.h"
#include "core/text.h"
#include "core/venues.h"

namespace ap {

std::string_view OddsPageName(OddsPage page) {
    switch (page) {
    case OddsPage::WinPlace: return "oddstf";
    case OddsPage::Exacta: return "odds2tf";
    case OddsPage::QuinellaPlace: return "oddsk";
    case OddsPage::Trifecta: return "odds3t";
    case OddsPage::Trio: return "odds3f";
    }
    return "";
}

// The order is the order of the tables in the page: ReadOddsPage pairs tables[i] with kinds[i].
std::vector<OddsKind> OddsPageKinds(OddsPage page) {
    switch (page) {
    case OddsPage::WinPlace: return {OddsKind::Win, OddsKind::Place};
    case OddsPage::Exacta: return {OddsKind::Exacta, OddsKind::Quinella};
    case OddsPage::QuinellaPlace: return {OddsKind::QuinellaPlace};
    case OddsPage::Trifecta: return {OddsKind::Trifecta};
    case OddsPage::Trio: return {OddsKind::Trio};
    }
    return {};
}

// Gives "oddstf 1R " followed by the venue's name (two digits for a number outside
// 1..kVenueNumbers), then " 2024/04/01" for a date of eight characters; a date of any other length
// adds nothing.
std::u16string OddsPageTitle(OddsPage page, std::string_view date, int venue, int race) {
    std::u16string text = FromUtf8(OddsPageName(page)) + u" " + IntegerText(race) + u"R ";
    text += venue >= 1 && venue <= kVenueNumbers ? VenueName(venue) : TwoDigits(venue);
    if (date.size() == 8)
        text += u" " + FromUtf8(date.substr(0, 4)) + u"/" + FromUtf8(date.substr(4, 2)) + u"/" + FromUtf8(date.substr(6, 2));
    return text;
}

std::u16string OddsPageFaultMessage(std::u16string_view title, std::u16string_view why) {
    return u"オッズのページ「" + std::u16string(title) + u"」の表が読めません（" + std::u16string(why) + u"）。";
}

namespace {

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// A fault of the page's tables, thrown inside this file only and turned into a message.
struct TableFault {
    std::u16string Why;
};

// Names compare without regard to case. A null name accepts any element, and a null node is never
// an element.
bool IsElement(const xmlNode* n, const char* name = nullptr) {
    return n && n->type == XML_ELEMENT_NODE && (!name || xmlStrcasecmp(n->name, BAD_CAST name) == 0);
}

std::string Attribute(const xmlNode* n, const char* name) {
    // xmlGetProp returns a copy that the caller frees with xmlFree; a missing attribute gives an
    // empty string.
    xmlChar* v = xmlGetProp(n, BAD_CAST name);
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

std::vector<std::string> Classes(const xmlNode* n) {
    std::vector<std::string> out;
    const std::string all = Attribute(n, "class");
    size_t i = 0;
    // Splits on runs of white space, so " a  b " gives "a" and "b" with no empty classes.
    while (i < all.size()) {
        while (i < all.size() && std::isspace(static_cast<unsigned char>(all[i]))) ++i;
        size_t j = i;
        while (j < all.size() && !std::isspace(static_cast<unsigned char>(all[j]))) ++j;
        if (j > i) out.push_back(all.substr(i, j - i));
        i = j;
    }
    return out;
}

bool HasClass(const xmlNode* n, std::string_view cls) {
    const std::vector<std::string> all = Classes(n);
    return std::find(all.begin(), all.end(), cls) != all.end();
}

// The boat of an "is-boatColorN" class, 0 without one.
int BoatColorClass(const xmlNode* n) {
    for (const std::string& c : Classes(n)) {
        // Exactly "is-boatColor" (12 characters) followed by one digit 1..6, so "is-boatColor7"
        // and "is-boatColor12" both give 0.
        if (c.size() == 13 && c.rfind("is-boatColor", 0) == 0 && c[12] >= '1' && c[12] <= '6') return c[12] - '0';
    }
    return 0;
}

std::u16string Text(const xmlNode* n) {
    // xmlNodeGetContent joins the text of every descendant, so a cell's text includes that of its
    // nested elements.
    xmlChar* v = xmlNodeGetContent(n);
    if (!v) return {};
    std::u16string s = FromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    // No-break and full-width spaces count as blanks around a cell's text.
    for (char16_t& c : s)
        if (c == u'\u00a0' || c == u'\u3000' || c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    return Trim(s);
}

// Visits n, its following siblings and all their descendants depth first, elements only.
void Walk(xmlNode* n, const std::function<void(xmlNode*)>& visit) {
    for (xmlNode* c = n; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        visit(c);
        Walk(c->children, visit);
    }
}

// Elements named `name` below `n`, not looking into nested tables.
void ChildrenNamed(xmlNode* n, const char* name, std::vector<xmlNode*>& out) {
    // A matching element's own children are not searched either, so "tbody" finds only the outer
    // sections, and their rows come from a second call.
    for (xmlNode* c = n->children; c; c = c->next) {
        if (!IsElement(c)) continue;
        if (IsElement(c, name)) {
            out.push_back(c);
        } else if (!IsElement(c, "table")) {
            ChildrenNamed(c, name, out);
        }
    }
}

// Head rows come from thead sections and body rows from tbody sections; a table without thead has
// no head rows.
std::vector<xmlNode*> Rows(xmlNode* table, bool head) {
    std::vector<xmlNode*> sections, rows;
    ChildrenNamed(table, head ? "thead" : "tbody", sections);
    if (sections.empty() && !head) {
        // A table without tbody: its rows outside thead.
        std::vector<xmlNode*> all;
        ChildrenNamed(table, "tr", all);
        // ChildrenNamed goes into thead, which is neither "tr" nor a table, so the head rows must
        // be dropped here by their parent.
        for (xmlNode* r : all)
            if (!IsElement(r->parent, "thead")) rows.push_back(r);
        return rows;
    }
    for (xmlNode* s : sections) ChildrenNamed(s, "tr", rows);
    return rows;
}

std::vector<xmlNode*> Cells(xmlNode* row) {
    std::vector<xmlNode*> cells;
    for (xmlNode* c = row->children; c; c = c->next)
        if (IsElement(c, "td") || IsElement(c, "th")) cells.push_back(c);
    return cells;
}

// Reads the leading digits only: "3x" gives 3, and a missing, empty or zero span counts as 1.
int Span(const xmlNode* cell, const char* name) {
    const std::string v = Attribute(cell, name);
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > 64) return 64;  // more than any odds table has
    }
    return std::max(n, 1);
}

// The body rows of a table laid out as a grid: a cell spanning rows or columns stands in every
// place it covers (null where no cell stands).
std::vector<std::vector<xmlNode*>> Grid(const std::vector<xmlNode*>& rows) {
    std::vector<std::vector<xmlNode*>> grid(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        size_t col = 0;
        for (xmlNode* cell : Cells(rows[r])) {
            while (col < grid[r].size() && grid[r][col]) ++col;
            const int down = Span(cell, "rowspan"), across = Span(cell, "colspan");
            // A cell fills columns col..col+across-1 of its own row and of each row below that it
            // covers, stopping at the last row. For example, row 0 holds A (rowspan 2) then B, and
            // row 1 holds C: A takes [0][0] and [1][0], B takes [0][1], and C skips the taken
            // [1][0] to land at [1][1].
            for (size_t rr = r; rr < rows.size() && rr < r + static_cast<size_t>(down); ++rr) {
                // Rows are widened on demand; a place that a spanning cell leaves open stays null.
                if (grid[rr].size() < col + across) grid[rr].resize(col + across, nullptr);
                for (int c = 0; c < across; ++c) grid[rr][col + c] = cell;
            }
            col += across;
        }
    }
    return grid;
}

// A boat's number in a cell: its text, one digit 1..6.
int BoatOfCell(const xmlNode* cell) {
    const std::u16string t = Text(cell);
    // Both ASCII and full-width digits count. Any other trimmed text, even a digit with other
    // characters beside it, throws.
    if (t.size() == 1 && t[0] >= u'1' && t[0] <= u'6') return t[0] - u'0';
    if (t.size() == 1 && t[0] >= u'１' && t[0] <= u'６') return t[0] - u'１' + 1;
    throw TableFault{u"艇番でないセル「" + Left(t, 20) + u"」"};
}

std::u16string CombinationText(OddsKind kind, const std::array<int, 3>& boats) {
    return FromUtf8(OddsCombinationText(kind, boats));
}

// Accepts digits with at most one point, which must follow a digit. Commas after a digit and
// before the point are dropped: "1,234.5" gives 1234.5. A sign, a space, any other character, a
// leading or trailing point (".5", "12.") or an empty text gives nullopt.
std::optional<double> Number(std::u16string_view t) {
    std::string digits;
    bool point = false, any = false;
    for (char16_t c : t) {
        if (c >= u'0' && c <= u'9') {
            digits += static_cast<char>(c);
            any = true;
        } else if (c == u'.' && !point && any) {
            digits += '.';
            point = true;
        } else if (c == u',' && any && !point) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (!any || digits.back() == '.') return std::nullopt;
    return std::stod(digits);
}

// A price cell's value: nullopt for a cell of nothing to buy; TableFault for any other text.
std::optional<std::pair<double, double>> PriceOfCell(OddsKind kind, const xmlNode* cell) {
    const std::u16string t = Text(cell);
    // Texts that mark a combination with no price: blank, dashes of several widths, and the
    // scratched marks.
    static const std::u16string kNone[] = {u"", u"-", u"－", u"―", u"‐", u"ー", u"欠場", u"欠"};
    for (const std::u16string& none : kNone)
        if (t == none) return std::nullopt;
    // A single number serves every kind, the ranged ones too, with low equal to high.
    if (auto n = Number(t)) return std::make_pair(*n, *n);
    const bool ranged = kind == OddsKind::Place || kind == OddsKind::QuinellaPlace;
    // A range splits at the first dash or tilde and must have low <= high: "1.2-1.5" gives (1.2,
    // 1.5), while "1.5-1.2" throws. A lone "-" never gets here, since it is taken above as no
    // price.
    const size_t dash = t.find_first_of(u"-－~〜");
    if (ranged && dash != std::u16string::npos) {
        const auto low = Number(Trim(std::u16string_view(t).substr(0, dash)));
        const auto high = Number(Trim(std::u16string_view(t).substr(dash + 1)));
        if (low && high && *low <= *high) return std::make_pair(*low, *high);
    }
    throw TableFault{std::u16string(OddsKindName(kind)) + u"のオッズ「" + Left(t, 20) + u"」"};
}

// Collects combinations of one table, refusing one seen twice or of boats that cannot be.
class KindCollector {
public:
    explicit KindCollector(OddsKind kind) { odds_.Kind = kind; }

    void Add(std::array<int, 3> boats, const xmlNode* priceCell) {
        const OddsKind kind = odds_.Kind;
        const int n = OddsKindBoats(kind);
        // Boats past the kind's count become 0 and a set is sorted, so a quinella read as {4, 2,
        // x} is kept as {2, 4, 0}, and seen_ compares only the used boats.
        for (int i = n; i < 3; ++i) boats[i] = 0;
        if (!OddsKindOrdered(kind)) std::sort(boats.begin(), boats.begin() + n);
        // A boat repeated within one combination, such as {3, 3}, throws.
        for (int i = 1; i < n; ++i)
            if (std::find(boats.begin(), boats.begin() + i, boats[i]) != boats.begin() + i)
                throw TableFault{std::u16string(OddsKindName(kind)) + u"に組み合わせ「" + CombinationText(kind, boats) +
                                 u"」"};
        // The combination is counted even when its cell gives no price, so Finish counts the
        // table's cells, not its prices. A second cell for the same combination throws.
        if (!seen_.insert(boats).second)
            throw TableFault{std::u16string(OddsKindName(kind)) + u"の「" + CombinationText(kind, boats) + u"」が二つあります"};
        // In a grouped table this is the group's last place, which may not be an "oddsPoint" cell;
        // it throws then.
        if (!HasClass(priceCell, "oddsPoint"))
            throw TableFault{std::u16string(OddsKindName(kind)) + u"の「" + CombinationText(kind, boats) +
                             u"」にオッズの欄がありません"};
        if (const auto price = PriceOfCell(kind, priceCell)) {
            OddsPrice p;
            p.Boats = boats;
            p.Low = price->first;
            p.High = price->second;
            odds_.Prices.push_back(p);
        }
    }

    KindOdds Finish() {
        const int expected = OddsKindCombinations(odds_.Kind);
        // The table must have listed every combination of the kind, priced or not, for example 30
        // for 2連単.
        if (static_cast<int>(seen_.size()) != expected)
            throw TableFault{std::u16string(OddsKindName(odds_.Kind)) + u"の組み合わせが " +
                             IntegerText(static_cast<long long>(seen_.size())) + u" 通りで、" + IntegerText(expected) +
                             u" 通りではありません"};
        // Prices end up sorted by boats, whatever the table's layout.
        std::sort(odds_.Prices.begin(), odds_.Prices.end(),
                  [](const OddsPrice& a, const OddsPrice& b) { return a.Boats < b.Boats; });
        return odds_;
    }

private:
    KindOdds odds_;
    std::set<std::array<int, 3>> seen_;
};

// A table of one row a boat (単勝, 複勝).
KindOdds ReadBoatTable(OddsKind kind, xmlNode* table) {
    KindCollector collect(kind);
    // Each body row gives its first boat-coloured cell and its first "oddsPoint" cell; Finish then
    // requires six different boats.
    for (xmlNode* row : Rows(table, false)) {
        const xmlNode* boatCell = nullptr;
        const xmlNode* priceCell = nullptr;
        for (xmlNode* cell : Cells(row)) {
            if (!boatCell && BoatColorClass(cell)) boatCell = cell;
            if (!priceCell && HasClass(cell, "oddsPoint")) priceCell = cell;
        }
        if (!boatCell && !priceCell) continue;  // a row of notes
        if (!boatCell || !priceCell) throw TableFault{std::u16string(OddsKindName(kind)) + u"に艇番かオッズのない行"};
        collect.Add({BoatOfCell(boatCell), 0, 0}, priceCell);
    }
    return collect.Finish();
}

// A table of six column groups named by the first boat in its head.
KindOdds ReadGroupedTable(OddsKind kind, xmlNode* table) {
    // The head's boat-coloured cells give the first boat of each column group, in column order;
    // they must be six different boats.
    std::vector<int> firsts;
    for (xmlNode* row : Rows(table, true))
        for (xmlNode* cell : Cells(row))
            if (BoatColorClass(cell)) firsts.push_back(BoatOfCell(cell));
    if (firsts.size() != 6 || std::set<int>(firsts.begin(), firsts.end()).size() != 6)
        throw TableFault{std::u16string(OddsKindName(kind)) + u"の見出しに 1 号艇から 6 号艇までが並んでいません"};
    // Each group is width places wide: the boats after the first, then the price. That is 2 places
    // for 2連単 (second boat, price) and 3 for 3連単.
    const size_t width = static_cast<size_t>(OddsKindBoats(kind));  // other boats and the price
    KindCollector collect(kind);
    for (const std::vector<xmlNode*>& row : Grid(Rows(table, false))) {
        // The row is counted in grid places, so a boat cell that spans rows is repeated in each
        // row it covers: 12 places for 2連単, 18 for 3連単.
        if (row.size() != 6 * width)
            throw TableFault{std::u16string(OddsKindName(kind)) + u"の行のセルが " + IntegerText(static_cast<long long>(row.size())) +
                             u" 個で、" + IntegerText(static_cast<long long>(6 * width)) + u" 個ではありません"};
        for (size_t g = 0; g < 6; ++g) {
            const auto begin = row.begin() + static_cast<std::ptrdiff_t>(g * width);
            const auto end = begin + static_cast<std::ptrdiff_t>(width);
            // A group with an empty place, or with any cell classed "is-disabled", is no
            // combination; it is passed over and not counted by Finish.
            if (std::any_of(begin, end, [](const xmlNode* c) { return !c || HasClass(c, "is-disabled"); })) continue;
            std::array<int, 3> boats{firsts[g], 0, 0};
            // The group's first boat comes from the head and the others from its boat cells, left
            // to right; the group's last place is the price.
            for (size_t i = 0; i + 1 < width; ++i) boats[i + 1] = BoatOfCell(*(begin + static_cast<std::ptrdiff_t>(i)));
            collect.Add(boats, *(end - 1));
        }
    }
    return collect.Finish();
}

// "オッズ更新時間 9:02" → "9:02": the first hour and minutes in the text.
std::string UpdateTime(std::u16string_view text) {
    // Looks for the first ':' with a digit before it, exactly two digits after it and no third
    // digit. "更新 9:02" gives "9:02" and "10:15" gives "10:15", while "1:234" is passed over. At
    // most two hour digits are kept, and no match gives an empty string.
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != u':' || !digit(i - 1) || !digit(i + 1) || !digit(i + 2) || digit(i + 3)) continue;
        const size_t from = i >= 2 && digit(i - 2) ? i - 2 : i - 1;
        return ToUtf8(text.substr(from, i + 3 - from));
    }
    return {};
}

}  // namespace

OddsPageRead ReadOddsPage(OddsPage page, std::string_view bytes, std::u16string_view title) {
    OddsPageRead read;
    // Every refusal clears the kinds, marks the read Unreadable and returns it with the page's
    // title in the message.
    auto refuse = [&](std::u16string why) {
        read.Status = OddsPageStatus::Unreadable;
        read.Kinds.clear();
        read.Message = OddsPageFaultMessage(title, why);
        return read;
    };
    if (static_cast<long long>(bytes.size()) > kMaxOddsPageBytes) return refuse(u"ページが大きすぎます");
    if (bytes.empty()) return refuse(u"ページが空です");
    // The library's global state is set up once, before any thread parses.
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    // RECOVER builds a tree from broken HTML, NOERROR and NOWARNING keep the library quiet, and
    // NONET keeps it from fetching anything. The bytes are taken as UTF-8, and Doc frees the tree
    // on every return.
    Doc doc(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
            &xmlFreeDoc);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return refuse(u"HTML のページではありません");

    std::vector<xmlNode*> tables;
    bool noDataNotice = false;
    // The first "tab4_refreshText" element gives the update time, and the body's text is searched
    // once for a no-data notice.
    Walk(root, [&](xmlNode* n) {
        if (read.Updated.empty() && HasClass(n, "tab4_refreshText")) read.Updated = UpdateTime(Text(n));
        // A price table must sit directly in a "table1" element and have an "oddsPoint" cell
        // somewhere inside; other tables are ignored.
        if (IsElement(n, "table") && IsElement(n->parent) && HasClass(n->parent, "table1")) {
            bool prices = false;
            Walk(n->children, [&](xmlNode* c) { prices = prices || HasClass(c, "oddsPoint"); });
            if (prices) tables.push_back(n);
        }
        if (!noDataNotice && IsElement(n, "body")) {
            const std::u16string all = Text(n);
            noDataNotice = all.find(u"データはありません") != std::u16string::npos ||
                           all.find(u"データがありません") != std::u16string::npos;
        }
    });
    const std::vector<OddsKind> kinds = OddsPageKinds(page);
    // A page with no price table counts as before sales only when it says so; without the notice,
    // it is refused below for its table count.
    if (tables.empty() && noDataNotice) {
        read.Status = OddsPageStatus::NotYet;
        return read;
    }
    // Tables are paired with kinds in document order, so their number must match exactly: two on
    // the win and 2連単 pages, one elsewhere.
    if (tables.size() != kinds.size())
        return refuse(u"オッズの表が " + IntegerText(static_cast<long long>(tables.size())) + u" 個で、" +
                      IntegerText(static_cast<long long>(kinds.size())) + u" 個ではありません");
    try {
        for (size_t i = 0; i < kinds.size(); ++i)
            read.Kinds.push_back(page == OddsPage::WinPlace ? ReadBoatTable(kinds[i], tables[i])
                                                            : ReadGroupedTable(kinds[i], tables[i]));
    } catch (const TableFault& fault) {
        return refuse(fault.Why);
    }
    // Tables read whole but with only blank price cells still make the page NotYet, and FetchRace
    // takes kinds only from a Read page.
    const bool anyPrice =
        std::any_of(read.Kinds.begin(), read.Kinds.end(), [](const KindOdds& k) { return !k.Prices.empty(); });
    read.Status = anyPrice ? OddsPageStatus::Read : OddsPageStatus::NotYet;
    return read;
}

}  // namespace ap
