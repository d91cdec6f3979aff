// The Places controller: a worker of its own, the overview fetch whose
// answer is merged section by section, the ranked generation that tells an
// open place detail its list was replaced, and a 100 ms pump that renders
// the three canvases when the state changed.
#pragma once

#include "core/rfc3339.hpp"
#include "core/ticker.hpp"
#include "page/common/page_fetch.hpp"
#include "page/places/request.hpp"
#include "page/places/state.hpp"
#include "window/places/view.hpp"

#include <adwaita.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::places {

using page::common::CredentialCell;
using PlacesFetch = page::common::PageFetch<page::places::PlacesView, api::PageClientError, std::monostate,
    page::places::PlacesMessage>;
using UtcClock = std::function<core::UtcInstant()>;

class PlacesController {
public:
    PlacesController(std::shared_ptr<const PlacesPage> page, page::places::PlacesClient client,
        CredentialCell credential, UtcClock clock);
    ~PlacesController();
    PlacesController(const PlacesController&) = delete;
    PlacesController& operator=(const PlacesController&) = delete;

    void tick();
    void on_refresh();
    // The page's "map": asks only when no answer, not even a failed one,
    // is held and none is on its way.
    void on_shown();
    void start_pump(const core::Ticker& ticker = core::main_loop_ticker());
    void stop();

    const page::places::PlacesState& state() const { return fetch_.slot(); }
    std::uint64_t ranked_generation() const { return ranked_generation_; }

private:
    PlacesFetch::TaskFactory request_task() const;
    void render();

    std::shared_ptr<const PlacesPage> page_;
    page::places::PlacesClient client_;
    UtcClock clock_;
    PlacesFetch fetch_;
    std::uint64_t ranked_generation_ = 0;
    std::optional<std::uint64_t> rendered_;
};

// Adds the page's two actions to the window and connects its handlers;
// the controller is none without a usable API address, and the page then
// keeps its first look.
std::shared_ptr<PlacesController> controller_new(GActionMap* window, const std::shared_ptr<const PlacesPage>& page,
    const std::optional<std::string>& api_base_url, CredentialCell credential, UtcClock clock = {},
    bool start_pump = true);

} // namespace quendry::window::places
