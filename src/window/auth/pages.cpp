/*
 * Builds the sign-in widgets and records them in PhoneStep, CodeStep, SignInSteps and SignInShell
 * for the controller to drive. build_sign_in_page stacks the restoring page, the sign-in page and
 * the shell, and starts on the restoring page. build_step_forms later fills the sign-in stack with
 * the two steps, each wrapped by step_box and step_column. The country picker's model starts
 * empty. offer_countries splices the rows in once the country list is built. One shared
 * CountryChoice is held by the drop-down's object data, its signal handlers and the PhoneStep.
 * Until `listed` is set, on_phone_changed and the drop-down's selection handler do nothing.
 */
#include "window/auth/pages.hpp"

#include "account/auth/countries.hpp"
#include "account/auth/phone.hpp"
#include "account/auth/region_suggest.hpp"
#include "account/auth/wording.hpp"
#include "core/fatal.hpp"
#include "window/canvas.hpp"
#include "window/ui_glue/kit.hpp"

#include <string>
#include <vector>

namespace quendry::window::auth {

namespace core_auth = account::auth;
using core::gobj::connect;

namespace {

// compact_text cuts a row at the first occurrence of this separator: "UK +44 — United Kingdom"
// becomes "UK +44".
constexpr std::string_view NAME_SEPARATOR = " — ";
// Both steps are read in one narrow centred column: a long sentence wraps
// rather than widening its step.
constexpr int STEP_TEXT_CHARS = 40;
// step_column uses this as both the clamp's maximum and its tightening threshold. The column
// therefore follows the available width up to 420 pixels and stops there, with no gradual
// tightening in between.
constexpr int STEP_MAX_WIDTH = 420;

// The 40-character cap limits the label's natural width. Word-char wrapping lets a long unbroken
// run of characters break mid-word instead of pushing the column wider.
GtkWidget* step_text(GtkWidget* label)
{
    gtk_label_set_max_width_chars(GTK_LABEL(label), STEP_TEXT_CHARS);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    return label;
}

// Both steps share one column width, whatever the length of the sentences
// they carry.
GtkWidget* step_column(GtkWidget* step)
{
    auto* clamp = adw_clamp_new();
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), STEP_MAX_WIDTH);
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), STEP_MAX_WIDTH);
    adw_clamp_set_child(ADW_CLAMP(clamp), step);
    return clamp;
}

// A sentence under an entry is about the text that was sent; once the
// person edits the field it no longer applies.
void clear_error_on_change(GtkWidget* entry, GtkWidget* error)
{
    // The handler acts only while the error is shown, so ordinary typing leaves the entry's
    // tooltip alone. It captures raw widget pointers; both widgets sit in the same step box.
    connect<void(GtkEditable*)>(entry, "changed", [entry, error](GtkEditable*) {
        if (gtk_widget_get_visible(error)) hide_step_error(GTK_LABEL(error), GTK_ENTRY(entry));
    });
}

GtkWidget* step_box()
{
    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    ui_glue::set_margins(box, 48, 16, 24, 16);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    return box;
}

// Links the label to its target, so the label's mnemonic moves focus to the target widget.
GtkWidget* field_label(const char* text, GtkWidget* target)
{
    auto* widget = gtk_label_new_with_mnemonic(text);
    gtk_widget_set_halign(widget, GTK_ALIGN_START);
    gtk_label_set_mnemonic_widget(GTK_LABEL(widget), target);
    return widget;
}

// Every page built here carries the same title, with the header bar above the content.
AdwNavigationPage* titled_page(GtkWidget* content, GtkWidget* header)
{
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), content);
    return ADW_NAVIGATION_PAGE(adw_navigation_page_new(toolbar, "Quendry"));
}

// The box expands vertically and is centred, so the spinner and its text sit in the middle of the
// page.
GtkWidget* build_restoring_box()
{
    auto* spinner = gtk_spinner_new();
    gtk_spinner_set_spinning(GTK_SPINNER(spinner), TRUE);
    gtk_widget_set_size_request(spinner, 32, 32);
    gtk_widget_set_halign(spinner, GTK_ALIGN_CENTER);
    auto* text = GTK_WIDGET(ui_glue::text_label("Signing you in…"));
    gtk_widget_set_halign(text, GTK_ALIGN_CENTER);
    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(box, TRUE);
    gtk_box_append(GTK_BOX(box), spinner);
    gtk_box_append(GTK_BOX(box), text);
    return box;
}

