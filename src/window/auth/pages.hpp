// The widgets the main window shows while nobody is signed in and while the
// sign-in is restored: the top-level stack with the banner above it, the
// "Signing you in…" page, the two sign-in steps and the configuration-error
// page. Plain records of references; the behaviour is the controller's.
#pragma once

#include "core/gobj.hpp"

#include <adwaita.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::window::auth {

using core::gobj::Ref;

// The id of a step's running one-second timer, or none.
using CountdownCell = std::shared_ptr<core::gobj::SourceId>;

// Names of the window stack's children.
inline constexpr const char* STACK_RESTORING = "restoring";
inline constexpr const char* STACK_SIGN_IN = "sign_in";
inline constexpr const char* STACK_SHELL = "shell";
inline constexpr const char* STACK_WELCOME = "welcome";
inline constexpr const char* STACK_CONFIG_ERROR = "config_error";
inline constexpr const char* STEP_PHONE = "phone";
inline constexpr const char* STEP_OTP = "otp";

inline constexpr std::string_view SEND_CODE_LABEL = "Send code";
inline constexpr std::string_view RESEND_CODE_LABEL = "Resend code";

// The picker's country as the form sees it. A GtkDropDown always keeps one
// row selected, so "no country yet" lives here: until the suggestion or the
// person picks a country, the drop-down's selected row means nothing and the
// button reads "Choose…".
struct CountryChoice {
    bool chosen = false;
    // True while the picker still shows the form's own guess.
    bool suggested = true;
    // Runs whenever a country is picked, even the row already selected.
    std::function<void()> picked;
    // The picker has its rows. The list needs the phone-number module,
    // which loads in the background the first time the form is built.
    bool listed = false;
};

inline constexpr const char* UNCHOSEN_COUNTRY_LABEL = "Choose…";

struct PhoneStep {
    Ref<GtkBox> box;
    Ref<GtkEntry> entry;
    Ref<GtkDropDown> country;
    Ref<GtkLabel> error;
    Ref<GtkButton> send;
    CountdownCell countdown;
    std::shared_ptr<CountryChoice> choice;
};

struct CodeStep {
    Ref<GtkBox> box;
    Ref<GtkLabel> sent;
    Ref<GtkLabel> note;
    Ref<GtkEntry> entry;
    Ref<GtkLabel> error;
    Ref<GtkButton> verify;
    Ref<GtkButton> resend;
    Ref<GtkButton> change_number;
    CountdownCell countdown;
};

struct SignInSteps {
    Ref<AdwNavigationPage> page;
    Ref<GtkStack> stack;
    Ref<GtkLabel> message;
    // Empty until build_step_forms: a start that restores a sign-in never
    // shows them, and the country list is the costliest part of the window.
    PhoneStep phone;
    CodeStep code;
};

struct SignInShell {
    Ref<GtkBox> outer;
    Ref<GtkStack> window_stack;
    Ref<AdwBanner> banner;
    SignInSteps steps;
};

SignInShell build_sign_in_page(GtkWidget* shell);
// The page, its message and the (empty) stack of the two steps.
SignInSteps build_sign_in_steps();
// Adds the phone and code steps to the stack, on the phone step; once.
void build_step_forms(SignInSteps& steps);
PhoneStep build_phone_step();
CodeStep build_code_step();
AdwBanner* build_verify_banner();
GtkListItemFactory* country_item_factory(bool compact);
// The configuration-error page with its description, titled "Quendry".
AdwNavigationPage* build_config_error_page(std::string_view description);

// Gives the picker its rows and suggested country once the country list is
// built, and re-reads a number typed meanwhile; says in the step's error
// line when the phone-number module cannot be loaded. False while the list
// is still being built; nothing happens a second time.
bool offer_countries(const PhoneStep& step);

// The chosen country's position in the country list; none until one is chosen.
std::optional<std::size_t> chosen_country(const PhoneStep& step);
// Picks the country at `position` as the person would.
void choose_country(const PhoneStep& step, std::size_t position);
// The chosen country and the entry's text, checked: the E.164 handle, or the
// sentence to show under the entry.
std::expected<std::string, std::string_view> read_phone_form(const PhoneStep& step);

// A sentence under a step's entry: shown, the entry's tooltip, the focus.
void show_step_error(GtkLabel* error, GtkEntry* entry, std::string_view text);
void show_phone_error(const PhoneStep& step, std::string_view text);
void show_code_error(const CodeStep& step, std::string_view text);
void hide_step_error(GtkLabel* error, GtkEntry* entry);

} // namespace quendry::window::auth
