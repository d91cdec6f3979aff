/*
 * Supports the locked rewrite of per-account state files. It finds the members spoiled by a
 * duplicated key and reads a file while noting whether anything is at its path. It then writes the
 * replacement, first keeping a file that was not read in full under a fresh name. If that keep
 * fails, nothing is written.
 */
#include "storage/account_entries.hpp"

#include "storage/state_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <format>

namespace quendry::storage {

namespace {

// Hard-links the file to the first free "<name>.unreadable-<n>" beside it:
// an earlier set-aside is never replaced, and the atomic write that follows
// leaves the kept copy untouched.
IoResult<std::filesystem::path> set_aside(const std::filesystem::path& dir, std::string_view file_name)
{
    auto path = dir / file_name;
    for (int n = 1;; ++n) {
        auto aside = dir / std::format("{}.unreadable-{}", file_name, n);
        // A hard link rather than a rename: the old name still holds the file, so the atomic write
        // replaces that name while the link keeps the old bytes.
        if (::link(path.c_str(), aside.c_str()) == 0) return aside;
        if (errno != EEXIST || n == 10'000) return std::unexpected(IoError::from_errno(errno));
    }
}

} // namespace

std::optional<std::set<std::string>> damaged_members(const core::json::Document& doc, std::size_t depth)
{
    std::set<std::string> damaged;
    for (const auto& path : doc.duplicates) {
        // A duplicate whose path has no element at depth lies shallower, for example a repeated
        // top-level key when depth is 0, so no member list can be trusted.
        if (path.size() <= depth) return std::nullopt;
        damaged.insert(path[depth]);
    }
    return damaged;
}

bool is_blank(std::string_view bytes)
{
    return std::ranges::all_of(bytes, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

OnDisk read_on_disk(const std::filesystem::path& path, std::optional<std::size_t> max_bytes)
{
    OnDisk on_disk {read_state_file(path, max_bytes)};
    struct stat st {};
    // lstat does not follow links, so a dangling symlink or an unreadable file still counts as
    // present.
    on_disk.present = on_disk.bytes || ::lstat(path.c_str(), &st) == 0;
    return on_disk;
}

IoResult<Saved> replace_state_file(
    const std::filesystem::path& dir, std::string_view file_name, std::string_view bytes, bool keep_old)
{
    Saved saved;
    if (keep_old) {
        auto aside = set_aside(dir, file_name);
        if (!aside) return std::unexpected(aside.error());
        std::fprintf(stderr, "quendry: %s could not be read in full; it was kept as %s and a new one written\n",
            std::string(file_name).c_str(), aside->filename().c_str());
        saved.set_aside = std::move(*aside);
    }
    if (auto written = write_state_file(dir, file_name, bytes); !written) return std::unexpected(written.error());
    return saved;
}

} // namespace quendry::storage
