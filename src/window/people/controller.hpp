// The People page's controllers: the directory, patterns, linking and
// person fetches with their pumps, the actions and signals that start
// requests, and the page tick (sign-out, a person gone, the search
// countdown, the Refresh action's sensitivity).
#pragma once

#include "core/gobj.hpp"
#include "core/ticker.hpp"
#include "page/common/credential.hpp"
#include "page/common/page_watch.hpp"
#include "page/people/fetch.hpp"
#include "page/people/page_tick.hpp"
#include "window/people/view.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>

namespace quendry::window::people {

struct PeopleControllers {
    // All four none when the API address was refused.
    std::shared_ptr<page::people::DirectoryControl> directory;
    std::shared_ptr<page::people::PatternsControl> patterns;
    std::shared_ptr<page::people::LinkingControl> linking;
    std::shared_ptr<page::people::PersonControl> person;
    std::shared_ptr<page::people::SearchDebounce> debounce;
    std::shared_ptr<page::common::PageWatch> tick;
};

PeopleControllers build_controllers(GActionMap* window, const PeoplePage& page,
    core::gobj::Ref<AdwToastOverlay> toast_overlay, const std::optional<std::string>& api_base_url,
    page::common::CredentialCell credential, const core::Ticker& ticker = core::main_loop_ticker());

// The refresh dispatch of "win.refresh-people": the person while its page
// shows, otherwise the visible section.
void refresh_people(const PeopleNavigation& nav, const PeopleControllers& controllers);

// Application shutdown: cancels every job and stops every pump and the tick.
void cancel_fetches(PeopleControllers& controllers);

} // namespace quendry::window::people
