// The Metric page's controllers: the ledger and the dataset fetches with
// their pumps, the actions and signals that start requests, and the watch
// that returns the page to the ledger after a sign-out.
#pragma once

#include "core/gobj.hpp"
#include "core/ticker.hpp"
#include "page/common/credential.hpp"
#include "page/common/page_watch.hpp"
#include "page/metric/fetch.hpp"
#include "window/metric/view.hpp"

#include <adwaita.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::metric {

struct MetricClocks {
    // Both the ledger's ages and the dataset's span are measured in UTC.
    page::metric::DatasetControl::Clock utc;
    core::Ticker ticker = core::main_loop_ticker();
};
MetricClocks system_clocks();

struct MetricControllers {
    // Both none when the API address was refused.
    std::shared_ptr<page::metric::LedgerControl> ledger;
    std::shared_ptr<page::metric::DatasetControl> dataset;
    std::shared_ptr<page::common::PageWatch> watch;
};

MetricControllers controller_new(GActionMap* window, const MetricPage& page,
    const std::optional<std::string>& api_base_url, page::common::CredentialCell credential,
    MetricClocks clocks = system_clocks());

// Cancels both jobs and stops the pumps.
void shutdown(MetricControllers& controllers);

} // namespace quendry::window::metric
