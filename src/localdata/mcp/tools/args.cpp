#include "localdata/mcp/tools/args.hpp"

#include "localdata/mcp/tools/schemas.hpp"

#include <cmath>
#include <limits>

namespace quendry::localdata::mcp {

namespace {

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* non_empty_text(const Json* value)
{
    if (!value || !value->is_string()) return nullptr;
    auto* text = value->get_ptr<const std::string*>();
    return text->empty() ? nullptr : text;
}

} // namespace

std::expected<std::int64_t, RpcError> whole_number_arg(
    const Json* value, std::int64_t fallback, std::int64_t minimum, std::int64_t maximum, std::string_view name)
{
    if (!value || value->is_null()) return fallback;
    std::int64_t number = 0;
    constexpr auto int_max = std::numeric_limits<std::int64_t>::max();
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        number = value->get<std::int64_t>();
    } else if (value->is_number_unsigned() && value->get<std::uint64_t>() <= static_cast<std::uint64_t>(int_max)) {
        number = static_cast<std::int64_t>(value->get<std::uint64_t>());
    } else if (value->is_number()) {
        // Doubles, and unsigned integers beyond the signed range.
        double d = value->get<double>();
        constexpr double two_63 = 9223372036854775808.0;
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > two_63
            || (value->is_number_unsigned() && value->get<std::uint64_t>() > (std::uint64_t {1} << 63))) {
            return std::unexpected(RpcError::invalid_params("'" + std::string(name) + "' must be a whole number"));
        }
        number = d >= two_63 ? int_max : static_cast<std::int64_t>(d);
    } else {
        return std::unexpected(RpcError::invalid_params("'" + std::string(name) + "' must be a whole number"));
    }
    if (number < minimum) return minimum;
    if (number > maximum) return maximum;
    return number;
}

std::expected<ReadDatasetArgs, RpcError> read_dataset_args(const Json& arguments)
{
    ReadDatasetArgs args;
    auto* name = non_empty_text(member(arguments, "name"));
    if (!name) return std::unexpected(RpcError::invalid_params("read_dataset requires 'name'"));
    args.name = *name;
    auto limit = whole_number_arg(member(arguments, "limit"), READ_LIMIT_DEFAULT, 1, READ_LIMIT_MAX, "limit");
    if (!limit) return std::unexpected(limit.error());
    args.limit = *limit;
    auto offset
        = whole_number_arg(member(arguments, "offset"), 0, 0, std::numeric_limits<std::int64_t>::max(), "offset");
    if (!offset) return std::unexpected(offset.error());
    args.offset = *offset;
    if (auto* since = member(arguments, "since"); since && !since->is_null()) {
        auto* text = non_empty_text(since);
        if (!text || !((*text)[0] >= '0' && (*text)[0] <= '9')) {
            return std::unexpected(
                RpcError::invalid_params("'since' must be an ISO-8601 date or timestamp, such as 2026-08-01"));
        }
        args.since = *text;
    }
    return args;
}

std::expected<SearchArgs, RpcError> search_args(const Json& arguments)
{
    SearchArgs args;
    auto* query = non_empty_text(member(arguments, "query"));
    if (!query) return std::unexpected(RpcError::invalid_params("search_messages requires 'query'"));
    args.query = *query;
    auto limit = whole_number_arg(member(arguments, "limit"), SEARCH_LIMIT_DEFAULT, 1, SEARCH_LIMIT_MAX, "limit");
    if (!limit) return std::unexpected(limit.error());
    args.limit = *limit;
    return args;
}

} // namespace quendry::localdata::mcp
