// The check the model loader's fuzz target runs on one input (fuzz/fuzz_model.cpp; kept apart from
// harnesses.h, whose readers need no model library). ModelError is the only way out of the loader;
// every other exception escapes, and a broken promise fails AQ_FUZZ_CHECK.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "model/win_model.h"

namespace apfuzz {

inline bool IsProbability(double p) { return p >= 0 && p <= 1 + 1e-9; }

inline void CheckCombinations(const std::vector<ap::Combination>& list) {
    for (const ap::Combination& c : list) AQ_FUZZ_CHECK(IsProbability(c.Probability));
}

// The model loader on XGBoost model bytes framed as a whole model file (mark, length and checksum
// right, so the bytes inside are what is tried): it refuses with ModelError, or it loads a model
// whose every prediction is six finite probabilities that sum to 1, whatever the features are.
inline void ModelFile(std::string_view payload) {
    const auto path = ScratchFolder() / "model.ubj";
    WriteFile(path, ap::ModelFileBytes(payload));
    std::unique_ptr<ap::WinModel> model;
    try {
        model = ap::WinModel::Load(path.string());
    } catch (const ap::ModelError&) {
        return;
    }
    AQ_FUZZ_CHECK(model->Temperature() > 0 && std::isfinite(model->Temperature()));
    // One race of every kind of feature at once: missing, extreme either way, and values that
    // differ from boat to boat.
    ap::RaceFeatureRows rows{};
    const float kinds[] = {NAN, -1e30f, 1e30f, 0.f, 1.f, 0.5f};
    for (std::size_t b = 0; b < rows.size(); ++b)
        for (std::size_t f = 0; f < rows[b].size(); ++f) rows[b][f] = kinds[(b + f) % 6] * (f % 2 ? 1.f : static_cast<float>(b));
    {
        const ap::RaceProbabilities p = model->PredictRace(rows);
        double sum = 0;
        for (double w : p.Win) {
            AQ_FUZZ_CHECK(IsProbability(w));
            sum += w;
        }
        AQ_FUZZ_CHECK(std::fabs(sum - 1) < 1e-9);
        CheckCombinations(p.Exacta), CheckCombinations(p.Quinella), CheckCombinations(p.Trifecta), CheckCombinations(p.Trio);
    }
}

}  // namespace apfuzz
