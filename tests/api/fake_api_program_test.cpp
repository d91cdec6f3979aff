#include "account/provisioning/client.hpp"
#include "api/fetch.hpp"
#include "api/request.hpp"
#include "core/gobj.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

using namespace quendry;
using namespace std::chrono_literals;

namespace {

struct Empty {
    static constexpr std::string_view record_name = "Empty";
    static constexpr auto record_fields() { return std::tuple {}; }
};

// The fake device API program, run on the fixture routes.
class FakeApiProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto routes = std::string(std::getenv("QUENDRY_SOURCE_ROOT")) + "/tests/fixtures/api/routes.json";
        std::vector<char*> argv {
            const_cast<char*>(FAKE_API_BINARY), const_cast<char*>("--routes"), routes.data(), nullptr};
        int in_fd = -1, out_fd = -1;
        core::gobj::ErrorPtr error;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
            &pid_, &in_fd, &out_fd, nullptr, error.out()))
            << error.message();
        in_ = fdopen(in_fd, "w");
        out_ = fdopen(out_fd, "r");
        auto first = read_line();
        ASSERT_TRUE(first.starts_with("port=")) << first;
        base_url_ = "http://127.0.0.1:" + first.substr(5);
    }

    void TearDown() override
    {
        if (in_) fclose(in_); // end of input ends the program
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        if (out_) fclose(out_);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string read_line()
    {
        char buffer[8192];
        if (!fgets(buffer, sizeof buffer, out_)) return {};
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }

    GPid pid_ = 0;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    std::string base_url_;
};

} // namespace

TEST_F(FakeApiProgram, ServesTheFixtureRoutesAndLogsEachRequest)
{
    auto client = api::build_http_client(10s);
    auto provisioning = account::provisioning::new_client(base_url_);
    auto verified
        = account::provisioning::post_credential_action("verify", base_url_, provisioning.long_client, "cred-9", {});
    ASSERT_TRUE(verified) << api::debug_text(verified.error());
    EXPECT_TRUE(verified->ok);
    auto logged = nlohmann::json::parse(read_line());
    EXPECT_EQ(logged["method"], "POST");
    EXPECT_EQ(logged["path"], "/device/linux/verify");
    EXPECT_EQ(logged["headers"]["authorization"], "Bearer cred-9");

    auto profile = api::fetch<Empty>(
        client, api::make_request(api::Method::Get, base_url_, "/device/profile"), api::PLAIN_RULES, {});
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().kind, api::PageClientError::Kind::SignedOut);

    auto overview = api::fetch<Empty>(client,
        api::with_query(api::make_request(api::Method::Get, base_url_, "/device/money/overview"), {{"range", "year"}}),
        api::PLAIN_RULES, {});
    ASSERT_FALSE(overview);
    EXPECT_EQ(overview.error(), api::PageClientError::api(500, "unknown error"));
    read_line();
    EXPECT_EQ(nlohmann::json::parse(read_line())["query"], "range=year");
}
