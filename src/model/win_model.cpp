/*
 * Reads, checks, saves and evaluates the program's XGBoost models. A model file holds a mark, then
 * one section (win booster) or two (win and place boosters), each framed by a length and an FNV-1a
 * hash. Load splits the file, parses each payload with ParseUbj, and checks it through CheckModel
 * or CheckPlaceModel, which share CheckForest and CheckTree. Only then does it hand the bytes to
 * XGBoost and copy the settings taken from string attributes. Prediction runs XGBoost for margins,
 * applies a temperature softmax to get win probabilities, then builds place chances either from
 * the place booster or from a power rule, and finally derives sorted lists of the four combination
 * kinds. Save writes the settings back as attributes before serializing.
 */
#include "model/win_model.h"
#include "model/xgboost_error.h"

#include <xgboost/c_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "core/output_target.h"
#include "core/text.h"
#include "model/place_model.h"
#include "model/ubjson.h"

namespace ap {
namespace {

// String attributes on the booster: Save writes them and CheckModel reads them. The two place keys
// live on the place booster.
constexpr char kTemperatureKey[] = "aquaprog_temperature";
constexpr char kFeaturesKey[] = "aquaprog_features";
constexpr char kThresholdsKey[] = "aquaprog_bet_thresholds";
constexpr char kPowersKey[] = "aquaprog_place_powers";
constexpr char kPlaceFeaturesKey[] = "aquaprog_place_features";
constexpr char kPlaceUsesWinKey[] = "aquaprog_place_uses_win";
constexpr char kPublicKey[] = "aquaprog_public_model";
constexpr char kValueThresholdsKey[] = "aquaprog_value_thresholds";

// Joins the feature names with commas, so features a, b, c give "a,b,c". The loader compares this
// text exactly, so any rename or reorder refuses older models.
std::string FeatureSetName() {
    std::string names;
    for (const char* n : FeatureNames()) {
        if (!names.empty()) names += ',';
        names += n;
    }
    return names;
}

// The file: this mark, the payload's length and its FNV-1a hash (8 bytes each, little-endian),
// then XGBoost's own model bytes. XGBoost's reader trusts the lengths inside its data, so a file
// cut short or damaged is refused here before it reaches it.
constexpr char kFileMark[] = "AQMODEL1";
// sizeof counts the terminating NUL, hence the -1. Both marks are eight characters, so one size
// serves both.
constexpr std::size_t kMarkSize = sizeof kFileMark - 1;
// The shipped model is under 1 MB; a file many times larger is no model of this program's.
constexpr std::uintmax_t kMaxModelFileBytes = 32u << 20;

// Standard 64-bit FNV-1a offset basis and prime. An empty input returns the basis.
uint64_t Fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// Eight bytes, low byte first. GetNumber reads them back and needs at least eight bytes, which its
// callers check.
void PutNumber(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

uint64_t GetNumber(std::string_view in) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}

// Lets the XGBoost calls below read as Check(...) and throw ModelError on a nonzero status.
void Check(int status) { CheckXGBoost(status); }

// ---------------------------------------------------------------------------------------------
// What the loader checks in the model before XGBoost reads it: every value a prediction uses is
// there, of its type, finite and in range, and every tree is a tree (each node reached once from
// the root, children inside the tree, splits on features the model has). XGBoost's prediction
// follows child indices without a bound, so a file written by hand could otherwise send it out of
// its arrays or round a loop for ever.

// Leaf values and the base score beyond this are no model's: a trained leaf is a fraction of 1.
constexpr double kMaxLeafValue = 1000;
// Temperature must be in (0, 100] and each place power in (0, 10]; CheckModel tests both.
constexpr double kMaxTemperature = 100;
constexpr double kMaxPlacePower = 10;
// A tree of depth 20 at most; the trained ones have depth 6.
constexpr int64_t kMaxTreeNodes = (int64_t{1} << 21) - 1;
// The parent of the root, as XGBoost writes it.
constexpr int64_t kNoParent = 0x7fffffff;

// Every refusal throws ModelError, so the loader has a single failure type before XGBoost is
// reached.
[[noreturn]] void Refuse(const std::string& reason) { throw ModelError(reason); }

// A missing member and one of the wrong kind are refused with the same message, prefixed by
// `where`.
const UbjValue& Member(const UbjValue& object, const char* key, UbjValue::Kind kind, const std::string& where) {
    const UbjValue* v = object.Find(key);
    if (!v || v->kind != kind) Refuse(where + "に「" + key + "」がありません");
    return *v;
}

// A number written as text ("49", "0.98"): all of it read, finite.
std::optional<double> NumberOfText(const std::string& text) {
    // The length cap stops strtod from scanning huge text. Input that is not fully consumed ("1x")
    // or not finite ("inf", "nan") gives nullopt.
    if (text.empty() || text.size() > 64) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

double TextNumber(const UbjValue& object, const char* key, const std::string& where) {
    const std::optional<double> v = NumberOfText(Member(object, key, UbjValue::Kind::String, where).text);
    if (!v) Refuse(where + "の「" + key + "」が数ではありません");
    return *v;
}

// Exact comparison of the parsed double, so "0" and "0.0" both pass for 0.
void RequireCount(const UbjValue& object, const char* key, double expected, const std::string& where) {
    if (TextNumber(object, key, where) != expected) Refuse(where + "の「" + key + "」がこのプログラムのモデルのものではありません");
}

// A typed array of `marker` elements, `n` of them.
const UbjValue& TreeArray(const UbjValue& tree, const char* key, char marker, std::size_t n, const std::string& where) {
    // Every per-node array must hold exactly n elements of the given marker, so indexing by any
    // node below n stays in range during the walk.
    const UbjValue& a = Member(tree, key, UbjValue::Kind::TypedArray, where);
    if (a.marker != marker || a.Size() != n) Refuse(where + "の「" + key + "」の長さか型が違います");
    return a;
}

void CheckTree(const UbjValue& tree, std::size_t index, int featureCount) {
    const std::string where = "決定木 " + std::to_string(index) + " ";
    if (tree.kind != UbjValue::Kind::Object) Refuse(where + "がありません");
    const UbjValue& param = Member(tree, "tree_param", UbjValue::Kind::Object, where);
    const double nodes = TextNumber(param, "num_nodes", where);
    // Rejects fractional counts such as "3.5". At least one node guarantees that the root index 0
    // exists.
    if (nodes < 1 || nodes > static_cast<double>(kMaxTreeNodes) || nodes != std::floor(nodes))
        Refuse(where + "のノードの数が範囲外です");
    const std::size_t n = static_cast<std::size_t>(nodes);
    RequireCount(param, "num_deleted", 0, where);
    RequireCount(param, "num_feature", featureCount, where);
    RequireCount(param, "size_leaf_vector", 0, where);
    const UbjValue& id = Member(tree, "id", UbjValue::Kind::Int, where);
    // The tree's id must equal its position in the trees array.
    if (id.integer != static_cast<int64_t>(index)) Refuse(where + "の番号が違います");

    const std::vector<int64_t>& left = TreeArray(tree, "left_children", 'l', n, where).integers;
    const std::vector<int64_t>& right = TreeArray(tree, "right_children", 'l', n, where).integers;
    const std::vector<int64_t>& parents = TreeArray(tree, "parents", 'l', n, where).integers;
    const std::vector<int64_t>& features = TreeArray(tree, "split_indices", 'l', n, where).integers;
    const std::vector<double>& conditions = TreeArray(tree, "split_conditions", 'd', n, where).floats;
    for (const char* key : {"base_weights", "loss_changes", "sum_hessian"})
        for (double v : TreeArray(tree, key, 'd', n, where).floats)
            if (!std::isfinite(v)) Refuse(where + "の「" + key + "」に有限でない値があります");
    // 'U' elements are 0..255, so only values above 1 need refusing.
    for (int64_t v : TreeArray(tree, "default_left", 'U', n, where).integers)
        if (v > 1) Refuse(where + "の「default_left」が 0 でも 1 でもありません");
    // Splits on categories are none of this program's: every split compares a number.
    for (int64_t v : TreeArray(tree, "split_type", 'U', n, where).integers)
        if (v != 0) Refuse(where + "にカテゴリでの分岐があります");
    // These arrays are optional. If present, each must be an empty typed array.
    for (const char* key : {"categories", "categories_nodes", "categories_segments", "categories_sizes"}) {
        const UbjValue* a = tree.Find(key);
        if (a && !(a->kind == UbjValue::Kind::TypedArray && a->Size() == 0)) Refuse(where + "にカテゴリでの分岐があります");
    }

    // From the root down, each node once: a child out of range, a node that points to itself or
    // above it, or two parents of one node end the walk.
    if (parents[0] != kNoParent) Refuse(where + "の根に親があります");
    // A depth-first walk from the root. `reached` marks nodes already queued, and `count` tallies
    // them against n.
    std::vector<char> reached(n, 0);
    std::vector<std::size_t> pending{0};
    reached[0] = 1;
    std::size_t count = 1;
    while (!pending.empty()) {
        const std::size_t node = pending.back();
        pending.pop_back();
        const std::string at = where + "のノード " + std::to_string(node) + " ";
        // A leaf has both children -1. Its split_conditions entry is checked as the leaf value,
        // and the !(<=) form also refuses NaN.
        if (left[node] == -1 && right[node] == -1) {
            if (!(std::fabs(conditions[node]) <= kMaxLeafValue)) Refuse(at + "の葉の値が有限でないか範囲外です");
            continue;
        }
        if (features[node] < 0 || features[node] >= featureCount) Refuse(at + "の分岐の特徴量の番号が範囲外です");
        if (!std::isfinite(conditions[node])) Refuse(at + "の分岐の値が有限ではありません");
        for (int64_t child : {left[node], right[node]}) {
            // Zero is excluded because it is the root, and -1 is excluded because it belongs only
            // to leaves, so a node with exactly one -1 child is refused.
            if (child <= 0 || child >= static_cast<int64_t>(n)) Refuse(at + "の子ノードの番号が範囲外です");
            const std::size_t c = static_cast<std::size_t>(child);
            // Each node is queued at most once, so a cycle or a child shared by two parents hits
            // this check.
            if (reached[c]) Refuse(at + "の子ノードが自分自身か上のノード、または別の親の子を指しています");
            // The parents array must agree with the child links. For example, if node 0 has
            // children 1 and 2, both must list parent 0.
            if (parents[c] != static_cast<int64_t>(node)) Refuse(at + "の子ノードの親の番号が違います");
            reached[c] = 1;
            ++count;
            pending.push_back(c);
        }
    }
    // With every child reached only once, reaching all n nodes means the arrays form one tree.
    // Root 0 with children 1 and 2 gives count 3 for n = 3.
    if (count != n) Refuse(where + "に根からたどれないノードがあります");
}

// Settings read from the win booster's attributes. The optional members stay empty when their
// attribute is absent.
struct ModelSettings {
    double Temperature = 1;
    PlacePowers Powers;
    std::optional<BetThresholds> Thresholds;
    std::optional<PublicModel> Public;
};

// The parts every booster of the file shares: XGBoost's version, a forest of trees with one output
// on `featureCount` features, each tree checked; string attributes. Gives the attributes.
const UbjValue& CheckForest(const UbjValue& doc, int featureCount, const std::string& top) {
    if (doc.kind != UbjValue::Kind::Object) Refuse(top + "の形ではありません");
    const UbjValue& version = Member(doc, "version", UbjValue::Kind::Array, top);
    // The version must be exactly three integers; their values are not checked.
    if (version.items.size() != 3) Refuse(top + "の「version」が読めません");
    for (const UbjValue& v : version.items)
        if (v.kind != UbjValue::Kind::Int) Refuse(top + "の「version」が読めません");
    const UbjValue& learner = Member(doc, "learner", UbjValue::Kind::Object, top);

    const UbjValue& attributes = Member(learner, "attributes", UbjValue::Kind::Object, top);
    // Every attribute is confirmed to be a string, so later reads of ->text on found attributes
    // see real content.
    for (std::size_t i = 0; i < attributes.keys.size(); ++i)
        if (attributes.values[i].kind != UbjValue::Kind::String) Refuse(top + "の属性「" + attributes.keys[i] + "」が文字列ではありません");
    for (const char* key : {"feature_names", "feature_types"}) {
        const UbjValue& names = Member(learner, key, UbjValue::Kind::Array, top);
        // Either empty or exactly one entry per feature.
        if (!names.items.empty() && names.items.size() != static_cast<std::size_t>(featureCount))
            Refuse(top + "の「" + key + "」の数が違います");
        for (const UbjValue& v : names.items)
            if (v.kind != UbjValue::Kind::String) Refuse(top + "の「" + key + "」が文字列ではありません");
    }

    const UbjValue& param = Member(learner, "learner_model_param", UbjValue::Kind::Object, top);
    // Compared as a double against featureCount, so "49" and "49.0" both match 49.
    if (TextNumber(param, "num_feature", top) != static_cast<double>(featureCount)) Refuse(top + "の特徴量の数が違います");
    RequireCount(param, "num_class", 0, top);
    RequireCount(param, "num_target", 1, top);
    // The !(<=) form also refuses NaN.
    if (!(std::fabs(TextNumber(param, "base_score", top)) <= kMaxLeafValue)) Refuse(top + "の基準値が範囲外です");

    const UbjValue& booster = Member(learner, "gradient_booster", UbjValue::Kind::Object, top);
    if (Member(booster, "name", UbjValue::Kind::String, top).text != "gbtree") Refuse("決定木のモデルではありません");
    const UbjValue& model = Member(booster, "model", UbjValue::Kind::Object, top);
    const UbjValue& forest = Member(model, "gbtree_model_param", UbjValue::Kind::Object, top);
    RequireCount(forest, "num_parallel_tree", 1, top);
    RequireCount(forest, "size_leaf_vector", 0, top);
    const UbjValue& trees = Member(model, "trees", UbjValue::Kind::Array, top);
    const UbjValue& info = Member(model, "tree_info", UbjValue::Kind::Array, top);
    // The declared tree count, the trees array and tree_info must all agree in length.
    if (TextNumber(forest, "num_trees", top) != static_cast<double>(trees.items.size()) || info.items.size() != trees.items.size())
        Refuse(top + "の決定木の数が合いません");
    // One output per row: every tree belongs to group 0.
    for (const UbjValue& group : info.items)
        if (group.kind != UbjValue::Kind::Int || group.integer != 0) Refuse(top + "の決定木の組の番号が範囲外です");
    // The index is passed so CheckTree can match each tree's id to its position.
    for (std::size_t i = 0; i < trees.items.size(); ++i) CheckTree(trees.items[i], i, featureCount);
    return attributes;
}

// The feature set and temperature are required. Powers, bet thresholds and the public model are
// optional, and value thresholds are read only when a public model is present.
ModelSettings CheckModel(const UbjValue& doc) {
    const UbjValue& attributes = CheckForest(doc, kFeatureCount, "モデル");
    ModelSettings s;
    const UbjValue* features = attributes.Find(kFeaturesKey);
    if (!features || features->text != FeatureSetName()) Refuse("別の特徴量の組で作られたモデルです");
    const UbjValue* temperature = attributes.Find(kTemperatureKey);
    if (!temperature) Refuse("モデルに温度がありません");
    const std::optional<double> t = NumberOfText(temperature->text);
    if (!t || !(*t > 0 && *t <= kMaxTemperature)) Refuse("モデルの温度が有限でないか範囲外です");
    s.Temperature = *t;
    if (const UbjValue* powers = attributes.Find(kPowersKey)) {
        // Expects exactly two numbers. `!in` catches a failed read, and a successful extra read
        // such as the "x" in "1 1 x" means leftover text.
        std::istringstream in(powers->text);
        in >> s.Powers.Second >> s.Powers.Third;
        std::string rest;
        if (!in || in >> rest) Refuse("モデルの着順の指数が読めません");
        for (double p : {s.Powers.Second, s.Powers.Third})
            if (!(p > 0 && p <= kMaxPlacePower)) Refuse("モデルの着順の指数が有限でないか範囲外です");
    }
    if (const UbjValue* thresholds = attributes.Find(kThresholdsKey)) {
        std::istringstream in(thresholds->text);
        // Every element of the fixed-size list must be read. The trailing space that Save writes
        // is accepted, because the extra read then fails at end of input.
        BetThresholds list{};
        for (double& v : list) in >> v;
        std::string rest;
        if (!in || in >> rest) Refuse("モデルの買い方のしきい値が読めません");
        for (double v : list)
            if (!(v >= 0 && v <= 1)) Refuse("モデルの買い方のしきい値が有限でないか範囲外です");
        s.Thresholds = list;
    }
    if (const UbjValue* m = attributes.Find(kPublicKey)) {
        // A nullopt result from ParsePublicModel, or from ParseValueThresholds below, is refused.
        s.Public = ParsePublicModel(m->text);
        if (!s.Public) Refuse("モデルの払戻金の推定（一般の投票のモデル）が読めないか範囲外です");
        if (const UbjValue* t = attributes.Find(kValueThresholdsKey)) {
            s.Public->Thresholds = ParseValueThresholds(t->text);
            if (!s.Public->Thresholds) Refuse("モデルの推定回収率のしきい値が読めないか範囲外です");
        }
    }
    return s;
}

// The place booster's settings: its feature set, and whether its rows carry the win probabilities.
bool CheckPlaceModel(const UbjValue& doc) {
    const UbjValue& attributes = CheckForest(doc, kPlaceFeatureCount, "着順モデル");
    const UbjValue* features = attributes.Find(kPlaceFeaturesKey);
    if (!features || features->text != PlaceFeatureSetName()) Refuse("別の特徴量の組で作られた着順モデルです");
    const UbjValue* usesWin = attributes.Find(kPlaceUsesWinKey);
    // Only the exact texts "0" and "1" are accepted.
    if (!usesWin || (usesWin->text != "0" && usesWin->text != "1")) Refuse("着順モデルの「" + std::string(kPlaceUsesWinKey) + "」が 0 でも 1 でもありません");
    return usesWin->text == "1";
}

void SortByProbability(std::vector<Combination>& list) {
    // Descending by probability. The stable sort keeps generation order among ties.
    std::stable_sort(list.begin(), list.end(),
                     [](const Combination& a, const Combination& b) { return a.Probability > b.Probability; });
}

}  // namespace

// Chains the conditional place chances: exacta(i,j) = P(i wins) × Second[i][j], and trifecta
// multiplies by Third[i][j][k]. Quinella and trio sum those over orderings. Boats are 0-based here
// and 1-based in each Combination, giving 30 exactas, 120 trifectas, 15 quinellas and 20 trios.
RaceProbabilities ChainProbabilities(const WinProbabilities& p, const PlaceChances& places) {
    RaceProbabilities r;
    r.Win = p;
    std::array<std::array<double, 6>, 6> quinella{};
    std::array<std::array<std::array<double, 6>, 6>, 6> trio{};
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            if (j == i) continue;
            const double pij = p[i] * places.Second[i][j];
            r.Exacta.push_back({{i + 1, j + 1, 0}, 2, pij});
            // Both orders of a pair land in the same cell: exactas 2-4 and 4-2 both add to
            // quinella[1][3].
            quinella[std::min(i, j)][std::max(i, j)] += pij;
            for (int k = 0; k < 6; ++k) {
                if (k == i || k == j) continue;
                const double pijk = pij * places.Third[i][j][k];
                r.Trifecta.push_back({{i + 1, j + 1, k + 1}, 3, pijk});
                // Sorting the three indices gives all six orders of a set one shared cell.
                std::array<int, 3> s{i, j, k};
                std::sort(s.begin(), s.end());
                trio[s[0]][s[1]][s[2]] += pijk;
            }
        }
    }
    // i < j < k visits each unordered pair or set once.
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) {
            r.Quinella.push_back({{i + 1, j + 1, 0}, 2, quinella[i][j]});
            for (int k = j + 1; k < 6; ++k) r.Trio.push_back({{i + 1, j + 1, k + 1}, 3, trio[i][j][k]});
        }
    SortByProbability(r.Exacta);
    SortByProbability(r.Quinella);
    SortByProbability(r.Trifecta);
    SortByProbability(r.Trio);
    return r;
}

