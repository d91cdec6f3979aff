// The settings client: the API base URL and one HTTP client with a 30-second
// time-out, for the profile and account requests of the Settings page and
// the account gate. Its error singles out no status beyond 401.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"

#include <string>
#include <string_view>

namespace quendry::page::settings {

using SettingsClient = api::PageClient;

inline constexpr api::StatusRules SETTINGS_RULES = api::PLAIN_RULES;

SettingsClient new_client(std::string_view base_url);

// The display form used by the settings and account controllers.
std::string client_error_text(const api::PageClientError& error);

} // namespace quendry::page::settings
