// How long ago something happened, as the Settings status rows and the Today
// page word it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quendry::page::settings {

std::string describe_elapsed(std::optional<std::chrono::seconds> elapsed);

} // namespace quendry::page::settings
