/*
 * Runs the modal account gate over the main window until the signed-in account's profile holds a
 * birth date and an AI-processing choice. build_account_gate attaches a shared AccountGate to the
 * window, starts a worker and a channel pump; each pump round runs gate_credential_tick, which on
 * a credential change submits a profile fetch, or sends GateReset when the credential is gone.
 * Worker replies come back through apply_gate_message, and each reply is dropped unless its
 * generation still equals the credential epoch, so answers for a replaced credential change
 * nothing. The dialog is built when first needed, and its handlers hold only a weak_ptr, so they
 * do nothing once the gate is gone.
 */
#include "window/account_gate/gate.hpp"

#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"
#include "window/settings/window_entry.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/launch.hpp"
#include "window/ui_glue/widgets.hpp"

#include <string>

namespace quendry::window::account_gate {

using account::auth::AiChoice;
using core::gobj::connect;

namespace {

// Key of the object data on the window that holds the heap GateRef; gate_of reads it back.
constexpr const char* GATE_KEY = "quendry-account-gate";
constexpr const char* PAGE_BIRTH_DATE = "birth_date";
constexpr const char* PAGE_INELIGIBLE = "ineligible";
constexpr const char* PAGE_AI_CHOICE = "ai_choice";
constexpr const char* CONTINUE_LABEL = "Continue";
constexpr const char* ALLOW_LABEL = "Allow AI processing";
constexpr const char* NOT_NOW_LABEL = "Not now";
constexpr const char* SAVING_LABEL = "Saving…";
constexpr const char* INVALID_DATE_TEXT = "That date isn't valid.";
constexpr const char* NETWORK_TEXT = "Couldn't reach the server. Check your connection and try again.";
constexpr const char* SIGNED_OUT_TEXT = "This device is no longer signed in.";
constexpr const char* RATE_LIMITED_TEXT = "Too many tries. Wait a minute, then try again.";
constexpr const char* SAVE_FAILED_TEXT = "Couldn't save that. Try again.";

// Destroy notify for that object data: deleting the GateRef drops the window's strong reference to
// the gate.
void free_gate(gpointer data)
{
    delete static_cast<GateRef*>(data);
}

GtkWidget* gate_status_page(const char* icon, const char* title, const char* description, GtkWidget* child)
{
    return ui_glue::status_page({.icon = icon, .title = title, .description = description, .child = child});
}

// Each job is tagged with this value when it starts; a reply whose tag differs belongs to an
// earlier credential.
std::uint64_t generation(const AccountGate& gate)
{
    return gate.epoch->load();
}

// True only for a job started under the current generation, so a mark left from an older
// generation never blocks a new submit.
bool in_flight_now(const AccountGate& gate, const std::optional<std::uint64_t>& mark)
{
    return mark && *mark == generation(gate);
}

// Declared ahead because dialog() wires the handlers the first time it builds the dialog.
void connect_handlers(const std::weak_ptr<AccountGate>& weak, GateDialog& ui);

GateDialog& dialog(AccountGate& gate)
{
    // Built on first need; handlers are connected once, with the gate's weak self, so they cannot
    // keep the gate alive.
    if (!gate.ui.dialog) {
        gate.ui = build_account_gate_dialog();
        connect_handlers(gate.self, gate.ui);
    }
    return gate.ui;
}

void present(AccountGate& gate)
{
    // The window is held weakly; once it is gone there is nothing to present the dialog over.
    auto window = gate.window.upgrade();
    if (!window) return;
    adw_dialog_present(dialog(gate).dialog.get(), GTK_WIDGET(window.get()));
    // presented tells force_close whether there is a dialog to close; the "closed" handler clears
    // it as well.
    gate.presented = true;
}

void force_close(AccountGate& gate)
{
    // The dialog is built with can_close FALSE, so only a forced close dismisses it; a dialog
    // never presented is left alone.
    if (gate.presented) adw_dialog_force_close(gate.ui.dialog.get());
    gate.presented = false;
}

void show_birth_error(AccountGate& gate, const char* text)
{
    // The text goes to both the label and the entry's tooltip, and focus returns to the entry for
    // a retry.
    ui_glue::show_error_label(gate.ui.birth_error.get(), text);
    gtk_widget_set_tooltip_text(GTK_WIDGET(gate.ui.entry.get()), text);
    gtk_widget_grab_focus(GTK_WIDGET(gate.ui.entry.get()));
}

GtkButton* button_for(AccountGate& gate, AiChoice choice)
{
    // Maps the choice to the button that was pressed, so "Saving…", the tooltip and focus land on
    // that button.
    return choice == AiChoice::Granted ? gate.ui.allow.get() : gate.ui.not_now.get();
}

void restore_ai_buttons(AccountGate& gate)
{
    for (auto* button : {gate.ui.allow.get(), gate.ui.not_now.get()}) {
        ui_glue::set_input_busy(GTK_WIDGET(button), false);
    }
    // Both labels are restored because either one may have been set to "Saving…".
    gtk_button_set_label(gate.ui.allow.get(), ALLOW_LABEL);
    gtk_button_set_label(gate.ui.not_now.get(), NOT_NOW_LABEL);
}

const char* save_error_text(const SaveError& error)
{
    switch (error.kind) {
    case SaveError::Kind::Network:
        return NETWORK_TEXT;
    case SaveError::Kind::SignedOut:
        return SIGNED_OUT_TEXT;
    case SaveError::Kind::InvalidDate:
        return INVALID_DATE_TEXT;
    case SaveError::Kind::Api:
        // 429 is HTTP's Too Many Requests; any other API status gets the generic retry text.
        if (error.status == 429) return RATE_LIMITED_TEXT;
        return SAVE_FAILED_TEXT;
    // Any kind without its own text, such as AgeIneligible on the AI page, gets the generic retry
    // text.
    default:
        return SAVE_FAILED_TEXT;
    }
}

void apply_profile(AccountGate& gate, ProfileChecked& message)
{
    // A reply fetched under an earlier credential is ignored.
    if (message.generation != generation(gate)) return;
    if (!message.result) {
        // A failed fetch presents nothing and clears ai_pending; this function makes no retry.
        gate.ai_pending = false;
        return;
    }
    const auto& profile = *message.result;
    // Three cases: no birth date opens the birth page, and ai_pending records whether the AI page
    // must follow; a birth date without an AI choice opens the AI page directly; both set leaves
    // the gate hidden.
    if (!profile.birth_date_set) {
        gate.ai_pending = !profile.ai_processing.has_value();
        // reset_dialog builds the dialog if needed and clears any earlier input before it is
        // presented.
        reset_dialog(gate);
        present(gate);
    } else if (!profile.ai_processing) {
        gate.ai_pending = true;
        gtk_stack_set_visible_child_name(dialog(gate).stack.get(), PAGE_AI_CHOICE);
        present(gate);
    } else {
        gate.ai_pending = false;
    }
}

void apply_birth_date_saved(AccountGate& gate, BirthDateSaved& message)
{
    if (message.generation != generation(gate)) return;
    // Clearing the mark lets Continue submit again; busy state and label are undone whatever the
    // outcome.
    gate.birth_in_flight.reset();
    ui_glue::set_input_busy(GTK_WIDGET(gate.ui.entry.get()), false);
    ui_glue::set_input_busy(GTK_WIDGET(gate.ui.continue_button.get()), false);
    gtk_button_set_label(gate.ui.continue_button.get(), CONTINUE_LABEL);
    if (message.result) {
        // After a saved birth date the AI page follows only if the profile had no AI choice;
        // otherwise the gate is done.
        if (gate.ai_pending) {
            gtk_stack_set_visible_child_name(gate.ui.stack.get(), PAGE_AI_CHOICE);
            gtk_widget_grab_focus(GTK_WIDGET(gate.ui.allow.get()));
        } else {
            force_close(gate);
        }
        return;
    }
    // A refusal from the server shows the same ineligible page as the local Underage verdict.
    if (message.result.error().kind == SaveError::Kind::AgeIneligible) {
        gtk_stack_set_visible_child_name(gate.ui.stack.get(), PAGE_INELIGIBLE);
        return;
    }
    show_birth_error(gate, save_error_text(message.result.error()));
}

void apply_ai_choice_saved(AccountGate& gate, AiChoiceSaved& message)
{
    if (message.generation != generation(gate)) return;
    gate.ai_in_flight.reset();
    restore_ai_buttons(gate);
    if (message.result) {
        gtk_widget_set_tooltip_text(GTK_WIDGET(gate.ui.allow.get()), nullptr);
        gtk_widget_set_tooltip_text(GTK_WIDGET(gate.ui.not_now.get()), nullptr);
        // The choice is stored together with the generation it was saved under.
        const AiChoiceRecord saved {message.choice, generation(gate)};
        *gate.ai_choice = saved;
        force_close(gate);
        // Settings may have read the profile before the person answered.
        auto window = gate.window.upgrade();
        auto* page = window ? settings::settings_of(GTK_WINDOW(window.get())) : nullptr;
        // Settings hears of the choice only when its page exists and has an account part.
        if (page && page->account) settings::account_ai_choice_saved(*page->account, saved);
        return;
    }
    const char* text = save_error_text(message.result.error());
    // The invalid-date text is about the birth date, so on the AI page it is replaced by the
    // generic failure text.
    if (message.result.error().kind == SaveError::Kind::InvalidDate) text = SAVE_FAILED_TEXT;
    auto* pressed = button_for(gate, message.choice);
    ui_glue::show_error_label(gate.ui.ai_error.get(), text);
    gtk_widget_set_tooltip_text(GTK_WIDGET(pressed), text);
    gtk_widget_grab_focus(GTK_WIDGET(pressed));
}

void sync_calendar_from_entry(AccountGate& gate)
{
    // gate.today() supplies the date the default picker date is computed from.
    auto today = gate.today();
    auto date = parse_birth_date(gtk_editable_get_text(GTK_EDITABLE(gate.ui.entry.get())));
    // The calendar opens on the typed date, or, when the entry does not parse, 18 years before
    // today: an empty entry on 2024-06-10 shows 2006-06-10.
    CalendarDate shown = date ? *date : eighteen_years_before(today);
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> when(
        g_date_time_new_local(shown.year, shown.month, shown.day, 0, 0, 0), g_date_time_unref);
    // g_date_time_new_local returns null for values out of its range; the calendar then keeps its
    // current day.
    if (!when) return;
    // gtk_calendar_select_day emits day-selected; the flag makes on_day_selected ignore that
    // signal so the entry's text is not rewritten by this sync.
    gate.syncing_calendar = true;
    gtk_calendar_select_day(gate.ui.calendar.get(), when.get());
    gate.syncing_calendar = false;
}

void on_day_selected(AccountGate& gate)
{
    if (gate.syncing_calendar) return;
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> when(
        gtk_calendar_get_date(gate.ui.calendar.get()), g_date_time_unref);
    CalendarDate date {
        g_date_time_get_year(when.get()), g_date_time_get_month(when.get()), g_date_time_get_day_of_month(when.get())};
    // The chosen day is written back as YYYY-MM-DD, the form Continue parses.
    gtk_editable_set_text(GTK_EDITABLE(gate.ui.entry.get()), format_date(date).c_str());
}

void connect_handlers(const std::weak_ptr<AccountGate>& weak, GateDialog& ui)
{
    connect<void(GtkButton*)>(ui.continue_button.get(), "clicked", [weak](GtkButton*) {
        if (auto g = weak.lock()) continue_clicked(*g);
    });
    // Pressing Enter in the entry row acts like Continue.
    connect<void(AdwEntryRow*)>(ui.entry.get(), "entry-activated", [weak](AdwEntryRow*) {
        if (auto g = weak.lock()) continue_clicked(*g);
    });
    connect<void(GtkButton*)>(ui.allow.get(), "clicked", [weak](GtkButton*) {
        if (auto g = weak.lock()) ai_choice_clicked(*g, AiChoice::Granted);
    });
    connect<void(GtkButton*)>(ui.not_now.get(), "clicked", [weak](GtkButton*) {
        if (auto g = weak.lock()) ai_choice_clicked(*g, AiChoice::Declined);
    });
    connect<void(GtkButton*)>(ui.sign_out.get(), "clicked", [weak](GtkButton*) {
        auto g = weak.lock();
        if (!g) return;
        if (auto window = g->window.upgrade()) {
            // Sign-out goes through the window's action, then the dialog is forced shut because it
            // cannot close itself.
            gtk_widget_activate_action(GTK_WIDGET(window.get()), "win.sign-out", nullptr);
        }
        force_close(*g);
    });
    connect<void(AdwDialog*)>(ui.dialog.get(), "closed", [weak](AdwDialog*) {
        // Keeps presented false however the dialog ends, including after a forced close.
        if (auto g = weak.lock()) g->presented = false;
    });
    auto* popover = gtk_menu_button_get_popover(ui.date_button.get());
    // The calendar is synced each time the popover opens, so it follows edits typed into the
    // entry.
    connect<void(GtkWidget*)>(popover, "show", [weak](GtkWidget*) {
        if (auto g = weak.lock()) sync_calendar_from_entry(*g);
    });
    connect<void(GtkCalendar*)>(ui.calendar.get(), "day-selected", [weak](GtkCalendar*) {
        if (auto g = weak.lock()) on_day_selected(*g);
    });
    for (auto* link : {ui.terms.get(), ui.privacy.get()}) {
        // Returning TRUE stops the link button's own handling, even when the gate is gone;
        // launch_uri opens the URI with the window as parent, when there is one, and gets the
        // toast overlay.
        connect<gboolean(GtkLinkButton*)>(link, "activate-link", [weak](GtkLinkButton* button) -> gboolean {
            auto g = weak.lock();
            if (!g) return TRUE;
            auto window = g->window.upgrade();
            ui_glue::launch_uri(
                window ? GTK_WINDOW(window.get()) : nullptr, g->ui.toasts.get(), gtk_link_button_get_uri(button));
            return TRUE;
        });
    }
}

} // namespace

GateDialog build_account_gate_dialog()
{
    GateDialog ui;
    // Birth date.
    auto* entry = adw_entry_row_new();
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(entry), "Date of birth (YYYY-MM-DD)");
    auto* calendar = gtk_calendar_new();
    auto* popover = gtk_popover_new();
    gtk_popover_set_child(GTK_POPOVER(popover), calendar);
    auto* date_button = gtk_menu_button_new();
    gtk_menu_button_set_label(GTK_MENU_BUTTON(date_button), "Choose a date");
    gtk_menu_button_set_popover(GTK_MENU_BUTTON(date_button), popover);
    gtk_widget_set_valign(date_button, GTK_ALIGN_CENTER);
    // The date button sits inside the entry row as a suffix and opens the calendar popover.
    adw_entry_row_add_suffix(ADW_ENTRY_ROW(entry), date_button);
    auto* list = GTK_WIDGET(ui_glue::boxed_list());
    gtk_list_box_append(GTK_LIST_BOX(list), entry);
    auto* birth_error = GTK_WIDGET(ui_glue::error_label(ui_glue::TextAlign::Centre));
    auto* continue_button = ui_glue::pill_button(CONTINUE_LABEL, "suggested-action");
    auto* birth_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_box_append(GTK_BOX(birth_box), list);
    gtk_box_append(GTK_BOX(birth_box), birth_error);
    gtk_box_append(GTK_BOX(birth_box), continue_button);

