/*
 * Builds the People page's controllers. One API client and credential cell feed four fetch
 * controls (linking, patterns, person, directory), and each control's results go to its view's
 * render function. GTK signals and actions start loads and refreshes: a section loads when the
 * page maps or when it becomes visible on a mapped page. A periodic PageWatch tick follows every
 * pump, pops back on sign-out or when the person is gone, hands the debounced search to the
 * directory and keeps Refresh's sensitivity current. Handlers keep their own shared or weak copies
 * of the controls, and cancel_fetches stops all of them at shutdown.
 */
#include "window/people/controller.hpp"

#include "core/channel.hpp"
#include "core/main_thread.hpp"
#include "page/sources/catalog.hpp"

namespace quendry::window::people {

namespace pp = page::people;
using pp::FetchStatus;
using pp::PeopleSection;

namespace {

template <typename F> void on_activate(GSimpleAction* action, F&& handler)
{
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(action, "activate", std::forward<F>(handler));
}

// True only for an existing control whose fetch is signed in and not loading. This gates the
// Refresh action.
template <typename Control> bool idle(const std::shared_ptr<Control>& control)
{
    return control && control->fetch().signed_in() && !control->fetch().slot().loading();
}

// The directory uses its own pump callback instead of a renderer, because its model also reads the
// linking overview. It redraws when either generation moves. This function also wires the filter
// toggles and row activation, which opens a person by id.
void wire_directory(const PeoplePage& page, const PeopleControllers& controllers, const core::Ticker& ticker)
{
    std::weak_ptr<pp::DirectoryControl> weak = controllers.directory;
    std::weak_ptr<pp::LinkingControl> linking = controllers.linking;
    auto view = page.directory;
    // The side column shows the linking summary, so a new overview
    // re-renders the directory without a new request.
    auto rendered = std::make_shared<std::optional<std::pair<std::uint64_t, std::uint64_t>>>();
    // Each pump tick runs on the main thread every PAGE_PUMP_MS.
    controllers.directory->fetch().start(ticker, core::channel::PAGE_PUMP_MS, [weak, linking, view, rendered] {
        core::assert_main_thread();
        auto control = weak.lock();
        if (!control) return;
        auto& fetch = control->fetch();
        // Draining and following sign-in come before reading the generation, so the comparison
        // sees what was just applied.
        fetch.drain();
        fetch.follow_sign_in();
        auto overview = linking.lock();
        // For example, directory generation 3 with linking 5 draws once; later ticks at (3, 5)
        // return early; linking reaching 6 redraws with no new directory request. Linking counts
        // as 0 once its control is gone.
        std::pair pair {fetch.slot().generation(), overview ? overview->generation() : 0};
        // rendered starts empty, so the first tick always draws.
        if (*rendered == pair) return;
        *rendered = pair;
        render_directory(view,
            pp::directory_model(fetch.slot().status(), fetch.slot().data(),
                overview ? overview->overview() : std::nullopt, pp::DIRECTORY_LIMIT),
            control->query().filter);
    });
    // Only when linking exists: the directory pump is made to follow the linking pump, whose
    // generation the callback above reads.
    if (controllers.linking) controllers.directory->fetch().pump().follow(controllers.linking->fetch().pump());

    for (const auto& [filter, button] : view.toggles) {
        core::gobj::connect<void(GtkToggleButton*)>(
            button.get(), "toggled", [weak, filter, updating = view.updating](GtkToggleButton* toggled) {
                // render_directory sets updating while it syncs the toggles, and the button a
                // group click deactivates also fires, so only a real user activation sets the
                // filter.
                if (*updating || !gtk_toggle_button_get_active(toggled)) return;
                if (auto control = weak.lock()) control->set_filter(filter);
            });
    }
    auto ids = view.ids;
    auto open = page.open_person_action;
    core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(
        view.list.get(), "row-activated", [ids, open](GtkListBox*, GtkListBoxRow* row) {
            auto index = gtk_list_box_row_get_index(row);
            // Rows past the ids list are ignored, as is a negative index.
            if (index < 0 || static_cast<std::size_t>(index) >= ids->size()) return;
            // The action takes a string parameter, so the numeric id is sent as decimal text.
            auto id = std::to_string((*ids)[static_cast<std::size_t>(index)]);
            g_action_activate(G_ACTION(open.get()), g_variant_new_string(id.c_str()));
        });
}

// Patterns renders through the fetch's renderer and starts on the ticker with the fetch's default
// period.
void wire_patterns(const PeoplePage& page, const PeopleControllers& controllers, const core::Ticker& ticker)
{
    auto view = page.patterns;
    auto& fetch = controllers.patterns->fetch();
    fetch.set_renderer([view](FetchStatus status, std::optional<pp::Shape> shape) {
        render_patterns(view, pp::patterns_model(status, shape));
    });
    fetch.start(ticker);
}

void wire_linking(const PeoplePage& page, const PeopleControllers& controllers, const core::Ticker& ticker)
{
    auto view = page.linking;
    auto& fetch = controllers.linking->fetch();
    fetch.set_renderer([view](FetchStatus status, std::optional<pp::SourcesOverview> overview) {
        // The Sources page will give provider names; until then the key's
        // own wording stands in, as on the Metric page.
        render_linking(view, pp::linking_model(status, overview, page::sources::provider_label));
    });
    fetch.start(ticker);
}

// Besides rendering, the person fetch is opened by the open-person action and cancelled whenever
// the navigation view pops a page.
void wire_person(const PeoplePage& page, const PeopleControllers& controllers, const core::Ticker& ticker)
{
    auto view = page.person;
    auto& fetch = controllers.person->fetch();
    fetch.set_renderer([view](FetchStatus status, std::optional<pp::PersonData> data) {
        auto statuses = pp::person_statuses(status, data);
        render_person(view,
            pp::person_model(
                statuses.card, data ? data->card : std::nullopt, statuses.rhythm, data ? data->rhythm : std::nullopt));
    });
    fetch.start(ticker);

    std::weak_ptr<pp::PersonControl> weak = controllers.person;
    // Runs after the page's own handler, which shows the person page.
    on_activate(page.open_person_action.get(), [weak](GSimpleAction*, GVariant* parameter) {
        // A missing or non-string parameter, or an id parse_person_id rejects, opens nothing.
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
        auto id = pp::parse_person_id(g_variant_get_string(parameter, nullptr));
        if (!id) return;
        if (auto control = weak.lock()) control->open(*id);
    });
    core::gobj::connect<void(AdwNavigationView*, AdwNavigationPage*)>(
        page.navigation.get(), "popped", [weak](AdwNavigationView*, AdwNavigationPage*) {
            if (auto control = weak.lock()) control->cancel();
        });
}

// Loads only the named section's control when needed; None loads nothing.
void load_section(PeopleSection section, const PeopleControllers& controllers)
{
    switch (section) {
    case PeopleSection::Directory:
        if (controllers.directory) controllers.directory->load_if_needed();
        break;
    case PeopleSection::Patterns:
        if (controllers.patterns) controllers.patterns->load_if_needed();
        break;
    case PeopleSection::Linking:
        if (controllers.linking) controllers.linking->load_if_needed();
        break;
    case PeopleSection::None:
        break;
    }
}

// The person page, while showing, decides before the sections; with no visible section Refresh
// stays off.
bool refresh_enabled(const PeopleNavigation& nav, const PeopleControllers& controllers)
{
    if (person_showing(nav)) {
        return idle(controllers.person);
    }
    switch (visible_section(nav.sections.get())) {
    case PeopleSection::Directory:
        return idle(controllers.directory);
    case PeopleSection::Patterns:
        return idle(controllers.patterns);
    case PeopleSection::Linking:
        return idle(controllers.linking);
    case PeopleSection::None:
        break;
    }
    return false;
}

} // namespace

void refresh_people(const PeopleNavigation& nav, const PeopleControllers& controllers)
{
    core::assert_main_thread();
    if (person_showing(nav)) {
        if (controllers.person) controllers.person->refresh();
        return;
    }
    switch (visible_section(nav.sections.get())) {
    case PeopleSection::Directory:
        // The directory's refresh goes through search_changed rather than a plain refresh.
        if (controllers.directory) controllers.directory->search_changed();
        break;
    case PeopleSection::Patterns:
        if (controllers.patterns) controllers.patterns->refresh();
        break;
    case PeopleSection::Linking:
        if (controllers.linking) controllers.linking->refresh();
        break;
    case PeopleSection::None:
        break;
    }
}

PeopleControllers build_controllers(GActionMap* window, const PeoplePage& page,
    core::gobj::Ref<AdwToastOverlay> toast_overlay, const std::optional<std::string>& api_base_url,
    page::common::CredentialCell credential, const core::Ticker& ticker)
{
    // With no window the refresh action is left unregistered, but its handler is still connected
    // below.
    if (window) g_action_map_add_action(window, G_ACTION(page.refresh_action.get()));
    // Without a given cell a fresh one is made, so the controls and the tick always share a
    // non-null cell.
    if (!credential) credential = page::common::new_credential_cell();
    PeopleControllers controllers;
    // The debounce exists even without a client, because the search handler and the tick use it.
    controllers.debounce = std::make_shared<pp::SearchDebounce>();
    // No base URL, or one new_client refuses, leaves all four controls null; only debounce and
    // tick are set.
    auto client = api_base_url ? pp::new_client(*api_base_url) : std::nullopt;
    if (client) {
        // Linking is made first because wire_directory reads controllers.linking. The client is
        // copied into the first three controls and moved only into the directory.
        controllers.linking = std::make_shared<pp::LinkingControl>(*client, credential);
        wire_linking(page, controllers, ticker);
        controllers.patterns = std::make_shared<pp::PatternsControl>(*client, credential);
        wire_patterns(page, controllers, ticker);
        controllers.person = std::make_shared<pp::PersonControl>(*client, credential);
        wire_person(page, controllers, ticker);
        controllers.directory = std::make_shared<pp::DirectoryControl>(std::move(*client), credential);
        wire_directory(page, controllers, ticker);
    }

    // The handlers hold their own copies of the shared controllers: the
    // record returned here may move.
    auto shared = std::make_shared<PeopleControllers>();
    shared->directory = controllers.directory;
    shared->patterns = controllers.patterns;
    shared->linking = controllers.linking;
    shared->person = controllers.person;
    shared->debounce = controllers.debounce;
    // Action and stack handlers hold this weak; the map handler below holds shared itself, so the
    // controls outlive the returned record.
    std::weak_ptr<PeopleControllers> weak = shared;

    auto sections = page.sections;
    // Every map loads directory and linking (the directory's side column shows the linking
    // summary); patterns only when it is the visible section.
    core::gobj::connect<void(GtkWidget*)>(GTK_WIDGET(page.root.get()), "map", [shared, sections](GtkWidget*) {
        if (shared->directory) shared->directory->load_if_needed();
        if (shared->linking) shared->linking->load_if_needed();
        if (visible_section(sections.get()) == PeopleSection::Patterns && shared->patterns) {
            shared->patterns->load_if_needed();
        }
    });
    core::gobj::connect<void(AdwViewStack*, GParamSpec*)>(sections.get(), "notify::visible-child-name",
        [weak, root = core::gobj::WeakRef<AdwNavigationPage>(page.root.get())](AdwViewStack* stack, GParamSpec*) {
            // A section restored before the page is ever shown waits until
            // the page maps.
            auto shown = root.upgrade();
            // The page's weak ref may be gone, and an unmapped page defers loading to the map
            // handler.
            if (!shown || !gtk_widget_get_mapped(GTK_WIDGET(shown.get()))) return;
            if (auto held = weak.lock()) load_section(visible_section(stack), *held);
        });
    core::gobj::connect<void(GtkSearchEntry*)>(
        page.directory.search.get(), "search-changed", [debounce = controllers.debounce](GtkSearchEntry* entry) {
            // Typing only arms the countdown; the tick later takes the search and sets it on the
            // directory.
            debounce->arm(gtk_editable_get_text(GTK_EDITABLE(entry)));
        });
    auto nav = navigation_of(page);
    on_activate(page.refresh_action.get(), [nav, weak](GSimpleAction*, GVariant*) {
        if (auto held = weak.lock()) refresh_people(nav, *held);
    });

    // Starts false, so a first tick with no credential does not pop anything.
    auto had_credential = std::make_shared<bool>(false);
    controllers.tick = std::make_shared<page::common::PageWatch>();
    controllers.tick->start(
        ticker, core::channel::PAGE_PUMP_MS, credential,
        [nav, refresh = page.refresh_action, shared, credential, toast_overlay, had_credential] {
            core::assert_main_thread();
            bool present = credential->has_value();
            // Only a change from present to absent pops back to the sections, e.g. on sign-out
            // while a person is open.
            if (*had_credential && !present) pop_to_sections(nav);
            *had_credential = present;

            if (shared->person && shared->person->take_gone()) {
                pop_to_sections(nav);
                if (toast_overlay) {
                    adw_toast_overlay_add_toast(
                        toast_overlay.get(), adw_toast_new("That person is no longer available."));
                }
            }

            // tick yields a search only when the countdown is done; otherwise nothing reaches the
            // directory.
            if (auto search = shared->debounce->tick()) {
                if (shared->directory) shared->directory->set_search(std::move(*search));
            }

            // Sensitivity is recomputed on every tick from the visible page and section.
            g_simple_action_set_enabled(refresh.get(), refresh_enabled(nav, *shared));
        },
        [debounce = controllers.debounce] { return debounce->armed(); });
    // The tick follows each existing pump; null entries from absent controls are skipped.
    for (const auto* control : {controllers.directory ? &controllers.directory->fetch().pump() : nullptr,
             controllers.patterns ? &controllers.patterns->fetch().pump() : nullptr,
             controllers.linking ? &controllers.linking->fetch().pump() : nullptr,
             controllers.person ? &controllers.person->fetch().pump() : nullptr}) {
        if (control) controllers.tick->follow(*control);
    }
    // What the tick reads without a fetch: the typed search and the section
    // or person on screen.
    std::weak_ptr<page::common::PageWatch> tick = controllers.tick;
    // Wakes the watch through a weak ref, doing nothing once it is destroyed.
    auto wake = [tick] {
        if (auto watch = tick.lock()) watch->wake();
    };
    // A second search-changed handler, besides the debounce arm above, so the tick runs after
    // typing.
    core::gobj::connect<void(GtkSearchEntry*)>(
        page.directory.search.get(), "search-changed", [wake](GtkSearchEntry*) { wake(); });
    core::gobj::connect<void(AdwViewStack*, GParamSpec*)>(
        sections.get(), "notify::visible-child-name", [wake](AdwViewStack*, GParamSpec*) { wake(); });
    core::gobj::connect<void(AdwNavigationView*, GParamSpec*)>(
        nav.navigation.get(), "notify::visible-page", [wake](AdwNavigationView*, GParamSpec*) { wake(); });
    // Handlers hold their own copies, so this record may be moved or dropped.
    return controllers;
}

// Null controls and a null tick are skipped, so this also runs when no client was made.
void cancel_fetches(PeopleControllers& controllers)
{
    if (controllers.directory) controllers.directory->fetch().stop();
    if (controllers.patterns) controllers.patterns->fetch().stop();
    if (controllers.linking) controllers.linking->fetch().stop();
    if (controllers.person) controllers.person->fetch().stop();
    if (controllers.tick) controllers.tick->stop();
}

} // namespace quendry::window::people