// Each boat's chance of second given boat i won is second[j] over the sum of the others' second
// weights, and third works the same way. For example, with power 1 and p = {0.5, 0.2, ...},
// Second[0][1] = 0.2 / 0.5 = 0.4.
PlaceChances PowerPlaceChances(const WinProbabilities& p, const PlacePowers& powers) {
    WinProbabilities second{}, third{};
    for (int i = 0; i < 6; ++i) {
        // Clamping at zero keeps a fractional power from producing NaN on a negative input. Power
        // 1 takes p unchanged.
        second[i] = powers.Second == 1 ? p[i] : std::pow(std::max(p[i], 0.0), powers.Second);
        third[i] = powers.Third == 1 ? p[i] : std::pow(std::max(p[i], 0.0), powers.Third);
    }
    const double secondSum = std::accumulate(second.begin(), second.end(), 0.0);
    const double thirdSum = std::accumulate(third.begin(), third.end(), 0.0);
    PlaceChances c;
    for (int i = 0; i < 6; ++i) {
        // With the default powers the rest is 1 - p_i, as the Harville rule writes it.
        const double restI = powers.Second == 1 ? 1 - p[i] : secondSum - second[i];
        for (int j = 0; j < 6; ++j) {
            if (j == i) continue;
            // A rest of zero or less yields 0 rather than a division by zero.
            c.Second[i][j] = restI > 0 ? second[j] / restI : 0;
            const double restIJ = powers.Third == 1 ? 1 - p[i] - p[j] : thirdSum - third[i] - third[j];
            for (int k = 0; k < 6; ++k)
                if (k != i && k != j) c.Third[i][j][k] = restIJ > 0 ? third[k] / restIJ : 0;
        }
    }
    return c;
}

