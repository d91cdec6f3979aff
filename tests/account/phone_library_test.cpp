// The phone-number library lives in its own module: the window program does
// not need it to start, and the module, loaded on demand, answers.
#include "account/auth/phone_library/load.hpp"

#include "support/process.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quendry::account::auth;

TEST(PhoneLibrary, TheWindowProgramStartsWithoutThePhoneNumberLibrary)
{
    quendry::test::TempEnv env;
    // The window program is found beside the quendry binary. LD_TRACE_LOADED_OBJECTS makes the
    // glibc loader print the libraries the program would load and exit without running it.
    const auto window = std::filesystem::path(quendry::test::quendry_binary()).parent_path() / "quendry-window";
    // The dynamic loader lists everything the program would load, then stops.
    env.set("LD_TRACE_LOADED_OBJECTS", "1");
    auto result = quendry::test::run_process({window.string()});
    // Unsets the variable so that later processes started by this test run normally.
    env.set("LD_TRACE_LOADED_OBJECTS", std::nullopt);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // The output must name GTK 4 but none of the phone-number library or the libraries listed
    // after it.
    EXPECT_NE(result.out.find("libgtk-4"), std::string::npos) << result.out;
    for (auto* library : {"libphonenumber", "libprotobuf", "libicu", "libabsl"})
        EXPECT_EQ(result.out.find(library), std::string::npos) << library << " in\n" << result.out;
}

TEST(PhoneLibrary, TheLoadedModuleParsesAndFormatsANumber)
{
    // calls() loads the module on demand. An unknown region gives calling code 0 rather than a
    // failure.
    const auto calls = phone_library::calls();
    ASSERT_TRUE(calls);
    EXPECT_EQ((*calls)->calling_code("GB"), 44);
    EXPECT_EQ((*calls)->calling_code("ZZ"), 0);

    struct Case {
        const char* text;
        const char* region;
        bool parses;
        bool valid;
        bool code_in_text;
        const char* national; // checked for valid numbers only
        const char* e164;
    };
    // A number with its own + code parses even under the unknown region ZZ, while a national
    // number needs a real region to parse. A number that is too short parses but is invalid, so
    // only its validity and code flags are checked.
    const Case cases[] = {
        {"+44 20 7946 0000", "ZZ", true, true, true, "020 7946 0000", "+442079460000"},
        {"020 7946 0000", "GB", true, true, false, "020 7946 0000", "+442079460000"},
        {"(202) 555-0143", "US", true, true, false, "(202) 555-0143", "+12025550143"},
        {"+44 20 79", "GB", true, false, true, "", ""},
        {"020 7946 0000", "ZZ", false, false, false, "", ""},
        {"", "GB", false, false, false, "", ""},
    };
    for (const auto& c : cases) {
        auto parsed = (*calls)->parse(c.text, c.region);
        ASSERT_EQ(parsed.has_value(), c.parses) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->valid, c.valid) << c.text;
        EXPECT_EQ(parsed->code_in_text, c.code_in_text) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(parsed->national, c.national) << c.text;
        EXPECT_EQ(parsed->e164, c.e164) << c.text;
    }
}