    // Ineligible.
    auto* sign_out = ui_glue::pill_button("Sign out", "destructive-action");

    // AI choice.
    auto* allow = ui_glue::pill_button(ALLOW_LABEL, "suggested-action");
    auto* not_now = gtk_button_new_with_label(NOT_NOW_LABEL);
    gtk_widget_set_halign(not_now, GTK_ALIGN_CENTER);
    auto* ai_error = GTK_WIDGET(ui_glue::error_label(ui_glue::TextAlign::Centre));
    auto* choice_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_halign(choice_box, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(choice_box), allow);
    gtk_box_append(GTK_BOX(choice_box), not_now);
    gtk_box_append(GTK_BOX(choice_box), ai_error);
    gtk_box_append(GTK_BOX(choice_box),
        ui_glue::centred_caption(
            "Without it, quendry still shows you your data, but it can't chat, write your day up or send recaps. "
            "You can change this in Settings."));
    // The links' targets are the TERMS_URL and PRIVACY_URL constants.
    auto* terms = gtk_link_button_new_with_label(TERMS_URL, "Terms");
    auto* privacy = gtk_link_button_new_with_label(PRIVACY_URL, "Privacy Policy");
    auto* links = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(links, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(links), terms);
    gtk_box_append(GTK_BOX(links), privacy);
    auto* legal_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_box_append(GTK_BOX(legal_box),
        ui_glue::centred_caption(
            "quendry is a general-wellness product, not a medical device. It does not diagnose, treat, cure or "
            "prevent any disease and does not provide medical advice. Always check with a doctor or other "
            "qualified healthcare professional in addition to using this app, and before making any medical "
            "decisions. In an emergency, call your local emergency number."));
    gtk_box_append(
        GTK_BOX(legal_box), ui_glue::centred_caption("By continuing you agree to the Terms and Privacy Policy."));
    gtk_box_append(GTK_BOX(legal_box), links);
    // The terms and their links come before the choice: on a short window
    // the page scrolls, and nobody reaches "Allow" without passing them.
    gtk_widget_set_margin_top(choice_box, 16);
    auto* ai_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(ai_box), legal_box);
    gtk_box_append(GTK_BOX(ai_box), choice_box);

    auto* stack = gtk_stack_new();
    gtk_stack_add_named(GTK_STACK(stack),
        gate_status_page(
            "dialog-question-symbolic", "When were you born?", "Quendry is for adults 18 and over.", birth_box),
        PAGE_BIRTH_DATE);
    gtk_stack_add_named(GTK_STACK(stack),
        gate_status_page("dialog-warning-symbolic", "Quendry is only for people 18 and over.", nullptr, sign_out),
        PAGE_INELIGIBLE);
    gtk_stack_add_named(GTK_STACK(stack),
        gate_status_page("changes-allow-symbolic", "Quendry is an AI wellness agent",
            "Quendry is an AI wellness agent. To answer you, write your day up and send recaps, it sends your "
            "messages and the readings it needs to Microsoft Azure AI Foundry, which runs the language model. "
            "Spoken replies are voiced by Azure AI Speech. Your data is never sold or used for advertising.",
            ai_box),
        PAGE_AI_CHOICE);
    // The dialog starts on the birth-date page; apply_profile or apply_birth_date_saved move it
    // on.
    gtk_stack_set_visible_child_name(GTK_STACK(stack), PAGE_BIRTH_DATE);

    auto* header = adw_header_bar_new();
    // With no title buttons the header offers no close button, in line with can_close FALSE below.
    adw_header_bar_set_show_start_title_buttons(ADW_HEADER_BAR(header), FALSE);
    adw_header_bar_set_show_end_title_buttons(ADW_HEADER_BAR(header), FALSE);
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), stack);
    auto* toasts = adw_toast_overlay_new();
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(toasts), toolbar);

    auto* dialog = adw_dialog_new();
    adw_dialog_set_title(ADW_DIALOG(dialog), "Quendry");
    adw_dialog_set_content_width(ADW_DIALOG(dialog), 440);
    adw_dialog_set_content_height(ADW_DIALOG(dialog), 520);
    // With can_close FALSE, close requests such as Escape are refused; only adw_dialog_force_close
    // dismisses the dialog.
    adw_dialog_set_can_close(ADW_DIALOG(dialog), FALSE);
    adw_dialog_set_child(ADW_DIALOG(dialog), toasts);

    // Each widget that handlers or the apply_* functions touch later is kept as a handle in
    // GateDialog.
    ui.dialog = Ref<AdwDialog>::sink(ADW_DIALOG(dialog));
    ui.toasts = Ref<AdwToastOverlay>::retain(ADW_TOAST_OVERLAY(toasts));
    ui.stack = Ref<GtkStack>::retain(GTK_STACK(stack));
    ui.entry = Ref<AdwEntryRow>::retain(ADW_ENTRY_ROW(entry));
    ui.birth_error = Ref<GtkLabel>::retain(GTK_LABEL(birth_error));
    ui.continue_button = Ref<GtkButton>::retain(GTK_BUTTON(continue_button));
    ui.date_button = Ref<GtkMenuButton>::retain(GTK_MENU_BUTTON(date_button));
    ui.calendar = Ref<GtkCalendar>::retain(GTK_CALENDAR(calendar));
    ui.sign_out = Ref<GtkButton>::retain(GTK_BUTTON(sign_out));
    ui.allow = Ref<GtkButton>::retain(GTK_BUTTON(allow));
    ui.not_now = Ref<GtkButton>::retain(GTK_BUTTON(not_now));
    ui.ai_error = Ref<GtkLabel>::retain(GTK_LABEL(ai_error));
    ui.terms = Ref<GtkLinkButton>::retain(GTK_LINK_BUTTON(terms));
    ui.privacy = Ref<GtkLinkButton>::retain(GTK_LINK_BUTTON(privacy));
    return ui;
}

