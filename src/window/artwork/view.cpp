#include "window/artwork/handlers.hpp"
#include "window/artwork/mod.hpp"

namespace quendry::window::artwork {

namespace ga = graphics::artwork;

namespace {

using StatePtr = std::shared_ptr<ArtworkState>;

// What a background load carries back to the main thread.
struct LoadRequest {
    std::string name;
};

struct LoadReply {
    StatePtr state;
    uint64_t generation = 0;
};

void prepare_in_thread(GTask* task, gpointer, gpointer data, GCancellable*)
{
    const auto* request = static_cast<const LoadRequest*>(data);
    auto scene = ga::prepare_scene(request->name);
    if (!scene) {
        g_task_return_pointer(task, nullptr, nullptr);
        return;
    }
    g_task_return_pointer(
        task, new ga::Scene(std::move(*scene)), [](gpointer p) { delete static_cast<ga::Scene*>(p); });
}

void apply_scene(const StatePtr& state, std::shared_ptr<const ga::Scene> scene)
{
    auto picture = state->picture.upgrade();
    if (!picture) {
        return;
    }
    gtk_widget_set_size_request(picture.get(), -1, picture_size(*scene).height);
    state->scene = std::move(scene);
    redraw_frame(state);
    if (animations_enabled() && gtk_widget_get_mapped(picture.get())) {
        start_ticking(state);
    }
}

void on_scene_prepared(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<LoadReply> reply(static_cast<LoadReply*>(data));
    core::gobj::ErrorPtr error;
    std::unique_ptr<ga::Scene> scene(static_cast<ga::Scene*>(g_task_propagate_pointer(G_TASK(result), error.out())));
    if (error || !scene || reply->state->generation != reply->generation) {
        return;
    }
    apply_scene(reply->state, std::move(scene));
}

void start_load(const StatePtr& state, std::string_view name)
{
    auto task = core::gobj::Ref<GTask>::adopt(
        g_task_new(nullptr, nullptr, on_scene_prepared, new LoadReply {state, state->generation}));
    g_task_set_task_data(
        task.get(), new LoadRequest {std::string(name)}, [](gpointer p) { delete static_cast<LoadRequest*>(p); });
    g_task_run_in_thread(task.get(), prepare_in_thread);
}

void empty_picture(const StatePtr& state)
{
    if (auto picture = state->picture.upgrade()) {
        gtk_widget_set_size_request(picture.get(), -1, -1);
        gtk_picture_set_paintable(GTK_PICTURE(picture.get()), nullptr);
    }
}

} // namespace

ArtworkView new_artwork_view()
{
    GtkWidget* picture = GTK_WIDGET(
        g_object_new(GTK_TYPE_PICTURE, "can-shrink", TRUE, "content-fit", GTK_CONTENT_FIT_CONTAIN, "halign",
            GTK_ALIGN_START, "valign", GTK_ALIGN_CENTER, "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr));
    ArtworkView view {core::gobj::Ref<GtkWidget>::sink(picture), std::make_shared<ArtworkState>()};
    view.state->picture = core::gobj::WeakRef<GtkWidget>(picture);
    connect_handlers(view);
    return view;
}

void show_animal(const ArtworkView& view, std::string_view name)
{
    const StatePtr& state = view.state;
    if (state->animal && *state->animal == name) {
        return;
    }
    state->animal = std::string(name);
    ++state->generation;
    state->scene.reset();
    state->tick_start.reset();
    state->time = 0.0f;
    stop_ticking(state);
    empty_picture(state);
    start_load(state, name);
}

void clear_animal(const ArtworkView& view)
{
    const StatePtr& state = view.state;
    state->animal.reset();
    ++state->generation;
    state->scene.reset();
    state->tick_start.reset();
    stop_ticking(state);
    empty_picture(state);
}

} // namespace quendry::window::artwork
