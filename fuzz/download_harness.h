// The check the download's acceptance target runs on one body (fuzz/fuzz_download_accept.cpp; kept
// apart from harnesses.h, whose readers need no download library). Nothing may escape the
// acceptance test: it answers yes or no, and a no always says why.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "download/download.h"
#include "fuzz_support.h"
#include "input/archive.h"

namespace apfuzz {

// The body's first byte chooses the kind of file the day asked for (entry, results, racer), the
// rest is the body as it arrived. The test never changes the file it judges; an accepted body is
// an archive whose single member the in-memory reader takes under a name without a folder; a
// refused one has its message; only a results archive names unfinished venues, each a venue.
inline void DownloadAccept(std::string_view input) {
    if (input.empty()) return;
    static const ap::FetchKind kKinds[] = {ap::FetchKind::Entry, ap::FetchKind::Results, ap::FetchKind::Racer};
    static const char16_t* const kNames[] = {u"b240401.lzh", u"k240401.lzh", u"fan2310.lzh"};
    const unsigned choice = static_cast<unsigned char>(input[0]) % 3;
    const std::string_view body = input.substr(1);
    const auto path = ScratchFolder() / "body.part";
    WriteFile(path, body);
    const std::u16string pathText = ap::FromUtf8(path.string());
    const ap::ArchiveCheck check = ap::CheckArchive(kKinds[choice], pathText, kNames[choice]);
    AQ_FUZZ_CHECK(check.Accepted == check.Message.empty());
    struct stat st {};
    AQ_FUZZ_CHECK(::stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) == body.size());
    if (check.Accepted) {
        const std::optional<ap::ArchiveMember> member = ap::ReadArchiveMemberAndName(pathText);
        AQ_FUZZ_CHECK(member && ap::IsPlainMemberName(member->StoredName));
    }
    if (kKinds[choice] != ap::FetchKind::Results) {
        AQ_FUZZ_CHECK(check.UnfinishedVenues.empty());
    }
    for (int venue : check.UnfinishedVenues) AQ_FUZZ_CHECK(venue >= 1 && venue <= 24);
}

}  // namespace apfuzz
