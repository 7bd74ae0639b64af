#include "model/win_model.h"

#include <xgboost/c_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <sstream>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace ap {
namespace {

constexpr char kTemperatureKey[] = "aquaprog_temperature";
constexpr char kFeaturesKey[] = "aquaprog_features";
constexpr char kThresholdsKey[] = "aquaprog_bet_thresholds";
constexpr char kPowersKey[] = "aquaprog_place_powers";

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
constexpr std::size_t kMarkSize = sizeof kFileMark - 1;
constexpr std::size_t kHeaderSize = kMarkSize + 16;

uint64_t Fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

void PutNumber(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

uint64_t GetNumber(std::string_view in) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}

// The XGBoost bytes of a model file; nullopt when the file is not whole.
std::optional<std::string_view> Payload(std::string_view file) {
    if (file.size() < kHeaderSize || file.substr(0, kMarkSize) != kFileMark) return std::nullopt;
    const uint64_t length = GetNumber(file.substr(kMarkSize, 8));
    const uint64_t hash = GetNumber(file.substr(kMarkSize + 8, 8));
    const std::string_view payload = file.substr(kHeaderSize);
    if (payload.size() != length || Fnv1a(payload) != hash) return std::nullopt;
    return payload;
}

void Check(int status) {
    if (status != 0) throw ModelError(XGBGetLastError());
}

void SortByProbability(std::vector<Combination>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Combination& a, const Combination& b) { return a.Probability > b.Probability; });
}

}  // namespace

RaceProbabilities CombinationProbabilities(const WinProbabilities& p, const PlacePowers& powers) {
    RaceProbabilities r;
    r.Win = p;
    WinProbabilities second{}, third{};
    for (int i = 0; i < 6; ++i) {
        second[i] = powers.Second == 1 ? p[i] : std::pow(std::max(p[i], 0.0), powers.Second);
        third[i] = powers.Third == 1 ? p[i] : std::pow(std::max(p[i], 0.0), powers.Third);
    }
    const double secondSum = std::accumulate(second.begin(), second.end(), 0.0);
    const double thirdSum = std::accumulate(third.begin(), third.end(), 0.0);
    std::array<std::array<double, 6>, 6> quinella{};
    std::array<std::array<std::array<double, 6>, 6>, 6> trio{};
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            if (j == i) continue;
            // With the default powers the rest is 1 - p_i, as the Harville rule writes it.
            const double restI = powers.Second == 1 ? 1 - p[i] : secondSum - second[i];
            const double pij = restI > 0 ? p[i] * second[j] / restI : 0;
            r.Exacta.push_back({{i + 1, j + 1, 0}, 2, pij});
            quinella[std::min(i, j)][std::max(i, j)] += pij;
            for (int k = 0; k < 6; ++k) {
                if (k == i || k == j) continue;
                const double restIJ = powers.Third == 1 ? 1 - p[i] - p[j] : thirdSum - third[i] - third[j];
                const double pijk = restIJ > 0 ? pij * third[k] / restIJ : 0;
                r.Trifecta.push_back({{i + 1, j + 1, k + 1}, 3, pijk});
                std::array<int, 3> s{i, j, k};
                std::sort(s.begin(), s.end());
                trio[s[0]][s[1]][s[2]] += pijk;
            }
        }
    }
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

std::string CombinationText(const Combination& c) {
    std::string text;
    for (int k = 0; k < c.Count; ++k) {
        if (k) text += '-';
        text += std::to_string(c.Boats[k]);
    }
    return text;
}

WinProbabilities SoftmaxOfScores(const std::array<double, kHistoryBoats>& scores, double temperature) {
    WinProbabilities p{};
    const double top = *std::max_element(scores.begin(), scores.end());
    double sum = 0;
    for (int i = 0; i < kHistoryBoats; ++i) sum += p[i] = std::exp(temperature * (scores[i] - top));
    for (double& v : p) v /= sum;
    return p;
}

WinModel::WinModel(void* booster, double temperature) : booster_(booster), temperature_(temperature) {}

WinModel::~WinModel() {
    if (booster_) XGBoosterFree(booster_);
}

std::unique_ptr<WinModel> WinModel::Load(const std::string& path) {
    BoosterHandle booster = nullptr;
    Check(XGBoosterCreate(nullptr, 0, &booster));
    auto model = std::make_unique<WinModel>(booster);
    std::string bytes;
    try {
        bytes = ReadWholeFile(FromUtf8(path));
    } catch (const AppError& e) {
        throw ModelError(ToUtf8(e.description()));
    }
    const std::optional<std::string_view> payload = Payload(bytes);
    if (!payload) throw ModelError("not a whole model file");
    Check(XGBoosterLoadModelFromBuffer(booster, payload->data(), payload->size()));
    int success = 0;
    const char* value = nullptr;
    Check(XGBoosterGetAttr(booster, kFeaturesKey, &value, &success));
    if (!success || FeatureSetName() != value) throw ModelError("the model file was made for another feature set");
    Check(XGBoosterGetAttr(booster, kTemperatureKey, &value, &success));
    if (!success) throw ModelError("the model file has no temperature");
    model->temperature_ = std::strtod(value, nullptr);
    Check(XGBoosterGetAttr(booster, kPowersKey, &value, &success));
    if (success) {
        std::istringstream in(value);
        in >> model->powers_.Second >> model->powers_.Third;
        if (!in || !(model->powers_.Second > 0) || !(model->powers_.Third > 0))
            throw ModelError("the model file's place powers cannot be read");
    }
    Check(XGBoosterGetAttr(booster, kThresholdsKey, &value, &success));
    if (success) {
        std::istringstream in(value);
        BetThresholds t{};
        for (double& v : t) in >> v;
        if (!in) throw ModelError("the model file's bet thresholds cannot be read");
        model->thresholds_ = t;
    }
    bst_ulong features = 0;
    Check(XGBoosterGetNumFeature(booster, &features));
    if (features != static_cast<bst_ulong>(kFeatureCount)) throw ModelError("the model file has another number of features");
    // One race at a time: more threads only cost their start.
    Check(XGBoosterSetParam(booster, "nthread", "1"));
    return model;
}

void WinModel::Save(const std::string& path) const {
    std::ostringstream t;
    t.precision(17);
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
        for (double v : *thresholds_) list << v << ' ';
        Check(XGBoosterSetAttr(booster_, kThresholdsKey, list.str().c_str()));
    }
    bst_ulong length = 0;
    const char* bytes = nullptr;
    Check(XGBoosterSaveModelToBuffer(booster_, R"({"format": "ubj"})", &length, &bytes));
    const std::string_view payload(bytes, length);
    std::string file(kFileMark);
    PutNumber(file, payload.size());
    PutNumber(file, Fnv1a(payload));
    file += payload;
    try {
        WriteFileAtomically(FromUtf8(path), file);
    } catch (const AppError& e) {
        throw ModelError(ToUtf8(e.description()));
    }
}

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
    for (int i = 0; i < kHistoryBoats && i < static_cast<int>(s.size()); ++i) scores[i] = s[i];
    return scores;
}

WinProbabilities WinModel::Predict(const RaceFeatureRows& rows) const { return SoftmaxOfScores(Scores(rows), temperature_); }

}  // namespace ap