// Compact labels are ellipsized after 10 characters. Full labels are never cut and decide the
// popup's width. Any object other than a list item is fatal.
void on_country_item_setup(GtkListItemFactory*, GObject* object, bool compact)
{
    if (!GTK_IS_LIST_ITEM(object)) core::fatal("dropdown list item");
    auto* widget = gtk_label_new(nullptr);
    // The button stays narrow; the popup's rows are read whole, so they set
    // the popup's width instead of being cut to it.
    if (compact) {
        gtk_label_set_ellipsize(GTK_LABEL(widget), PANGO_ELLIPSIZE_END);
        gtk_label_set_max_width_chars(GTK_LABEL(widget), 10);
    }
    gtk_label_set_xalign(GTK_LABEL(widget), 0.0F);
    gtk_list_item_set_child(GTK_LIST_ITEM(object), widget);
}

// Returns a view into the item's string object, valid while the item is bound, and hands back the
// child label through `label`. Any unexpected widget or item type is fatal.
std::string_view item_text(GObject* object, GtkLabel*& label)
{
    if (!GTK_IS_LIST_ITEM(object)) core::fatal("dropdown list item");
    auto* item = GTK_LIST_ITEM(object);
    auto* child = gtk_list_item_get_child(item);
    if (!GTK_IS_LABEL(child)) core::fatal("country label");
    auto* string = gtk_list_item_get_item(item);
    if (!GTK_IS_STRING_OBJECT(string)) core::fatal("country string");
    label = GTK_LABEL(child);
    return gtk_string_object_get_string(GTK_STRING_OBJECT(string));
}

// Text without the separator comes back whole.
std::string_view compact_text(std::string_view text)
{
    if (auto at = text.find(NAME_SEPARATOR); at != std::string_view::npos) return text.substr(0, at);
    return text;
}

// Shared by both factories made by country_item_factory. Only the compact one trims to the part
// before the separator.
void on_country_item_bind(GtkListItemFactory*, GObject* object, bool compact)
{
    GtkLabel* label = nullptr;
    auto text = item_text(object, label);
    gtk_label_set_text(label, std::string(compact ? compact_text(text) : text).c_str());
}

// The button's factory: "Choose…" until a country is chosen.
GtkListItemFactory* country_button_factory(const std::shared_ptr<CountryChoice>& choice)
{
    auto* factory = gtk_signal_list_item_factory_new();
    connect<void(GtkListItemFactory*, GObject*)>(
        factory, "setup", [](GtkListItemFactory* f, GObject* item) { on_country_item_setup(f, item, true); });
    // The lambda holds the shared CountryChoice, so the factory keeps it alive. `chosen` is read
    // only at bind time, which is why mark_chosen installs a fresh factory rather than waiting for
    // a rebind.
    connect<void(GtkListItemFactory*, GObject*)>(factory, "bind", [choice](GtkListItemFactory*, GObject* item) {
        GtkLabel* label = nullptr;
        auto text = item_text(item, label);
        gtk_label_set_text(label, choice->chosen ? std::string(compact_text(text)).c_str() : UNCHOSEN_COUNTRY_LABEL);
    });
    return factory;
}

// Runs at most once per choice. If the drop-down lacks its "choice" data, `chosen` is still set
// but the button keeps its "Choose…" text.
void mark_chosen(GtkDropDown* drop_down, CountryChoice& choice)
{
    if (choice.chosen) return;
    choice.chosen = true;
    // A new factory rebinds the button's item, which now shows the country.
    auto* choice_owner = static_cast<std::shared_ptr<CountryChoice>*>(g_object_get_data(G_OBJECT(drop_down), "choice"));
    if (!choice_owner) return;
    // adopt takes the factory's initial reference. The drop-down keeps its own reference, so the
    // factory outlives this scope.
    auto factory = Ref<GtkListItemFactory>::adopt(country_button_factory(*choice_owner));
    gtk_drop_down_set_factory(drop_down, factory.get());
}

