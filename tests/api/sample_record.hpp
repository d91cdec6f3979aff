#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

// A small answer record for the request path's tests.
struct SampleRecord {
    std::string range;

    static std::expected<SampleRecord, std::string> read_json(const nlohmann::json& json)
    {
        if (!json.is_object() || !json.contains("range") || !json["range"].is_string()) {
            return std::unexpected(std::string("SampleRecord: missing field `range`"));
        }
        return SampleRecord{json["range"].get<std::string>()};
    }
};
