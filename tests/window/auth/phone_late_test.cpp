// The phone step built before its country list exists, as it is the first
// time a program shows the sign-in form. A program of its own: the list is
// built once per process.
#include "account/auth/countries.hpp"
#include "support/temp_env.hpp"
#include "window/auth/pages.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace quendry;
namespace auth = quendry::window::auth;
namespace core_auth = quendry::account::auth;

namespace {

guint rows(const auth::PhoneStep& step)
{
    return g_list_model_get_n_items(G_LIST_MODEL(gtk_drop_down_get_model(step.country.get())));
}

std::string text(const auth::PhoneStep& step)
{
    return gtk_editable_get_text(GTK_EDITABLE(step.entry.get()));
}

class PhoneStepBeforeTheList : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        gtk_init();
        // The form's own guess is France.
        env.set("TZ", "Europe/Paris");
    }
};

} // namespace

TEST_F(PhoneStepBeforeTheList, TheListArrivesLaterWithTheGuessAndFollowsANumberTypedMeanwhile)
{
    ASSERT_FALSE(core_auth::phone_countries_if_built()) << "something built the list before the test";
    auto step = auth::build_phone_step();
    EXPECT_FALSE(step.choice->listed);
    EXPECT_EQ(rows(step), 0u);
    EXPECT_FALSE(auth::offer_countries(step));

    // Typed before the list: nothing to move yet, and the text stays.
    gtk_editable_set_text(GTK_EDITABLE(step.entry.get()), "+44 20 7946 0000");
    EXPECT_EQ(text(step), "+44 20 7946 0000");
    EXPECT_FALSE(auth::chosen_country(step));

    // As the background job does.
    std::thread([] { core_auth::phone_countries(); }).join();
    ASSERT_TRUE(auth::offer_countries(step));
    const auto countries = core_auth::phone_countries();
    EXPECT_EQ(rows(step), countries.size());
    // The international number outranks the guess, and reads nationally.
    auto chosen = auth::chosen_country(step);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(countries[*chosen].region, "GB");
    EXPECT_EQ(text(step), "020 7946 0000");
    EXPECT_FALSE(step.choice->suggested);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(step.error.get())));
    // A second offer changes nothing.
    EXPECT_TRUE(auth::offer_countries(step));
    EXPECT_EQ(rows(step), countries.size());

    // A form built now has its list and guess at once; the guess is no
    // person's pick.
    auto later = auth::build_phone_step();
    EXPECT_TRUE(later.choice->listed);
    EXPECT_EQ(rows(later), countries.size());
    chosen = auth::chosen_country(later);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(countries[*chosen].region, "FR");
    EXPECT_TRUE(later.choice->suggested);
}
