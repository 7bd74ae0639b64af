/*
 * Refusal judges the target itself with lstat, refuses anything but a regular file, and then
 * refuses any input that shares its device and inode; messages name files through the optional
 * naming function.
 */
#include "core/output_target.h"

#include <sys/stat.h>

#include "core/files.h"

namespace ap {

// The native texts are compared, so a separator must follow the prefix: with current /home/u,
// /home/u/out.txt gives out.txt, while /home/user/x and /home/u come back whole.
std::filesystem::path NamedFrom(const std::filesystem::path& current, const std::filesystem::path& path) {
    const std::string& a = path.native();
    const std::string& base = current.native();
    if (a.size() > base.size() + 1 && a.compare(0, base.size(), base) == 0 && a[base.size()] == '/')
        return std::filesystem::path(a.substr(base.size() + 1));
    return path;
}

OutputRule::OutputRule(std::filesystem::path target, std::vector<std::filesystem::path> inputs, FileNamedAs shown)
    : target_(std::move(target)), inputs_(std::move(inputs)), shown_(std::move(shown)) {}

std::u16string OutputRule::Named(const std::filesystem::path& path) const {
    return u"「" + FromFsPath(shown_ ? shown_(path) : path) + u"」";
}

std::u16string OutputRule::Refusal() const {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) return {};  // a new name (a missing folder fails the write)
    if (!S_ISREG(st.st_mode))
        return u"出力ファイル" + Named(target_) +
               u"は通常のファイルではありません（フォルダ、リンク、パイプまたは装置）。何も書き出しません。";
    for (const std::filesystem::path& input : inputs_) {
        struct stat in {};
        // stat follows an input's links, and an input that cannot be examined is skipped.
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
            return u"出力ファイル" + Named(target_) + u"は入力ファイル" + Named(input) + u"と同じファイルです。何も書き出しません。";
    }
    return {};
}

}  // namespace ap