// A person's pick ends the "suggested" state before the picked callback runs. That callback hides
// the step's error line.
void country_picked(GtkDropDown* drop_down, CountryChoice& choice)
{
    choice.suggested = false;
    mark_chosen(drop_down, choice);
    if (choice.picked) choice.picked();
}

// Returns none when nothing is chosen, when the drop-down has no selection, or when the selection
// lies past the country list. For example, an empty list gives an invalid position and therefore
// none.
std::optional<std::size_t> chosen_position(GtkDropDown* drop_down, const CountryChoice& choice)
{
    if (!choice.chosen) return std::nullopt;
    guint position = gtk_drop_down_get_selected(drop_down);
    if (position == GTK_INVALID_LIST_POSITION || position >= core_auth::phone_countries().size()) return std::nullopt;
    return position;
}

void on_phone_changed(GtkEditable* editable, GtkDropDown* drop_down, CountryChoice& choice)
{
    // Without the list there is nothing to move; offer_countries re-reads the text.
    if (!choice.listed) return;
    std::string text = gtk_editable_get_text(editable);
    // react_to_phone_text sees the current chosen position and whether it is still the form's own
    // guess. From those it may select a country, update the guess flag and rewrite the text.
    auto reaction = core_auth::react_to_phone_text(chosen_position(drop_down, choice), choice.suggested, text);
    if (reaction.select) {
        // Changing the selection fires notify::selected. Because `listed` is true, that runs
        // country_picked, which clears `suggested`. The assignment below must come after it so the
        // reaction's value wins.
        gtk_drop_down_set_selected(drop_down, static_cast<guint>(*reaction.select));
        mark_chosen(drop_down, choice);
        if (choice.picked) choice.picked();
    }
    choice.suggested = reaction.country_suggested;
    if (reaction.replace_text) {
        // Setting the text emits "changed" again, so this handler re-enters with the replaced
        // text. -1 then puts the cursor at the end.
        gtk_editable_set_text(editable, reaction.replace_text->c_str());
        gtk_editable_set_position(editable, -1);
    }
}

// A depth-first search in child order that returns the first widget of `type`, or null. With null,
// the caller connects no activate handler.
GtkWidget* find_descendant(GtkWidget* root, GType type)
{
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(child, type)) return child;
        if (auto* found = find_descendant(child, type)) return found;
    }
    return nullptr;
}

GtkDropDown* build_country_drop_down(const std::shared_ptr<CountryChoice>& choice)
{
    // Empty until offer_countries: the list waits for the phone-number module.
    // The drop-down takes the list's reference.
    auto* drop_down = GTK_DROP_DOWN(gtk_drop_down_new(G_LIST_MODEL(gtk_string_list_new(nullptr)), nullptr));
    // The expression gives the search filter the string of each row's string object to match
    // against.
    gtk_drop_down_set_expression(drop_down, gtk_property_expression_new(GTK_TYPE_STRING_OBJECT, nullptr, "string"));
    gtk_drop_down_set_enable_search(drop_down, TRUE);
    // A row reads "UK +44 — United Kingdom": typing the name, the code or
    // the dialling prefix all find it.
    gtk_drop_down_set_search_match_mode(drop_down, GTK_STRING_FILTER_MATCH_MODE_SUBSTRING);
    gtk_widget_set_tooltip_text(GTK_WIDGET(drop_down), "Choose your phone country");
    // A heap copy of the shared_ptr lives on the drop-down and is deleted when the object is
    // finalised. mark_chosen reads it back to build a new button factory.
    g_object_set_data_full(G_OBJECT(drop_down), "choice", new std::shared_ptr<CountryChoice>(choice),
        [](gpointer data) { delete static_cast<std::shared_ptr<CountryChoice>*>(data); });

    // The compact factory draws the button and the full one draws the popup rows. Both Refs
    // release this scope's references once the drop-down holds its own.
    auto compact = Ref<GtkListItemFactory>::adopt(country_button_factory(choice));
    auto full = Ref<GtkListItemFactory>::adopt(country_item_factory(false));
    gtk_drop_down_set_factory(drop_down, compact.get());
    gtk_drop_down_set_list_factory(drop_down, full.get());

    // Filling the list moves the selection; only the person's moves count.
    connect<void(GObject*, GParamSpec*)>(drop_down, "notify::selected", [drop_down, choice](GObject*, GParamSpec*) {
        // offer_countries sets the selection before it sets `listed`. Its programmatic moves are
        // therefore ignored here.
        if (choice->listed) country_picked(drop_down, *choice);
    });
    // Picking the row that is already selected changes no property, but it
    // is still the person's choice.
    if (auto* list = find_descendant(GTK_WIDGET(drop_down), GTK_TYPE_LIST_VIEW)) {
        connect<void(GtkListView*, guint)>(
            list, "activate", [drop_down, choice](GtkListView*, guint) { country_picked(drop_down, *choice); });
    }
    // The gesture runs in the capture phase for any mouse button. Any press on the picker ends the
    // form's guess before the drop-down itself reacts.
    auto* click = gtk_gesture_click_new();
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    connect<void(GtkGestureClick*, int, double, double)>(
        click, "pressed", [choice](GtkGestureClick*, int, double, double) { choice->suggested = false; });
    gtk_widget_add_controller(GTK_WIDGET(drop_down), GTK_EVENT_CONTROLLER(click));
    auto* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    // Only navigation and activation keys clear the guess. Returning FALSE lets every key still
    // reach the drop-down.
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", [choice](GtkEventControllerKey*, guint key, guint, GdkModifierType) -> gboolean {
            switch (key) {
            case GDK_KEY_Home:
            case GDK_KEY_Up:
            case GDK_KEY_Down:
            case GDK_KEY_End:
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_space:
                choice->suggested = false;
                break;
            default:
                break;
            }
            return FALSE;
        });
    gtk_widget_add_controller(GTK_WIDGET(drop_down), keys);
    return drop_down;
}

} // namespace

