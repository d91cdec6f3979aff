// The countries the phone form offers, and their order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendry::account::auth {

// One line per region: code, tab, English name, line feed; in code order.
extern const std::string_view COUNTRY_LIST;

// A region of the phone metadata, by its two-letter code ("GB").
using Region = std::string;

// Shown first in the picker, in this order.
inline constexpr std::array<std::string_view, 5> PINNED_COUNTRIES = {"US", "HK", "GB", "CA", "AU"};

struct PhoneCountry {
    std::string_view name; // a slice of COUNTRY_LIST
    std::uint16_t calling_code = 0;
    Region region;
};

// The sorted list, built once per process (safe from any thread): pinned
// regions first, then by name byte by byte. The first call loads the
// phone-number module, which takes a while, and waits for a build another
// thread has started; empty when the module cannot be loaded.
std::span<const PhoneCountry> phone_countries();

// The list once it is built; none before, without waiting.
std::optional<std::span<const PhoneCountry>> phone_countries_if_built();

// The region's code as the picker shows it: GB reads "UK".
std::string_view region_code_str(std::string_view region);

// "UK +44 — United Kingdom".
std::string country_display_text(const PhoneCountry& country);

// The region for a code that the phone metadata knows exactly
// (case-sensitive) and that is in the country list; none otherwise.
std::optional<Region> supported_region(std::string_view code);

// The first list position whose region is `region`.
std::optional<std::size_t> country_position(std::string_view region);

} // namespace quendry::account::auth