RaceProbabilities CombinationProbabilities(const WinProbabilities& p, const PlacePowers& powers) {
    return ChainProbabilities(p, PowerPlaceChances(p, powers));
}

// Joins the first Count boats with dashes, so an exacta with Boats {1, 3, 0} gives "1-3".
std::string CombinationText(const Combination& c) {
    std::string text;
    for (int k = 0; k < c.Count; ++k) {
        if (k) text += '-';
        text += std::to_string(c.Boats[k]);
    }
    return text;
}

// Subtracting the top score keeps every exponent at or below zero, avoiding overflow, and makes
// the sum at least 1. For example, scores 2 and 1 with temperature 1 give terms 1 and 0.368 before
// normalizing.
WinProbabilities SoftmaxOfScores(const std::array<double, kHistoryBoats>& scores, double temperature) {
    WinProbabilities p{};
    const double top = *std::max_element(scores.begin(), scores.end());
    double sum = 0;
    for (int i = 0; i < kHistoryBoats; ++i) sum += p[i] = std::exp(temperature * (scores[i] - top));
    for (double& v : p) v /= sum;
    return p;
}

// Takes ownership of the booster handle, which the destructor frees.
WinModel::WinModel(void* booster, double temperature) : booster_(booster), temperature_(temperature) {}

