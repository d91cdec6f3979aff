#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quendry::graphics::artwork {

// One embedded model file: a complete binary glTF, read-only for the life of
// the program.
struct AnimalModel {
    std::string_view name;
    std::span<const uint8_t> bytes;
};

// The fifteen models, sorted by name. The bytes are compiled into the
// executable; nothing is read from disk.
std::span<const AnimalModel> animal_models();

// The set of known names; the order carries no meaning.
inline constexpr std::array<std::string_view, 15> ANIMAL_NAMES = {
    "panda",
    "tiger",
    "seal",
    "chihuahua",
    "eagle",
    "wolf",
    "goat",
    "fox",
    "octopus",
    "camel",
    "cat",
    "elephant",
    "hippo",
    "dolphin",
    "gorilla",
};

struct AnimalScale {
    std::string_view name;
    // The largest side of the animal in scene units.
    float factor = 0.0f;
};

inline constexpr std::array<AnimalScale, 15> ANIMAL_SCALES = {{
    {"elephant", 1.20f},
    {"eagle", 1.19f},
    {"hippo", 1.18f},
    {"tiger", 1.10f},
    {"wolf", 1.08f},
    {"camel", 0.97f},
    {"panda", 0.92f},
    {"fox", 0.90f},
    {"goat", 0.88f},
    {"octopus", 0.83f},
    {"cat", 0.75f},
    {"gorilla", 0.68f},
    {"dolphin", 0.63f},
    {"seal", 0.62f},
    {"chihuahua", 0.31f},
}};

inline constexpr float DEFAULT_SIZE_FACTOR = 0.90f;

// The model file of an animal, matched exactly (case and blanks count).
std::optional<std::span<const uint8_t>> embedded_model(std::string_view name);

// The animal's size factor; a name without a row gets the default.
float size_factor(std::string_view name);

} // namespace quendry::graphics::artwork
