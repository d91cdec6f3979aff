// A large local copy for the MCP benchmarks: 500,000 messages, one per line
// so `grep -c` counts messages, generated into a temporary folder.
#pragma once

#include "localdata/export/copy/layout.hpp"

#include <filesystem>

namespace quendry::bench {

inline constexpr int COPY_MESSAGES = 500000;

struct BenchCopy {
    std::filesystem::path base; // XDG_DATA_HOME is base/data, XDG_CONFIG_HOME base/config
    localdata::export_::copy::LocalDirs dirs;
    std::filesystem::path messages_file;
};

BenchCopy make_bench_copy();
// The copy make_bench_copy wrote under `base`.
BenchCopy bench_copy_at(const std::filesystem::path& base);
void remove_bench_copy(const BenchCopy& copy);

} // namespace quendry::bench
