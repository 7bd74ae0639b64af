// The model file's inside: the strict reader of XGBoost's UBJSON, and the loader's checks of every
// tree and setting. Crafted files start from the shipped model with one thing changed and are
// framed again, so mark, length and checksum hold and only the change is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "model/model_forecast.h"
#include "model/ubjson.h"
#include "model/win_model.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;

namespace {

// A plain substring check, so only part of a message needs to match.
bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The shipped file is read and unframed once for the whole program. A file that cannot be unframed
// yields an empty string, which the first test turns into a failure.
const std::string& ShippedPayload() {
    static const std::string payload = [] {
        const std::string file = ReadBytes(ShippedModelPath());
        const std::optional<std::string_view> p = ModelFilePayload(file);
        return p ? std::string(*p) : std::string();
    }();
    return payload;
}

// The document is parsed once and shared. Tests that change it work on a copy, so every crafted
// file starts from the same document.
const UbjValue& ShippedDocument() {
    static const UbjValue doc = ParseUbj(ShippedPayload());
    return doc;
}

// Walks object keys one at a time with Find. A missing key throws logic_error naming it, so a path
// that does not match the shipped file fails the test instead of dereferencing null.
UbjValue& At(UbjValue& v, std::initializer_list<const char*> path) {
    UbjValue* at = &v;
    for (const char* key : path) {
        at = at->Find(key);
        if (!at) throw std::logic_error(std::string("no ") + key);
    }
    return *at;
}

// items.at throws on a tree index past the end of the forest.
UbjValue& Tree(UbjValue& doc, std::size_t i) { return At(doc, {"learner", "gradient_booster", "model", "trees"}).items.at(i); }
std::string& Attribute(UbjValue& doc, const char* key) { return At(doc, {"learner", "attributes", key}).text; }

// The first leaf of tree 0.
std::size_t FirstLeaf(UbjValue& doc) {
    // A node whose left child is -1 is a leaf. The lowest such index is returned, and a tree
    // without one throws.
    const std::vector<int64_t>& left = At(Tree(doc, 0), {"left_children"}).integers;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i] == -1) return i;
    throw std::logic_error("no leaf");
}

// Parsing and writing back must reproduce the payload exactly; this is what lets each crafted file
// differ from it by its single change alone. A full depth-6 tree has 2^7 − 1 = 127 nodes, and the
// root's left child is node 1.
TEST(ModelFileReader, TheShippedModelReadsAndWritesBackToTheSameBytes) {
    ASSERT_FALSE(ShippedPayload().empty());
    EXPECT_EQ(WriteUbj(ShippedDocument()), ShippedPayload());
    // Trees of depth 6: 127 nodes, node 1 and 2 below the root.
    UbjValue doc = ShippedDocument();
    EXPECT_EQ(At(Tree(doc, 0), {"left_children"}).integers.size(), 127u);
    EXPECT_EQ(At(Tree(doc, 0), {"left_children"}).integers[0], 1);
}

// Each malformed input must raise UbjError, rather than another exception or a partial value.
TEST(ModelFileReader, BytesThatAreNotXGBoostsUbjsonAreRefused) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"an unknown marker", "X"},
        {"an object not closed", "{"},
        {"an integer cut short", "l\x01\x02"},
        {"a string longer than the bytes", std::string("SL") + std::string(7, '\0') + "\x09" + "abc"},
        {"a length written with a small integer", "Si\x03" "abc"},
        {"a negative count", "[#L\xff\xff\xff\xff\xff\xff\xff\xff"},
        {"a typed array longer than the bytes", std::string("[$l#L") + std::string(7, '\0') + "\x03" + std::string(8, '\0')},
        {"a typed array of an unknown type", std::string("[$S#L") + std::string(8, '\0')},
        {"an array without its count", "[i\x01]"},
        {"a key written twice", std::string("{L") + std::string(7, '\0') + "\x01" + "ai\x01" + "L" + std::string(7, '\0') + "\x01" + "ai\x02}"},
        {"bytes after the document", "Zi\x01"},
        {"an object whose key is no string", "{{"},
    };
    for (const auto& c : cases) EXPECT_THROW(ParseUbj(c.bytes), UbjError) << c.name;

    std::string deep;
    // Nesting objects two levels beyond kUbjMaxDepth is refused. The same pattern three levels
    // deep parses, so the refusal comes from the depth, not from the pattern.
    for (int i = 0; i < kUbjMaxDepth + 2; ++i) deep += std::string("{L") + std::string(7, '\0') + "\x01" + "a";
    deep += "Z" + std::string(kUbjMaxDepth + 2, '}');
    EXPECT_THROW(ParseUbj(deep), UbjError);
    // The same nesting kept shallow reads.
    std::string shallow;
    for (int i = 0; i < 3; ++i) shallow += std::string("{L") + std::string(7, '\0') + "\x01" + "a";
    shallow += "Z}}}";
    EXPECT_NO_THROW(ParseUbj(shallow));
}

