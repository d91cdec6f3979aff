// The animal of the day atop the Understory tab: the picture, which turns
// when dragged, and three lines beside it that wrap rather than widen it.
#pragma once

#include "core/gobj.hpp"
#include "page/understory/twin_view.hpp"
#include "window/artwork/mod.hpp"

#include <adwaita.h>

namespace quendry::window::understory {

using core::gobj::Ref;

struct AnimalHeader {
    artwork::ArtworkView artwork;
    Ref<GtkLabel> title;
    Ref<GtkLabel> subtitle;
    Ref<GtkLabel> line;
    Ref<GtkBox> texts;
    Ref<GtkBox> root;
};

AnimalHeader build_animal_header();
void render_animal_header(const AnimalHeader& header, const page::understory::HeaderView& view);

} // namespace quendry::window::understory
