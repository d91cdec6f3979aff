// The Sources page's row of the page table.
#pragma once

#include "page/common/credential.hpp"
#include "window/page_row.hpp"
#include "window/sources/controller.hpp"
#include "window/sources/view.hpp"

#include <memory>

namespace quendry::window::sources {

struct SourcesWindow {
    std::shared_ptr<SourcesPage> page;
    SourcesControllers controllers;
    page::common::CredentialCell credential;
};

PageRow page_row();

} // namespace quendry::window::sources
