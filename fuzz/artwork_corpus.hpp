#pragma once

// Shared start of the model fuzz targets (included by exactly one file of
// each): they begin from the fifteen real animal models, which are 43 to
// 96 KB, so the target writes them into its corpus directory (the first
// directory on its command line) and raises the input length limit above
// their size unless a larger one was given.

#include "graphics/artwork/animals.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quendry::fuzz {

inline constexpr size_t MODEL_MAX_LEN = 256 * 1024;

inline void start_from_models(int* argc, char*** argv)
{
    size_t given = 0;
    const char* corpus = nullptr;
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strncmp(arg, "-max_len=", 9) == 0) {
            given = std::max<size_t>(given, std::strtoull(arg + 9, nullptr, 10));
        } else if (arg[0] != '-' && !corpus && std::filesystem::is_directory(arg)) {
            corpus = arg;
        }
    }
    if (corpus) {
        for (const auto& model : graphics::artwork::animal_models()) {
            const auto path = std::filesystem::path(corpus) / ("model-" + std::string(model.name) + ".glb");
            if (!std::filesystem::exists(path)) {
                std::ofstream out(path, std::ios::binary);
                out.write(reinterpret_cast<const char*>(model.bytes.data()), std::streamsize(model.bytes.size()));
            }
        }
    }
    if (given < MODEL_MAX_LEN) {
        // libFuzzer reads its flags after this hook, the last one winning;
        // the list is extended in storage that lives as long as the process.
        static std::string flag = "-max_len=" + std::to_string(MODEL_MAX_LEN);
        static std::vector<char*> args;
        args.assign(*argv, *argv + *argc);
        args.push_back(flag.data());
        args.push_back(nullptr);
        *argc += 1;
        *argv = args.data();
    }
}

} // namespace quendry::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    quendry::fuzz::start_from_models(argc, argv);
    return 0;
}