WinModel::~WinModel() {
    if (booster_) XGBoosterFree(booster_);
}

namespace {

// Marks a file with two sections; kFileMark marks one.
constexpr char kSectionsMark[] = "AQMODEL2";

// Each section is its length, its FNV-1a hash and its bytes.
void PutSection(std::string& file, std::string_view payload) {
    PutNumber(file, payload.size());
    PutNumber(file, Fnv1a(payload));
    file += payload;
}

// The section at the start of `rest` (its length, hash and bytes); nullopt when cut short or
// damaged. `rest` moves past it.
std::optional<std::string_view> TakeSection(std::string_view& rest) {
    if (rest.size() < 16) return std::nullopt;
    const uint64_t length = GetNumber(rest.substr(0, 8));
    const uint64_t hash = GetNumber(rest.substr(8, 8));
    // Comparing against rest.size() - 16 avoids overflow that 16 + length could cause with a huge
    // length.
    if (length > rest.size() - 16) return std::nullopt;
    const std::string_view payload = rest.substr(16, length);
    if (Fnv1a(payload) != hash) return std::nullopt;
    rest.remove_prefix(16 + length);
    return payload;
}

}  // namespace

// The mark is chosen by whether a place payload is given, so ModelFileParts knows how many
// sections to expect.
std::string ModelFileBytes(std::string_view payload, std::optional<std::string_view> placePayload) {
    std::string file(placePayload ? kSectionsMark : kFileMark);
    PutSection(file, payload);
    if (placePayload) PutSection(file, *placePayload);
    return file;
}

