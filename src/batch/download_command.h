// `aquaprog-batch download`: fetches the official files of every day of a date range.
//
//   download --date YYYY-MM-DD [--to YYYY-MM-DD] [--kinds entry,results,racer] [-d DIR]
//            [--fan-dir DIR] [--force] [--history FILE.db] [--entry-base URL] [--results-base URL]
//            [--racer-base URL]
//
// `--from` names the first day as `--date` does. With `--history` each day joins the race history
// database as soon as its files are there (download/span_fetch.h), so an interrupt keeps every
// whole day; a day that cannot be fetched or read is named with its cause and the run goes on.
//
// Entry and results archives go to DIR (else "DataPATH" of the "AquaProg.ini" of the current
// folder, else the current folder), the racer archive to the racer folder (--fan-dir, else
// "FanPATH", else the current folder). The bases override the settings file's addresses. One line
// per file on the error stream. Exit status 0 when every file was fetched or was already there,
// 1 when any failed (the others are kept), 2 for a wrong command line. An interrupt cancels the
// file being fetched, which leaves nothing behind.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

// `args` starts with the word "download".
int RunDownloadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                       std::u16string_view currentFolder = {});

}  // namespace ap
