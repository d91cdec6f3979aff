// The Money page's row of the page table.
#pragma once

#include "page/common/credential.hpp"
#include "window/money/controller.hpp"
#include "window/money/view.hpp"
#include "window/page_row.hpp"

namespace quendry::window::money {

struct MoneyWindow {
    MoneyPage page;
    MoneyControllers controllers;
    page::common::CredentialCell credential;
};

PageRow page_row();

} // namespace quendry::window::money
