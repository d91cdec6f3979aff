// Without a loadable phone-number module the form says why nobody can sign
// in, and nothing fails harder than that. A program of its own: the module
// is looked for once per process.
#include "account/auth/countries.hpp"
#include "account/auth/phone.hpp"
#include "account/auth/phone_library/load.hpp"
#include "support/temp_env.hpp"
#include "window/auth/pages.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quendry;
namespace auth = quendry::window::auth;
namespace core_auth = quendry::account::auth;

TEST(PhoneNumbersMissing, TheFormSaysSoInsteadOfCheckingNumbers)
{
    test::TempEnv env;
    // A damaged module file, which the system refuses to load.
    std::filesystem::create_directories(env.root() / "modules");
    test::write_file(env.root() / "modules" / core_auth::phone_library::MODULE_FILE, "not a library");
    core_auth::phone_library::use_folder(env.root() / "modules");
    gtk_init();

    EXPECT_EQ(core_auth::phone_library::calls().error(), core_auth::phone_library::LoadError::Missing);
    EXPECT_TRUE(core_auth::phone_countries().empty());
    EXPECT_FALSE(core_auth::supported_region("GB"));
    struct Case {
        std::optional<core_auth::Region> region;
        const char* text;
        std::string_view error;
    };
    const Case cases[] = {
        {"GB", "020 7946 0000", core_auth::PHONE_NUMBERS_MISSING},
        {std::nullopt, "+44 20 7946 0000", core_auth::PHONE_NUMBERS_MISSING},
        // The checks that need no library still speak first.
        {"GB", "", "Enter your phone number."},
        {std::nullopt, "20 7946 0000", "Choose your country, or paste a number with its + country code."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core_auth::validate_phone_number(c.region, c.text).error(), c.error) << c.text;
    auto reaction = core_auth::react_to_phone_text(std::nullopt, true, "+44 20 7946 0000");
    EXPECT_FALSE(reaction.select);
    EXPECT_FALSE(reaction.replace_text);

    auto step = auth::build_phone_step();
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(step.error.get())));
    EXPECT_EQ(std::string_view(gtk_label_get_text(step.error.get())), core_auth::PHONE_NUMBERS_MISSING);
    gtk_editable_set_text(GTK_EDITABLE(step.entry.get()), "+44 20 7946 0000");
    EXPECT_FALSE(auth::chosen_country(step));
    EXPECT_EQ(auth::read_phone_form(step).error(), core_auth::PHONE_NUMBERS_MISSING);
}
