// The Understory page's row of the page table (destination "twin").
#pragma once

#include "page/common/credential.hpp"
#include "window/page_row.hpp"
#include "window/understory/controller.hpp"
#include "window/understory/page.hpp"

#include <memory>

namespace quendry::window::understory {

struct UnderstoryWindow {
    std::shared_ptr<UnderstoryPage> page;
    std::shared_ptr<UnderstoryController> controller;
    page::common::CredentialCell credential;
    page::common::CredentialEpoch epoch;
};

PageRow page_row();

} // namespace quendry::window::understory