// Both signal handlers capture `compact`, so one factory either ellipsizes and trims every row or
// shows every row whole.
GtkListItemFactory* country_item_factory(bool compact)
{
    auto* factory = gtk_signal_list_item_factory_new();
    connect<void(GtkListItemFactory*, GObject*)>(
        factory, "setup", [compact](GtkListItemFactory* f, GObject* item) { on_country_item_setup(f, item, compact); });
    connect<void(GtkListItemFactory*, GObject*)>(
        factory, "bind", [compact](GtkListItemFactory* f, GObject* item) { on_country_item_bind(f, item, compact); });
    return factory;
}

bool offer_countries(const PhoneStep& step)
{
    auto& choice = *step.choice;
    // A picker that already has its rows returns at once, so the rows and the suggestion are
    // applied only once.
    if (choice.listed) return true;
    const auto countries = core_auth::phone_countries_if_built();
    // Null means the list is still being built. Returning false tells the caller to try again
    // later.
    if (!countries) return false;
    // An empty list shows the error but leaves `listed` false, so each later call repeats the
    // check and shows the error again.
    if (countries->empty()) {
        ui_glue::show_error_label(step.error.get(), core_auth::PHONE_NUMBERS_MISSING);
        return true;
    }
    // `texts` owns the strings while `pointers` refers to them. The trailing null ends the array
    // as gtk_string_list_splice requires.
    std::vector<std::string> texts;
    for (const auto& country : *countries)
        texts.push_back(core_auth::country_display_text(country));
    std::vector<const char*> pointers;
    for (const auto& text : texts)
        pointers.push_back(text.c_str());
    pointers.push_back(nullptr);
    auto* drop_down = step.country.get();
    gtk_string_list_splice(GTK_STRING_LIST(gtk_drop_down_get_model(drop_down)), 0, 0, pointers.data());

    std::optional<std::size_t> suggested;
    if (auto region = core_auth::suggest_local_region()) suggested = core_auth::country_position(*region);
    // With no region, or a region missing from the list, row 0 is selected but the choice stays
    // unchosen and the button keeps "Choose…".
    gtk_drop_down_set_selected(drop_down, static_cast<guint>(suggested.value_or(0)));
    // `listed` is set only after the splice and the selection, so the notify handler ignored both
    // moves.
    choice.listed = true;
    if (suggested) mark_chosen(drop_down, choice);
    // A number typed meanwhile moves the picker now, unless it is already
    // on its way to the server.
    auto* entry = GTK_EDITABLE(step.entry.get());
    // An insensitive entry is taken as a number already being sent. Empty text needs no
    // re-reading.
    if (gtk_widget_get_sensitive(GTK_WIDGET(entry)) && *gtk_editable_get_text(entry) != '\0')
        on_phone_changed(entry, drop_down, choice);
    return true;
}