// One crafted file: change edits a copy of the shipped document, and reason only needs to appear
// somewhere in the error text.
struct Crafted {
    const char* name;
    std::function<void(UbjValue&)> change;
    const char* reason;  // a part of the loader's message
};

TEST(ModelFileLoader, CraftedModelsAreRefusedWithTheirReasonBeforeXGBoostReadsThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // node writes v at index i of one integer array of the given tree. at() throws on a bad index,
    // so a mistyped case fails loudly instead of writing elsewhere.
    auto node = [](const char* array, std::size_t tree, std::size_t i, int64_t v) {
        return [=](UbjValue& d) { At(Tree(d, tree), {array}).integers.at(i) = v; };
    };
    // This lambda sets the first leaf's entry in split_conditions, which the loader judges as that
    // leaf's value.
    auto leaf = [](double v) {
        return [=](UbjValue& d) { At(Tree(d, 0), {"split_conditions"}).floats.at(FirstLeaf(d)) = v; };
    };
    // attribute replaces the text of one learner attribute, the settings stored beside the trees.
    auto attribute = [](const char* key, const char* text) { return [=](UbjValue& d) { Attribute(d, key) = text; }; };
    const Crafted cases[] = {
        // Tree shape.
        {"a child one past the last node", node("left_children", 0, 0, 127), "子ノードの番号が範囲外"},
        {"a child far beyond the tree", node("right_children", 3, 1, int64_t{1} << 30), "子ノードの番号が範囲外"},
        {"a negative child", node("left_children", 0, 0, -7), "子ノードの番号が範囲外"},
        {"the root as a child", node("left_children", 0, 2, 0), "子ノードの番号が範囲外"},
        {"one child of a split missing", node("left_children", 0, 1, -1), "子ノードの番号が範囲外"},
        {"a node that points to itself", node("left_children", 0, 1, 1), "自分自身"},
        {"a node that points back up (a loop)", node("right_children", 0, 3, 1), "自分自身"},
        {"a node with two parents", node("right_children", 0, 1, 5), "自分自身"},
        {"a parent that is not the parent", node("parents", 0, 3, 2), "親の番号が違います"},
        {"a root with a parent", node("parents", 0, 0, 1), "根に親があります"},
        {"more nodes than the arrays hold",
         [](UbjValue& d) { At(Tree(d, 0), {"tree_param", "num_nodes"}).text = "128"; }, "長さか型が違います"},
        {"an array of another type",
         [](UbjValue& d) { At(Tree(d, 0), {"split_indices"}).marker = 'L'; }, "長さか型が違います"},
        {"a node no parent reaches",
         [](UbjValue& d) {
             // To add an unreachable node, every per-node array grows by one and num_nodes becomes
             // 128. Lengths and types then agree and parent 0 is claimed, yet no split points to
             // node 127, so only the reachability check can refuse it.
             UbjValue& t = Tree(d, 0);
             At(t, {"tree_param", "num_nodes"}).text = "128";
             for (const char* a : {"left_children", "right_children"}) At(t, {a}).integers.push_back(-1);
             At(t, {"parents"}).integers.push_back(0);
             At(t, {"split_indices"}).integers.push_back(0);
             for (const char* a : {"split_conditions", "base_weights", "loss_changes", "sum_hessian"}) At(t, {a}).floats.push_back(0);
             for (const char* a : {"default_left", "split_type"}) At(t, {a}).integers.push_back(0);
         },
         "根からたどれないノード"},
        // Splits and leaves.
        {"a split on a feature beyond the features", node("split_indices", 5, 0, kFeatureCount), "特徴量の番号が範囲外"},
        {"a split on a negative feature", node("split_indices", 0, 2, -1), "特徴量の番号が範囲外"},
        {"a split on a category", node("split_type", 0, 0, 1), "カテゴリ"},
        {"a split value that is not a number",
         [&](UbjValue& d) { At(Tree(d, 0), {"split_conditions"}).floats[0] = nan; }, "分岐の値が有限ではありません"},
        {"a leaf that is not a number", leaf(nan), "葉の値"},
        {"an infinite leaf", leaf(inf), "葉の値"},
        {"a leaf out of range", leaf(1e6), "葉の値"},
        {"a gain that is not a number",
         [&](UbjValue& d) { At(Tree(d, 1), {"loss_changes"}).floats[0] = nan; }, "有限でない値"},
        {"a tree numbered wrong", [](UbjValue& d) { At(Tree(d, 4), {"id"}).integer = 3; }, "番号が違います"},
        // The forest.
        {"more trees said than there are",
         [](UbjValue& d) { At(d, {"learner", "gradient_booster", "model", "gbtree_model_param", "num_trees"}).text = "225"; },
         "決定木の数"},
        {"a tree of a second output",
         [](UbjValue& d) { At(d, {"learner", "gradient_booster", "model", "tree_info"}).items[7].integer = 1; },
         "組の番号"},
        {"another kind of booster", [](UbjValue& d) { At(d, {"learner", "gradient_booster", "name"}).text = "dart"; },
         "決定木のモデルではありません"},
        {"another number of features",
         [](UbjValue& d) { At(d, {"learner", "learner_model_param", "num_feature"}).text = "50"; }, "特徴量の数"},
        {"a base score that is not a number",
         [](UbjValue& d) { At(d, {"learner", "learner_model_param", "base_score"}).text = "nan"; }, "base_score"},
        // The settings beside the trees.
        {"another feature set", attribute("aquaprog_features", "boat,race"), "別の特徴量"},
        {"a temperature that is not a number", attribute("aquaprog_temperature", "nan"), "温度"},
        {"an infinite temperature", attribute("aquaprog_temperature", "inf"), "温度"},
        {"a temperature of zero", attribute("aquaprog_temperature", "0"), "温度"},
        {"a negative temperature", attribute("aquaprog_temperature", "-1"), "温度"},
        {"a temperature out of range", attribute("aquaprog_temperature", "1e9"), "温度"},
        {"a temperature with words after it", attribute("aquaprog_temperature", "0.9x"), "温度"},
        {"no temperature",
         [](UbjValue& d) {
             UbjValue& a = At(d, {"learner", "attributes"});
             // keys and values are parallel vectors, so the same position is erased from both.
             const auto at = std::find(a.keys.begin(), a.keys.end(), "aquaprog_temperature") - a.keys.begin();
             a.keys.erase(a.keys.begin() + at);
             a.values.erase(a.values.begin() + at);
         },
         "温度がありません"},
        {"a place power that is not a number", attribute("aquaprog_place_powers", "nan 0.5"), "着順の指数"},
        {"a place power of zero", attribute("aquaprog_place_powers", "0 0.5"), "着順の指数"},
        {"one place power", attribute("aquaprog_place_powers", "0.5"), "着順の指数"},
        {"three place powers", attribute("aquaprog_place_powers", "0.5 0.5 0.5"), "着順の指数"},
        {"three bet thresholds", attribute("aquaprog_bet_thresholds", "0.1 0.2 0.3"), "しきい値"},
        {"a bet threshold that is not a number", attribute("aquaprog_bet_thresholds", "0.1 0.2 0.3 nan"), "しきい値"},
        {"a bet threshold above 1", attribute("aquaprog_bet_thresholds", "0.1 0.2 0.3 1.5"), "しきい値"},
    };
    TempDir dir;
    // Each case starts from a fresh copy and is framed again by ModelFileBytes, so mark, length
    // and checksum hold, then overwrites the same file. Loading must throw ModelError whose text
    // contains the reason; a successful load fails the case.
    for (const Crafted& c : cases) {
        UbjValue doc = ShippedDocument();
        c.change(doc);
        const std::string path = (dir / "crafted.ubj").string();
        WriteBytes(path, ModelFileBytes(WriteUbj(doc)));
        try {
            WinModel::Load(path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const ModelError& e) {
            EXPECT_TRUE(Has(e.what(), c.reason)) << c.name << ": " << e.what();
        }
    }
}

// The rewritten file must load to a model whose predictions, temperature and thresholds equal the
// shipped model's exactly. The features (b × 7 + f) mod 5 give each boat different values in 0..4.
TEST(ModelFileLoader, TheShippedModelWrittenBackLoadsAndPredictsAsBefore) {
    TempDir dir;
    const std::string path = (dir / "again.ubj").string();
    WriteBytes(path, ModelFileBytes(WriteUbj(ShippedDocument())));
    const std::unique_ptr<WinModel> again = WinModel::Load(path), shipped = WinModel::Load(ShippedModelPath());
    RaceFeatureRows rows{};
    for (std::size_t b = 0; b < rows.size(); ++b)
        for (std::size_t f = 0; f < rows[b].size(); ++f) rows[b][f] = static_cast<float>((b * 7 + f) % 5);
    EXPECT_EQ(again->Predict(rows), shipped->Predict(rows));
    EXPECT_EQ(again->Temperature(), shipped->Temperature());
    EXPECT_EQ(again->Thresholds(), shipped->Thresholds());
}

// A file the checks let through but XGBoost refuses: its reason, without XGBoost's time stamp,
// source file or stack trace.
TEST(ModelFileLoader, XGBoostsOwnRefusalIsToldInOneLine) {
    // The objective name passes the loader's own checks, but XGBoost rejects it. The error must
    // therefore come from XGBoost, name the value, and fit on one line without any of the listed
    // log noise.
    UbjValue doc = ShippedDocument();
    At(doc, {"learner", "objective", "name"}).text = "no:such_objective";
    TempDir dir;
    const std::string path = (dir / "objective.ubj").string();
    WriteBytes(path, ModelFileBytes(WriteUbj(doc)));
    try {
        WinModel::Load(path);
        ADD_FAILURE() << "loaded";
    } catch (const ModelError& e) {
        const std::string text = e.what();
        EXPECT_TRUE(Has(text, "XGBoost")) << text;
        EXPECT_TRUE(Has(text, "no:such_objective")) << text;
        for (const char* noise : {"\n", "Stack trace", ".cc:", "[bt]"}) EXPECT_EQ(text.find(noise), std::string::npos) << noise << "\n" << text;
    }
}

// The panel's sources say a broken model file in their one line and keep the reason for a command.
TEST(ModelFileLoader, TheSourcesKeepTheReason) {
    UbjValue doc = ShippedDocument();
    // Making the root its own left child breaks the model. OpenModelSources then returns no model,
    // reports kModelFailed, and keeps the loader's reason, which mentions child nodes.
    At(Tree(doc, 0), {"left_children"}).integers[0] = 0;
    TempDir dir;
    WriteBytes(dir / "m.ubj", ModelFileBytes(WriteUbj(doc)));
    const ModelSources s = OpenModelSources((dir / "m.ubj").string(), "");
    EXPECT_FALSE(s.Model);
    EXPECT_EQ(s.Problem, kModelFailed);
    EXPECT_TRUE(Has(s.ModelReason, "子ノード")) << s.ModelReason;
}

}  // namespace
