#pragma once

#include "core/record/codec.hpp"

#include <string>
#include <tuple>

// A small answer record for the request path's tests.
struct SampleRecord {
    std::string range;

    static constexpr std::string_view record_name = "SampleRecord";
    static constexpr auto record_fields()
    {
        return std::tuple {quendry::core::record::required("range", &SampleRecord::range)};
    }
};
