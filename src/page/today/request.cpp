#include "page/today/request.hpp"

#include "api/fetch.hpp"
#include "api/request.hpp"

#include <chrono>

namespace quendry::page::today {

std::optional<TodayClient> new_client(std::string_view base_url)
{
    return api::new_page_client(base_url, std::chrono::seconds(20));
}

PartError missing_part(std::string_view name)
{
    return api::PageClientError::unavailable(std::string(name));
}

bool is_missing_part(const PartError& error)
{
    return error.kind == api::PageClientError::Kind::Unavailable;
}

namespace {

template <typename T> Part<T> part_or_missing(std::optional<T> value, std::string_view name)
{
    if (!value) return std::unexpected(missing_part(name));
    return std::move(*value);
}

} // namespace

TodayMessage load_today(TodayResponse response, std::uint64_t request)
{
    TodayMessage message;
    message.request = request;
    message.lede = std::optional<Lede>(std::move(response.lede));
    message.profile = part_or_missing(std::move(response.profile), "profile");
    message.series = part_or_missing(std::move(response.series), "series");
    message.data = part_or_missing(std::move(response.data), "data");
    message.animal = part_or_missing(std::move(response.animal), "animal");
    message.sections = filter_today_sections(
        std::move(response.brief), std::move(response.intention), std::move(response.day_ahead), response.unavailable);
    return message;
}

TodayMessage failed_message(const PartError& error, std::uint64_t request)
{
    TodayMessage message;
    message.request = request;
    message.profile = std::unexpected(error);
    message.series = std::unexpected(error);
    message.data = std::unexpected(error);
    message.animal = std::unexpected(error);
    return message;
}

TodayMessage get_today(const TodayClient& client, const core::SecretString& credential, std::uint64_t request,
    const core::CancelToken& cancel)
{
    auto built
        = api::bearer_auth(api::make_request(api::Method::Get, client.base_url, TODAY_PATH), credential.expose());
    auto answer = api::fetch<TodayResponse>(client.http, built, api::TODAY_RULES, cancel);
    if (!answer) return failed_message(answer.error(), request);
    return load_today(std::move(*answer), request);
}

} // namespace quendry::page::today