std::optional<ModelFileSections> ModelFileParts(std::string_view file) {
    if (file.size() < kMarkSize) return std::nullopt;
    const std::string_view mark = file.substr(0, kMarkSize);
    const bool sections = mark == kSectionsMark;
    if (!sections && mark != kFileMark) return std::nullopt;
    std::string_view rest = file.substr(kMarkSize);
    ModelFileSections parts;
    const std::optional<std::string_view> win = TakeSection(rest);
    if (!win) return std::nullopt;
    parts.Win = *win;
    if (sections) {
        parts.Place = TakeSection(rest);
        if (!parts.Place) return std::nullopt;
    }
    // Any bytes after the expected sections refuse the file.
    if (!rest.empty()) return std::nullopt;
    return parts;
}

// Gives only the win payload, whichever mark the file has.
std::optional<std::string_view> ModelFilePayload(std::string_view file) {
    const std::optional<ModelFileSections> parts = ModelFileParts(file);
    if (!parts) return std::nullopt;
    return parts->Win;
}

void WinModel::SetPlaces(std::unique_ptr<PlaceModel> places) { places_ = std::move(places); }

// Uses the place booster when one was loaded, otherwise the power rule with powers_.
RaceProbabilities WinModel::PredictRace(const RaceFeatureRows& rows) const {
    const WinProbabilities win = Predict(rows);
    return places_ ? ChainProbabilities(win, places_->Chances(rows, win)) : CombinationProbabilities(win, powers_);
}

