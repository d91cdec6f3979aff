// The Money page's five controllers (overview, accounts, spending,
// recurring and the account sheet) with their pumps, the actions and
// signals that start requests, and the page-wide watch that returns to the
// tabs after a sign-out or when the open account has gone.
#pragma once

#include "core/gobj.hpp"
#include "core/ticker.hpp"
#include "page/common/credential.hpp"
#include "page/common/page_watch.hpp"
#include "page/money/fetch.hpp"
#include "window/money/view.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>

namespace quendry::window::money {

struct MoneyControllers {
    // All none when the API address was refused.
    std::shared_ptr<page::money::OverviewFetch> overview;
    std::shared_ptr<page::money::AccountsFetch> accounts;
    std::shared_ptr<page::money::SpendingFetch> spending;
    std::shared_ptr<page::money::RecurringFetch> recurring;
    std::shared_ptr<page::money::SheetControl> sheet;
    // Runs until the page stops with its window.
    std::shared_ptr<page::common::PageWatch> watch;
};

MoneyControllers controller_new(GActionMap* window, const MoneyPage& page, AdwToastOverlay* toasts,
    const std::optional<std::string>& api_base_url, page::common::CredentialCell credential,
    const core::Ticker& ticker = core::main_loop_ticker());

// Cancels the five jobs and stops their pumps and the watch.
void shutdown(MoneyControllers& controllers);

} // namespace quendry::window::money
