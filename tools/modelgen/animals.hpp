#pragma once

#include "builder.hpp"

#include <array>
#include <string_view>

namespace quendry::tools::modelgen {

inline constexpr std::array<std::string_view, 15> ANIMALS = {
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

// One of the names above; Y up, facing +Z, standing on y = 0.
Model build_animal(std::string_view name);

} // namespace quendry::tools::modelgen
