// Precompiled for every file of quendry-core: the standard and third-party
// headers most files reach, parsed once per build instead of once per file.
// Only headers that never change with our code belong here.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <gio/gio.h>
#include <glib.h>
#include <nlohmann/json.hpp>
