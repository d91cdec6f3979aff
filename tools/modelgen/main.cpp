// Writes the fifteen animal models as binary glTF files into the folder given
// on the command line. The output depends on nothing but this program, so
// every run writes the same bytes.
#include "animals.hpp"
#include "glb_writer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    using namespace quendry::tools::modelgen;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (std::string_view name : ANIMALS) {
        const auto bytes = write_glb(build_animal(name));
        const auto path = folder / (std::string(name) + ".glb");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