PhoneStep build_phone_step()
{
    PhoneStep step;
    // Each step owns its own countdown cell, shared with the countdown helpers through the record.
    step.countdown = std::make_shared<core::gobj::SourceId>();
    step.choice = std::make_shared<CountryChoice>();
    auto* box = step_box();

    auto* heading = GTK_WIDGET(ui_glue::styled_label("Continue with iMessage", {.align = ui_glue::TextAlign::Centre}));
    gtk_widget_add_css_class(heading, "title-2");
    gtk_box_append(GTK_BOX(box), heading);
    auto* lead = step_text(GTK_WIDGET(
        ui_glue::styled_label("Quendry will send a code to this number.", {.align = ui_glue::TextAlign::Centre})));
    gtk_widget_add_css_class(lead, "dim-label");
    gtk_box_append(GTK_BOX(box), lead);

    auto* drop_down = build_country_drop_down(step.choice);
    auto* country_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_box_append(GTK_BOX(country_box), field_label("Country", GTK_WIDGET(drop_down)));
    gtk_box_append(GTK_BOX(country_box), GTK_WIDGET(drop_down));

    auto* entry = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "Your phone number");
    gtk_editable_set_width_chars(GTK_EDITABLE(entry), 12);
    gtk_widget_set_hexpand(entry, TRUE);
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PHONE);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    // The handler captures the raw drop-down. Both widgets belong to the step's box, which the
    // returned record keeps alive.
    connect<void(GtkEditable*)>(entry, "changed",
        [drop_down, choice = step.choice](GtkEditable* editable) { on_phone_changed(editable, drop_down, *choice); });
    auto* phone_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_widget_set_hexpand(phone_box, TRUE);
    gtk_box_append(GTK_BOX(phone_box), field_label("Phone number", entry));
    gtk_box_append(GTK_BOX(phone_box), entry);

    auto* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_append(GTK_BOX(row), country_box);
    gtk_box_append(GTK_BOX(row), phone_box);
    gtk_box_append(GTK_BOX(box), row);

    auto* error = step_text(GTK_WIDGET(ui_glue::error_label()));
    gtk_box_append(GTK_BOX(box), error);
    clear_error_on_change(entry, error);
    // Picking a country makes an error about the earlier attempt stale, so the error line is
    // hidden along with the entry's tooltip.
    step.choice->picked = [entry, error] {
        if (gtk_widget_get_visible(error)) hide_step_error(GTK_LABEL(error), GTK_ENTRY(entry));
    };
    auto* send = gtk_button_new_with_label(std::string(SEND_CODE_LABEL).c_str());
    gtk_widget_add_css_class(send, "suggested-action");
    gtk_widget_set_halign(send, GTK_ALIGN_END);
    // Paired with activates_default on the entry, so pressing Enter in the number field can
    // trigger Send.
    gtk_widget_set_receives_default(send, TRUE);
    gtk_box_append(GTK_BOX(box), send);

    auto* help = GTK_WIDGET(ui_glue::text_label("Privacy and connection help"));
    gtk_widget_add_css_class(help, "dim-label");
    gtk_widget_add_css_class(help, "caption");
    gtk_widget_set_margin_top(help, 24);
    gtk_box_append(GTK_BOX(box), help);

    // sink takes ownership of the floating box. The other widgets are retained on top of the box's
    // hold, so the record keeps each one alive.
    step.box = Ref<GtkBox>::sink(GTK_BOX(box));
    step.entry = Ref<GtkEntry>::retain(GTK_ENTRY(entry));
    step.country = Ref<GtkDropDown>::retain(drop_down);
    step.error = Ref<GtkLabel>::retain(GTK_LABEL(error));
    step.send = Ref<GtkButton>::retain(GTK_BUTTON(send));
    // If the list is not yet built, this returns false and the picker stays empty until a later
    // offer_countries call.
    offer_countries(step);
    return step;
}

