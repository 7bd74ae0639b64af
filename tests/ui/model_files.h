// The files the learned model's panels need, made by the tests: a race history of two fixture
// days (2023-06-01 and 02, the days before the fixture race day 2023-06-03) and a small model
// trained on them.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "core/text.h"
#include "model/training.h"
#include "test_support.h"

namespace aptest {

// Writes `folder`/history.db and `folder`/model.ubj (the day files go to `folder`/days), and
// `folder`/public_model.ubj: the same model with the public's model of the payouts beside it.
inline void WriteModelFiles(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "days");
    for (const char* name : {"b230601.lzh", "k230601.lzh", "b230602.lzh", "k230602.lzh"})
        std::filesystem::copy_file(TestData(std::string("history/") + name), folder / "days" / name);
    ap::RaceHistory h((folder / "history.db").string());
    ap::UpdateHistory(h, ap::FromUtf8((folder / "days").string()));
    ap::TrainSettings settings;
    settings.MaxRounds = 10;
    settings.Threads = 1;
    std::ostringstream log;
    const ap::FeatureTable train = ap::BuildFeatureTable(h, 20230601, 20230601);
    const std::unique_ptr<ap::WinModel> model =
        ap::TrainWinModel(train, ap::BuildFeatureTable(h, 20230602, 20230602), settings, log).Model;
    model->Save((folder / "model.ubj").string());
    ap::PublicModel publicModel = ap::FitPublicModel(ap::BuildPublicTable(train, h), {.Iterations = 10});
    publicModel.Thresholds = ap::ValueThresholds{1.2, 1.2, 1.5};
    model->SetPublic(publicModel);
    model->Save((folder / "public_model.ubj").string());
}

}  // namespace aptest