GateRef gate_of(GtkWindow* window)
{
    // Null when the window has no gate attached.
    auto* data = static_cast<GateRef*>(g_object_get_data(G_OBJECT(window), GATE_KEY));
    return data ? *data : nullptr;
}

GateRef build_account_gate(AdwApplicationWindow* window, std::string_view api_base_url, auth::CredentialCell credential,
    auth::CredentialEpoch epoch)
{
    auto gate = std::make_shared<AccountGate>();
    // The weak self lets dialog() hand weak pointers to the signal handlers.
    gate->self = gate;
    gate->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    gate->credential = std::move(credential);
    gate->epoch = std::move(epoch);
    gate->client = page::settings::new_client(api_base_url);
    gate->worker = core::spawn_worker();
    // The window holds one strong reference to the gate through its object data, released by
    // free_gate.
    g_object_set_data_full(G_OBJECT(window), GATE_KEY, new GateRef(gate), free_gate);

    // Worker jobs send replies through results; the pump owns the receiver and hands each message
    // to apply_gate_message.
    auto [sender, receiver] = core::channel::make_channel<AccountGateMessage>();
    gate->results = std::move(sender);
    std::weak_ptr<AccountGate> weak = gate;
    // The credential watch runs in the pump's round, so a change is seen at
    // the next tick as before, and an unchanged cell costs nothing.
    gate->pump = core::channel::start_pump<AccountGateMessage>(
        std::move(receiver), GATE_TICK_MS,
        [weak](AccountGateMessage message) {
            if (auto g = weak.lock()) apply_gate_message(*g, std::move(message));
        },
        {},
        [weak] {
            if (auto g = weak.lock()) gate_credential_tick(*g);
        });
    // The watch only wakes the pump; the comparison stays in gate_credential_tick during the
    // pump's round.
    if (gate->credential)
        gate->watch = gate->credential->watch([weak] {
            if (auto g = weak.lock(); g && g->pump) g->pump->wake();
        });
    return gate;
}