CodeStep build_code_step()
{
    CodeStep step;
    step.countdown = std::make_shared<core::gobj::SourceId>();
    auto* box = step_box();

    // The sentence is left empty here and the note is hidden, for the code step's caller to fill
    // in.
    auto* sent = step_text(GTK_WIDGET(ui_glue::styled_label("", {.align = ui_glue::TextAlign::Centre})));
    gtk_widget_add_css_class(sent, "dim-label");
    gtk_box_append(GTK_BOX(box), sent);
    auto* note = step_text(GTK_WIDGET(ui_glue::styled_label("", {.align = ui_glue::TextAlign::Centre})));
    gtk_widget_add_css_class(note, "dim-label");
    gtk_widget_add_css_class(note, "caption");
    gtk_widget_set_visible(note, FALSE);
    gtk_box_append(GTK_BOX(box), note);

    auto* entry = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "123456");
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_DIGITS);
    // Caps typed input at six characters, matching the placeholder's six digits.
    gtk_entry_set_max_length(GTK_ENTRY(entry), 6);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_append(GTK_BOX(box), field_label("Code", entry));
    gtk_box_append(GTK_BOX(box), entry);

    auto* error = step_text(GTK_WIDGET(ui_glue::error_label()));
    gtk_box_append(GTK_BOX(box), error);
    clear_error_on_change(entry, error);
    auto* verify = gtk_button_new_with_label("Verify");
    gtk_widget_add_css_class(verify, "suggested-action");
    gtk_widget_set_receives_default(verify, TRUE);
    gtk_box_append(GTK_BOX(box), verify);

    auto* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
    auto* change = gtk_button_new_with_label("Change number");
    auto* resend = gtk_button_new_with_label(std::string(RESEND_CODE_LABEL).c_str());
    // Resend starts unusable.
    gtk_widget_set_sensitive(resend, FALSE);
    gtk_box_append(GTK_BOX(row), change);
    gtk_box_append(GTK_BOX(row), resend);
    gtk_box_append(GTK_BOX(box), row);

    step.box = Ref<GtkBox>::sink(GTK_BOX(box));
    step.sent = Ref<GtkLabel>::retain(GTK_LABEL(sent));
    step.note = Ref<GtkLabel>::retain(GTK_LABEL(note));
    step.entry = Ref<GtkEntry>::retain(GTK_ENTRY(entry));
    step.error = Ref<GtkLabel>::retain(GTK_LABEL(error));
    step.verify = Ref<GtkButton>::retain(GTK_BUTTON(verify));
    step.resend = Ref<GtkButton>::retain(GTK_BUTTON(resend));
    step.change_number = Ref<GtkButton>::retain(GTK_BUTTON(change));
    return step;
}

SignInSteps build_sign_in_steps()
{
    SignInSteps steps;
    auto* stack = GTK_STACK(gtk_stack_new());
    // Non-homogeneous sizing lets each step take its own size rather than the largest child's.
    gtk_stack_set_hhomogeneous(stack, FALSE);
    gtk_stack_set_vhomogeneous(stack, FALSE);

    auto* message = GTK_WIDGET(ui_glue::styled_label("", {.align = ui_glue::TextAlign::Centre}));
    gtk_widget_set_margin_top(message, 12);
    gtk_widget_set_margin_start(message, 16);
    gtk_widget_set_margin_end(message, 16);
    gtk_widget_set_visible(message, FALSE);

    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), message);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(stack));
    auto* header = adw_header_bar_new();
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), GTK_WIDGET(canvas::main_menu_button()));
    // The page owns the box that holds the message and the stack. `stack` and `message` are
    // retained as well, so the record can reach them.
    steps.page = Ref<AdwNavigationPage>::sink(titled_page(box, header));
    steps.stack = Ref<GtkStack>::retain(stack);
    steps.message = Ref<GtkLabel>::retain(GTK_LABEL(message));
    return steps;
}

void build_step_forms(SignInSteps& steps)
{
    // A built phone box marks the forms as already added, so a second call changes nothing.
    if (steps.phone.box) return;
    steps.phone = build_phone_step();
    steps.code = build_code_step();
    // Each step goes into the stack inside its width clamp, under the names the controller
    // switches between.
    gtk_stack_add_named(steps.stack.get(), step_column(GTK_WIDGET(steps.phone.box.get())), STEP_PHONE);
    gtk_stack_add_named(steps.stack.get(), step_column(GTK_WIDGET(steps.code.box.get())), STEP_OTP);
    gtk_stack_set_visible_child_name(steps.stack.get(), STEP_PHONE);
}

