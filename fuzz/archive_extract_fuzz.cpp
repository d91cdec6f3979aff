// Archives from the network through the extraction: whatever the bytes, it
// ends with a result or an error, writes only plain dataset names into its
// folder, and never more than the expansion limit it was given.
#include "localdata/export/copy/extract.hpp"
#include "localdata/export/copy/layout.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace copy = quendry::localdata::export_::copy;

constexpr std::uint64_t LIMIT = 1 << 20;

void check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fs::path base = [] {
        char pattern[] = "/tmp/quendry-extract-fuzz.XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    auto archive = base / "input.zip";
    auto out = base / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    auto result = copy::extract_archive(archive, out, "t", LIMIT);
    std::uint64_t written = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        check(entry.is_regular_file());
        check(copy::is_dataset_file_name(entry.path().filename().string()));
        written += entry.file_size();
    }
    check(written <= LIMIT);
    if (result) {
        for (const auto& dataset : result->datasets)
            check(fs::exists(out / dataset.file));
    }
    return 0;
}