std::unique_ptr<WinModel> WinModel::Load(const std::string& path) {
    std::error_code ec;
    // A size error is ignored here; ReadWholeFile then reports the failure to read.
    const auto size = std::filesystem::file_size(ToFsPath(FromUtf8(path)), ec);
    if (!ec && size > kMaxModelFileBytes) throw ModelError("学習モデルのファイルとしては大きすぎます");
    std::string bytes;
    try {
        bytes = ReadWholeFile(FromUtf8(path));
    } catch (const AppError& e) {
        throw ModelError(ToUtf8(e.description()));
    }
    // Both payloads are parsed and checked before any XGBoost call.
    const std::optional<ModelFileSections> parts = ModelFileParts(bytes);
    if (!parts) throw ModelError("学習モデルのファイルではないか、途中で切れているか壊れています");
    const std::string_view payload = parts->Win;
    ModelSettings settings;
    bool placeUsesWin = false;
    // Where each payload starts in the file, for the reader's offsets.
    const std::size_t winAt = static_cast<std::size_t>(payload.data() - bytes.data());
    try {
        settings = CheckModel(ParseUbj(payload));
    } catch (const UbjError& e) {
        throw ModelError("モデルの中身を読めません（ファイルの " + std::to_string(winAt + e.Offset) + " バイト目）");
    } catch (const std::bad_alloc&) {
        throw ModelError("学習モデルを読むためのメモリが不足しています");
    }
    if (parts->Place) {
        try {
            placeUsesWin = CheckPlaceModel(ParseUbj(*parts->Place));
        } catch (const UbjError& e) {
            const std::size_t at = static_cast<std::size_t>(parts->Place->data() - bytes.data());
            throw ModelError("着順モデルの中身を読めません（ファイルの " + std::to_string(at + e.Offset) + " バイト目）");
        } catch (const std::bad_alloc&) {
            throw ModelError("学習モデルを読むためのメモリが不足しています");
        }
    }
    // XGBoost's warnings would go to standard error past the program's own messages.
    static const int quiet = XGBSetGlobalConfig(R"({"verbosity": 0})");
    (void)quiet;
    BoosterHandle booster = nullptr;
    Check(XGBoosterCreate(nullptr, 0, &booster));
    // The WinModel is made right after the booster is created, so ~WinModel frees the handle if a
    // later Check throws. The place model at 811 follows the same order.
    auto model = std::make_unique<WinModel>(booster, settings.Temperature);
    // `payload` points into `bytes`, which stays alive until this function returns.
    Check(XGBoosterLoadModelFromBuffer(booster, payload.data(), payload.size()));
    model->powers_ = settings.Powers;
    model->thresholds_ = settings.Thresholds;
    model->public_ = settings.Public;
    bst_ulong features = 0;
    Check(XGBoosterGetNumFeature(booster, &features));
    // XGBoost's own feature count must also match the program's.
    if (features != static_cast<bst_ulong>(kFeatureCount)) throw ModelError("モデルの特徴量の数が違います");
    // One race at a time: more threads only cost their start.
    Check(XGBoosterSetParam(booster, "nthread", "1"));
    if (parts->Place) {
        BoosterHandle place = nullptr;
        Check(XGBoosterCreate(nullptr, 0, &place));
        model->places_ = std::make_unique<PlaceModel>(place, placeUsesWin);
        Check(XGBoosterLoadModelFromBuffer(place, parts->Place->data(), parts->Place->size()));
        Check(XGBoosterGetNumFeature(place, &features));
        if (features != static_cast<bst_ulong>(kPlaceFeatureCount)) throw ModelError("着順モデルの特徴量の数が違います");
        Check(XGBoosterSetParam(place, "nthread", "1"));
    }
    return model;
}

