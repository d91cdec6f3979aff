// The Places page's row of the page table (destination "map").
#pragma once

#include "page/common/credential.hpp"
#include "window/page_row.hpp"
#include "window/places/controller.hpp"
#include "window/places/view.hpp"

#include <memory>

namespace quendry::window::places {

struct PlacesWindow {
    std::shared_ptr<PlacesPage> page;
    std::shared_ptr<PlacesController> controller;
    page::common::CredentialCell credential;
};

PageRow page_row();

} // namespace quendry::window::places
