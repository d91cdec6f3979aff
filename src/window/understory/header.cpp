/*
 * Builds the animal header once as a picture beside a column of three labels, then fills it from a
 * `HeaderView` on each render. `build_animal_header` keeps references to every part it later
 * changes, and `render_animal_header` rewrites all four parts each time. A later view therefore
 * never inherits text or a picture from an earlier one.
 */
#include "window/understory/header.hpp"

#include "window/ui_glue/kit.hpp"

namespace quendry::window::understory {

namespace {

// Passing a null `css_class` gives an unstyled label. Capping the natural width at 40 characters
// keeps a long title from making the text column ask for more room than it needs.
Ref<GtkLabel> header_label(const char* css_class)
{
    auto* label = css_class ? ui_glue::styled_label("", {.classes = {css_class}}) : ui_glue::styled_label("", {});
    gtk_label_set_max_width_chars(label, 40);
    return Ref<GtkLabel>::retain(label);
}

} // namespace

AnimalHeader build_animal_header()
{
    AnimalHeader header;
    header.artwork = artwork::new_artwork_view();
    gtk_widget_set_name(header.artwork.picture.get(), "understory-artwork");
    // The texts, not the picture, take any extra width.
    gtk_widget_set_size_request(header.artwork.picture.get(), 160, 160);
    gtk_widget_set_hexpand(header.artwork.picture.get(), FALSE);
    header.title = header_label("title-2");
    header.subtitle = header_label("dim-label");
    header.line = header_label(nullptr);
    auto* texts = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 4));
    gtk_widget_set_hexpand(GTK_WIDGET(texts), TRUE);
    gtk_widget_set_valign(GTK_WIDGET(texts), GTK_ALIGN_CENTER);
    gtk_box_append(texts, GTK_WIDGET(header.title.get()));
    gtk_box_append(texts, GTK_WIDGET(header.subtitle.get()));
    gtk_box_append(texts, GTK_WIDGET(header.line.get()));
    header.texts = Ref<GtkBox>::retain(texts);
    auto* root = GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12));
    gtk_widget_set_name(GTK_WIDGET(root), "understory-animal");
    gtk_box_append(root, header.artwork.picture.get());
    gtk_box_append(root, GTK_WIDGET(texts));
    header.root = Ref<GtkBox>::retain(root);
    return header;
}

void render_animal_header(const AnimalHeader& header, const page::understory::HeaderView& view)
{
    // A view without artwork clears the picture, so the animal from an earlier render is not left
    // beside new texts.
    if (view.artwork) {
        artwork::show_animal(header.artwork, *view.artwork);
    } else {
        artwork::clear_animal(header.artwork);
    }
    gtk_label_set_text(header.title.get(), view.title.c_str());
    gtk_label_set_text(header.subtitle.get(), view.subtitle.c_str());
    gtk_label_set_text(header.line.get(), view.line.c_str());
}

} // namespace quendry::window::understory
