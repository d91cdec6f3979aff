// The account's records as the device API sends them.
#pragma once

#include "core/record/codec.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace quendry::account::auth {

// Read from and written as the lowercase texts that enum_texts pairs with each value.
enum class AiChoice { Granted, Declined };
constexpr auto enum_texts(AiChoice)
{
    return std::array {std::pair {AiChoice::Granted, std::string_view("granted")},
        std::pair {AiChoice::Declined, std::string_view("declined")}};
}

// GET /device/profile.
struct ProfileOut {
    std::string name;
    std::optional<std::string> handle;
    std::string region;
    std::string timezone;
    std::string timezone_source;
    std::string status;
    std::string wearable_priority;
    bool morning_recap = false;
    bool env_briefings = false;
    bool twin_reads_correspondence = false;
    bool birth_date_set = false;
    // std::optional keeps a missing choice apart from either answer.
    std::optional<AiChoice> ai_processing;
    std::optional<std::string> deletion_scheduled_for;

    static constexpr std::string_view record_name = "ProfileOut";
    // Each member is paired with its JSON key by required, optional or defaulted. The key is the
    // quoted text, not the member name, so renaming a member leaves the wire format alone, while
    // editing the text changes it.
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            required("name", &ProfileOut::name),
            optional("handle", &ProfileOut::handle),
            required("region", &ProfileOut::region),
            defaulted("timezone", &ProfileOut::timezone),
            defaulted("timezone_source", &ProfileOut::timezone_source),
            required("status", &ProfileOut::status),
            defaulted("wearable_priority", &ProfileOut::wearable_priority),
            required("morning_recap", &ProfileOut::morning_recap),
            required("env_briefings", &ProfileOut::env_briefings),
            defaulted("twin_reads_correspondence", &ProfileOut::twin_reads_correspondence),
            defaulted("birth_date_set", &ProfileOut::birth_date_set),
            optional("ai_processing", &ProfileOut::ai_processing),
            optional("deletion_scheduled_for", &ProfileOut::deletion_scheduled_for),
        };
    }
};

// PUT /device/account/birth-date.
struct BirthDateSet {
    bool birth_date_set = false;

    static constexpr std::string_view record_name = "BirthDateSet";
    // One required key; this record reads only the flag from the reply to setting the birth date.
    static constexpr auto record_fields()
    {
        return std::tuple {core::record::required("birth_date_set", &BirthDateSet::birth_date_set)};
    }
};

// POST /device/linux/provision. The credential is read into a plain string
// by the codec; the caller moves it into a SecretString and wipes this one.
struct ProvisionResponse {
    std::string credential;

    static constexpr std::string_view record_name = "ProvisionResponse";
    static constexpr auto record_fields()
    {
        return std::tuple {core::record::required("credential", &ProvisionResponse::credential)};
    }
};

// POST /device/account/deletion.
struct DeletionScheduled {
    std::string deletion_scheduled_for;

    static constexpr std::string_view record_name = "DeletionScheduled";
    static constexpr auto record_fields()
    {
        // The scheduled date is kept as the API's text; nothing here parses it as a date.
        return std::tuple {
            core::record::required("deletion_scheduled_for", &DeletionScheduled::deletion_scheduled_for)};
    }
};

} // namespace quendry::account::auth
