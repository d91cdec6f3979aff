// The Metric page's row of the page table.
#pragma once

#include "page/common/credential.hpp"
#include "window/metric/controller.hpp"
#include "window/metric/view.hpp"
#include "window/page_row.hpp"

namespace quendry::window::metric {

struct MetricWindow {
    MetricPage page;
    MetricControllers controllers;
    page::common::CredentialCell credential;
};

PageRow page_row();

} // namespace quendry::window::metric