void gate_credential_tick(AccountGate& gate)
{
    const auto& current = *gate.credential;
    // An unchanged credential does nothing, so repeated ticks send no fetches.
    if (current == gate.last_seen) return;
    // The previous copy is wiped before last_seen is overwritten.
    if (gate.last_seen) gate.last_seen->wipe();
    gate.last_seen = current;
    if (current) {
        // The generation is captured now; if the epoch moves on before the reply, apply_profile
        // drops it.
        auto gen = generation(gate);
        core::job::submit_plain<AccountGateMessage>(gate.worker, gate.results,
            [client = *gate.client, credential = *current, gen](const core::CancelToken& cancel) -> AccountGateMessage {
                return ProfileChecked {gen, fetch_profile(client, credential.expose(), cancel)};
            });
    } else {
        // Sign-out travels through the channel like the replies, so it is handled after any
        // message already queued.
        gate.results.send(GateReset {});
    }
}

void apply_gate_message(AccountGate& gate, AccountGateMessage message)
{
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ProfileChecked>) {
                apply_profile(gate, m);
            } else if constexpr (std::is_same_v<T, BirthDateSaved>) {
                apply_birth_date_saved(gate, m);
            } else if constexpr (std::is_same_v<T, AiChoiceSaved>) {
                apply_ai_choice_saved(gate, m);
            } else {
                // GateReset: the gate is dismissed and its input cleared.
                force_close(gate);
                // A dialog never built has nothing to forget.
                if (gate.ui.dialog) reset_dialog(gate);
            }
        },
        message);
}

