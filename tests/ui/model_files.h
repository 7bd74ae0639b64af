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

// Writes `folder`/history.db and `folder`/model.ubj (the day files go to `folder`/days).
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
    ap::TrainWinModel(ap::BuildFeatureTable(h, 20230601, 20230601), ap::BuildFeatureTable(h, 20230602, 20230602), settings, log)
        .Model->Save((folder / "model.ubj").string());
}

}  // namespace aptest
