#include "graphics/artwork/animals.hpp"

#include "core/gobj.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <vector>

// The generated bundle of the model files (data/models).
extern "C" GResource* quendry_models_get_resource(void);

namespace quendry::graphics::artwork {

namespace {

// The bundle's own order is sorted by name too.
constexpr std::array<std::string_view, 15> SORTED_NAMES = {
    "camel",
    "cat",
    "chihuahua",
    "dolphin",
    "eagle",
    "elephant",
    "fox",
    "goat",
    "gorilla",
    "hippo",
    "octopus",
    "panda",
    "seal",
    "tiger",
    "wolf",
};

struct ModelTable {
    // The bytes stay referenced for the life of the program, so the spans
    // below never dangle.
    std::vector<GBytes*> held;
    std::vector<AnimalModel> rows;
};

ModelTable load_table()
{
    ModelTable table;
    GResource* resource = quendry_models_get_resource();
    for (std::string_view name : SORTED_NAMES) {
        const std::string path = "/health/quendry/Quendry/models/" + std::string(name) + ".glb";
        GBytes* bytes = resource ? g_resource_lookup_data(resource, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                                 : nullptr;
        if (!bytes) {
            continue;
        }
        gsize size = 0;
        const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
        table.held.push_back(bytes);
        table.rows.push_back({name, std::span<const uint8_t>(data, size)});
    }
    return table;
}

} // namespace

std::span<const AnimalModel> animal_models()
{
    // Built once, on first use from any thread; never released.
    static const ModelTable* const table = new ModelTable(load_table());
    return table->rows;
}

std::optional<std::span<const uint8_t>> embedded_model(std::string_view name)
{
    if (std::ranges::find(ANIMAL_NAMES, name) == ANIMAL_NAMES.end()) {
        return std::nullopt;
    }
    for (const AnimalModel& row : animal_models()) {
        if (row.name == name) {
            return row.bytes;
        }
    }
    return std::nullopt;
}

float size_factor(std::string_view name)
{
    for (const AnimalScale& row : ANIMAL_SCALES) {
        if (row.name == name) {
            return row.factor;
        }
    }
    return DEFAULT_SIZE_FACTOR;
}

} // namespace quendry::graphics::artwork