// The settings are written as attributes on the live boosters before serializing, so each save
// changes those boosters' attributes too.
void WinModel::Save(const std::string& path, const OutputRule* rule) const {
    std::ostringstream t;
    t.precision(17);
    // Precision 17 makes the double read back exactly.
    t << temperature_;
    Check(XGBoosterSetAttr(booster_, kTemperatureKey, t.str().c_str()));
    Check(XGBoosterSetAttr(booster_, kFeaturesKey, FeatureSetName().c_str()));
    {
        std::ostringstream powers;
        powers.precision(17);
        powers << powers_.Second << ' ' << powers_.Third;
        Check(XGBoosterSetAttr(booster_, kPowersKey, powers.str().c_str()));
    }
    if (thresholds_) {
        std::ostringstream list;
        list.precision(17);
        // Leaves a trailing space, which CheckModel accepts.
        for (double v : *thresholds_) list << v << ' ';
        Check(XGBoosterSetAttr(booster_, kThresholdsKey, list.str().c_str()));
    }
    // An attribute set to null is removed: a model saved without the public model holds none.
    Check(XGBoosterSetAttr(booster_, kPublicKey, public_ ? PublicModelText(*public_).c_str() : nullptr));
    Check(XGBoosterSetAttr(booster_, kValueThresholdsKey,
                           public_ && public_->Thresholds ? ValueThresholdsText(*public_->Thresholds).c_str() : nullptr));
    // XGBoost's buffer of a booster lives until its next call on that booster: copy it.
    auto bytesOf = [](void* booster) {
        bst_ulong length = 0;
        const char* bytes = nullptr;
        Check(XGBoosterSaveModelToBuffer(booster, R"({"format": "ubj"})", &length, &bytes));
        return std::string(bytes, length);
    };
    // The win bytes are copied before any further XGBoost call.
    const std::string win = bytesOf(booster_);
    std::optional<std::string> place;
    if (places_) {
        void* b = places_->Booster();
        Check(XGBoosterSetAttr(b, kPlaceFeaturesKey, PlaceFeatureSetName().c_str()));
        Check(XGBoosterSetAttr(b, kPlaceUsesWinKey, places_->UsesWinProbabilities() ? "1" : "0"));
        place = bytesOf(b);
    }
    // OutputRefused is rethrown unchanged; any other AppError becomes a ModelError.
    try {
        WriteFileAtomically(FromUtf8(path),
                            ModelFileBytes(win, place ? std::optional<std::string_view>(*place) : std::nullopt), rule);
    } catch (const OutputRefused&) {
        throw;
    } catch (const AppError& e) {
        throw ModelError(ToUtf8(e.description()));
    }
}