AdwBanner* build_verify_banner()
{
    auto* banner = ADW_BANNER(adw_banner_new("Couldn't confirm your sign-in. Check your connection and try again."));
    // With markup off, the text is shown literally.
    adw_banner_set_use_markup(banner, FALSE);
    adw_banner_set_button_label(banner, "Retry");
    adw_banner_set_revealed(banner, FALSE);
    return banner;
}

SignInShell build_sign_in_page(GtkWidget* shell)
{
    SignInShell result;
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_set_hhomogeneous(stack, FALSE);
    gtk_stack_set_vhomogeneous(stack, FALSE);
    // The restoring page gets a bare header bar, without the main menu that the sign-in page
    // carries.
    gtk_stack_add_named(stack, GTK_WIDGET(titled_page(build_restoring_box(), adw_header_bar_new())), STACK_RESTORING);
    result.steps = build_sign_in_steps();
    gtk_stack_add_named(stack, GTK_WIDGET(result.steps.page.get()), STACK_SIGN_IN);
    gtk_stack_add_named(stack, shell, STACK_SHELL);
    gtk_stack_set_visible_child_name(stack, STACK_RESTORING);
    gtk_widget_set_vexpand(GTK_WIDGET(stack), TRUE);

    // The outer box holds only the banner here. The window stack is returned beside it.
    result.banner = Ref<AdwBanner>::sink(build_verify_banner());
    auto* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(outer), GTK_WIDGET(result.banner.get()));
    result.outer = Ref<GtkBox>::sink(GTK_BOX(outer));
    result.window_stack = Ref<GtkStack>::sink(stack);
    return result;
}

AdwNavigationPage* build_config_error_page(std::string_view description)
{
    auto* status = adw_status_page_new();
    adw_status_page_set_icon_name(ADW_STATUS_PAGE(status), "dialog-error-symbolic");
    adw_status_page_set_title(ADW_STATUS_PAGE(status), std::string(core_auth::CONFIG_ERROR_TITLE).c_str());
    adw_status_page_set_description(ADW_STATUS_PAGE(status), std::string(description).c_str());
    return titled_page(status, adw_header_bar_new());
}

std::optional<std::size_t> chosen_country(const PhoneStep& step)
{
    return chosen_position(step.country.get(), *step.choice);
}

void choose_country(const PhoneStep& step, std::size_t position)
{
    // Setting the selection fires notify::selected, which calls country_picked once the list is
    // filled. The explicit call also covers re-picking the row already selected, which fires no
    // notify.
    gtk_drop_down_set_selected(step.country.get(), static_cast<guint>(position));
    country_picked(step.country.get(), *step.choice);
}

std::expected<std::string, std::string_view> read_phone_form(const PhoneStep& step)
{
    std::optional<core_auth::Region> region;
    // With no chosen country, the region stays empty and validate_phone_number decides alone. On
    // success the E.164 text is moved out.
    if (auto position = chosen_country(step)) region = core_auth::phone_countries()[*position].region;
    auto valid = core_auth::validate_phone_number(region, gtk_editable_get_text(GTK_EDITABLE(step.entry.get())));
    if (!valid) return std::unexpected(valid.error());
    return std::move(valid->e164);
}

// The same text shows in the error line and as the entry's tooltip, and focus returns to the entry
// for correction.
void show_step_error(GtkLabel* error, GtkEntry* entry, std::string_view text)
{
    ui_glue::show_error_label(error, text);
    gtk_widget_set_tooltip_text(GTK_WIDGET(entry), std::string(text).c_str());
    gtk_widget_grab_focus(GTK_WIDGET(entry));
}

void show_phone_error(const PhoneStep& step, std::string_view text)
{
    show_step_error(step.error.get(), step.entry.get(), text);
}

void show_code_error(const CodeStep& step, std::string_view text)
{
    show_step_error(step.error.get(), step.entry.get(), text);
}

// Clearing the tooltip undoes what show_step_error set on the entry.
void hide_step_error(GtkLabel* error, GtkEntry* entry)
{
    gtk_widget_set_visible(GTK_WIDGET(error), FALSE);
    gtk_widget_set_tooltip_text(GTK_WIDGET(entry), nullptr);
}

} // namespace quendry::window::auth
