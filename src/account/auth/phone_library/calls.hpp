// The few calls of the phone-number library that the sign-in form needs.
// They live in a module of their own, loaded on first need: the library
// with its protobuf, ICU and abseil would otherwise cost every start of the
// window tens of milliseconds of loading and binding, and only a person
// signing in uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::account::auth::phone_library {

// The module's file, installed in the window program's own folder.
inline constexpr std::string_view MODULE_FILE = "quendry-phone-numbers.so";
inline constexpr const char* ENTRY_POINT = "quendry_phone_library_calls";
// Raised with every change to `Calls` or `ParsedNumber`: a module left over
// from another build is refused rather than called.
inline constexpr std::uint32_t CALLS_VERSION = 1;

// A text the library parsed as a phone number.
struct ParsedNumber {
    // Valid for its region by the metadata.
    bool valid = false;
    bool has_extension = false;
    // The calling code came from the text, not from the default region.
    bool code_in_text = false;
    // "ZZ" when no region has the number, "001" for a non-geographic one.
    std::string region;
    std::string national;
    std::string e164;
};

struct Calls {
    std::uint32_t version = CALLS_VERSION;
    // The region's calling code; 0 for a region the metadata does not know.
    int (*calling_code)(std::string_view region) = nullptr;
    // None when the text does not parse; "ZZ" as the default region means none.
    std::optional<ParsedNumber> (*parse)(std::string_view text, std::string_view default_region) = nullptr;
};

using EntryPoint = const Calls* (*)();

} // namespace quendry::account::auth::phone_library