// `features` is row-major, rows × kFeatureCount, and NaN marks a missing value. The status is held
// so the matrix is freed before Check can throw, and XGBoost's output buffer is copied first.
std::vector<float> WinModel::Scores(const std::vector<float>& features, std::size_t rows) const {
    DMatrixHandle m = nullptr;
    Check(XGDMatrixCreateFromMat(features.data(), rows, kFeatureCount, NAN, &m));
    bst_ulong length = 0;
    const float* out = nullptr;
    // Option 1: the margin (log-odds) rather than the probability.
    int status = XGBoosterPredict(booster_, m, 1, 0, 0, &length, &out);
    std::vector<float> scores;
    if (status == 0) scores.assign(out, out + length);
    XGDMatrixFree(m);
    Check(status);
    return scores;
}

std::array<double, kHistoryBoats> WinModel::Scores(const RaceFeatureRows& rows) const {
    std::vector<float> flat;
    flat.reserve(kHistoryBoats * kFeatureCount);
    for (const BoatFeatures& f : rows) flat.insert(flat.end(), f.begin(), f.end());
    const std::vector<float> s = Scores(flat, kHistoryBoats);
    std::array<double, kHistoryBoats> scores{};
    // If XGBoost returns fewer scores than boats, the remaining boats keep 0.
    for (int i = 0; i < kHistoryBoats && i < static_cast<int>(s.size()); ++i) scores[i] = s[i];
    return scores;
}

// Margins go through the softmax with the loaded temperature.
WinProbabilities WinModel::Predict(const RaceFeatureRows& rows) const { return SoftmaxOfScores(Scores(rows), temperature_); }

// Keeps the first line, then strips a leading "[time] " and a "file:line: " location. "[12:34:56]
// a.cc:12: bad" becomes "bad", while "Invalid value: x" is kept because a space comes before its
// ": ".
std::string XGBoostErrorText() {
    std::string text = XGBGetLastError();
    text = text.substr(0, text.find('\n'));
    // "[12:34:56] /path/to/file.cc:123: message"
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
        const std::size_t colon = text.find(": ");
        if (colon != std::string::npos && text.find(' ') > colon) text.erase(0, colon + 2);
    }
    // An empty message becomes a fixed fallback text.
    return text.empty() ? "不明なエラー" : text;
}

void CheckXGBoost(int status) {
    // Any nonzero status throws ModelError carrying the cleaned XGBoost message.
    if (status != 0) throw ModelError("XGBoost のエラー（" + XGBoostErrorText() + "）");
}

}  // namespace ap