void reset_dialog(AccountGate& gate)
{
    auto& ui = dialog(gate);
    // Clears the typed date, errors, tooltips and busy states and returns to the birth page.
    gtk_editable_set_text(GTK_EDITABLE(ui.entry.get()), "");
    ui_glue::set_input_busy(GTK_WIDGET(ui.entry.get()), false);
    gtk_widget_set_tooltip_text(GTK_WIDGET(ui.entry.get()), nullptr);
    gtk_widget_set_visible(GTK_WIDGET(ui.birth_error.get()), FALSE);
    gtk_button_set_label(ui.continue_button.get(), CONTINUE_LABEL);
    ui_glue::set_input_busy(GTK_WIDGET(ui.continue_button.get()), false);
    gtk_widget_set_visible(GTK_WIDGET(ui.ai_error.get()), FALSE);
    restore_ai_buttons(gate);
    gtk_widget_set_tooltip_text(GTK_WIDGET(ui.allow.get()), nullptr);
    gtk_widget_set_tooltip_text(GTK_WIDGET(ui.not_now.get()), nullptr);
    gtk_stack_set_visible_child_name(ui.stack.get(), PAGE_BIRTH_DATE);
}

void continue_clicked(AccountGate& gate)
{
    // Makes sure the dialog exists before gate.ui is touched.
    dialog(gate);
    gtk_widget_set_visible(GTK_WIDGET(gate.ui.birth_error.get()), FALSE);
    gtk_widget_set_tooltip_text(GTK_WIDGET(gate.ui.entry.get()), nullptr);
    auto date = parse_birth_date(gtk_editable_get_text(GTK_EDITABLE(gate.ui.entry.get())));
    if (!date) {
        show_birth_error(gate, INVALID_DATE_TEXT);
        return;
    }
    // The age is checked locally before any request: an invalid date shows an error, and underage
    // shows the ineligible page without saving.
    switch (check_age(*date, gate.today())) {
    case AgeVerdict::Invalid:
        show_birth_error(gate, INVALID_DATE_TEXT);
        return;
    case AgeVerdict::Underage:
        gtk_stack_set_visible_child_name(gate.ui.stack.get(), PAGE_INELIGIBLE);
        return;
    case AgeVerdict::Eligible:
        break;
    }
    // One save per generation at a time; a second Continue while a save is pending is ignored.
    if (in_flight_now(gate, gate.birth_in_flight)) return;
    auto gen = generation(gate);
    gate.birth_in_flight = gen;
    if (!*gate.credential) return;
    ui_glue::set_input_busy(GTK_WIDGET(gate.ui.entry.get()), true);
    ui_glue::set_input_busy(GTK_WIDGET(gate.ui.continue_button.get()), true);
    gtk_button_set_label(gate.ui.continue_button.get(), SAVING_LABEL);
    // The date is sent reformatted, so " 1990-7-4 " goes out as "1990-07-04".
    core::job::submit_plain<AccountGateMessage>(gate.worker, gate.results,
        [client = *gate.client, credential = **gate.credential, text = format_date(*date), gen](
            const core::CancelToken& cancel) -> AccountGateMessage {
            return BirthDateSaved {gen, save_birth_date(client, credential.expose(), text, cancel)};
        });
}

