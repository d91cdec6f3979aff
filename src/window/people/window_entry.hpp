// The People page's row of the page table.
#pragma once

#include "page/common/credential.hpp"
#include "window/page_row.hpp"
#include "window/people/controller.hpp"
#include "window/people/view.hpp"

namespace quendry::window::people {

struct PeopleWindow {
    PeoplePage page;
    PeopleControllers controllers;
    page::common::CredentialCell credential;
};

PageRow page_row();

} // namespace quendry::window::people
