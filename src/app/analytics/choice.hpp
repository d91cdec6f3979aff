// The person's analytics choice in analytics.json (configuration
// directory): whether the anonymous event may be sent, and the random id it
// carries. Anything wrong with the file reads as not allowed.
#pragma once

#include "core/record/codec.hpp"
#include "storage/io_error.hpp"

#include <filesystem>
#include <string>

namespace quendry::app::analytics {

struct Choice {
    bool allowed = false;
    std::string anonymous_id {};

    bool operator==(const Choice&) const = default;

    static constexpr std::string_view record_name = "Choice";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("allowed", &Choice::allowed), required("anonymous_id", &Choice::anonymous_id)};
    }
};

inline constexpr const char* CHOICE_FILE = "analytics.json";

Choice load_choice_from(const std::filesystem::path& config_dir);
// From the configuration directory; the default when it does not resolve.
Choice load_choice();

// Saves the choice in `config_dir` (created when missing): switching on
// keeps an existing id or makes a new one, switching off empties it.
storage::IoResult<> save_choice_in(const std::filesystem::path& config_dir, bool allowed);

// Saves in the configuration directory; switching on also starts the event
// when nothing was sent in this run.
storage::IoResult<> set_allowed(bool allowed);

} // namespace quendry::app::analytics