void ai_choice_clicked(AccountGate& gate, AiChoice choice)
{
    dialog(gate);
    gtk_widget_set_tooltip_text(GTK_WIDGET(gate.ui.allow.get()), nullptr);
    gtk_widget_set_tooltip_text(GTK_WIDGET(gate.ui.not_now.get()), nullptr);
    // Same in-flight guard as Continue, one mark shared by both AI buttons.
    if (in_flight_now(gate, gate.ai_in_flight)) return;
    auto gen = generation(gate);
    gate.ai_in_flight = gen;
    if (!*gate.credential) return;
    ui_glue::set_input_busy(GTK_WIDGET(gate.ui.allow.get()), true);
    ui_glue::set_input_busy(GTK_WIDGET(gate.ui.not_now.get()), true);
    // Both buttons are busy during the save, but only the pressed one reads "Saving…".
    gtk_button_set_label(button_for(gate, choice), SAVING_LABEL);
    core::job::submit_plain<AccountGateMessage>(gate.worker, gate.results,
        [client = *gate.client, credential = **gate.credential, choice, gen](
            const core::CancelToken& cancel) -> AccountGateMessage {
            // The choice travels in the reply so apply_ai_choice_saved can tell which button to
            // mark.
            return AiChoiceSaved {gen, choice, save_ai_choice(client, credential.expose(), choice, cancel)};
        });
}

} // namespace quendry::window::account_gate
