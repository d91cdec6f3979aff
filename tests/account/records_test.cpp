#include "account/auth/records.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using namespace quendry::account::auth;
using core::record::decode;

namespace {

const std::string FULL = R"({"name":"Ada","handle":"+15550100","region":"US","timezone":"America/New_York",
"timezone_source":"device","status":"active","wearable_priority":"ring","morning_recap":true,"env_briefings":false,
"twin_reads_correspondence":true,"birth_date_set":true,"ai_processing":"granted",
"deletion_scheduled_for":"2026-01-01T00:00:00Z"})";

std::string without(std::string_view key)
{
    auto json = nlohmann::json::parse(FULL);
    json.erase(std::string(key));
    return json.dump();
}

} // namespace

TEST(AccountRecords, ProfileDecodes)
{
    auto profile = decode<ProfileOut>(FULL);
    ASSERT_TRUE(profile) << profile.error().message();
    EXPECT_EQ(profile->name, "Ada");
    EXPECT_EQ(profile->handle, "+15550100");
    EXPECT_EQ(profile->ai_processing, AiChoice::Granted);
    EXPECT_TRUE(profile->birth_date_set);
    EXPECT_EQ(profile->deletion_scheduled_for, "2026-01-01T00:00:00Z");
}

TEST(AccountRecords, ProfileOptionalAndDefaultedFields)
{
    for (const char* key : {"ai_processing", "handle", "deletion_scheduled_for"}) {
        auto profile = decode<ProfileOut>(without(key));
        ASSERT_TRUE(profile) << key;
        auto json = nlohmann::json::parse(FULL);
        json[key] = nullptr;
        auto nulled = decode<ProfileOut>(json.dump());
        ASSERT_TRUE(nulled) << key;
    }
    EXPECT_FALSE(decode<ProfileOut>(without("ai_processing"))->ai_processing);

    for (const char* key : {"timezone", "timezone_source", "wearable_priority"}) {
        auto profile = decode<ProfileOut>(without(key));
        ASSERT_TRUE(profile) << key;
    }
    auto bare = decode<ProfileOut>(without("twin_reads_correspondence"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->twin_reads_correspondence);
    EXPECT_FALSE(decode<ProfileOut>(without("birth_date_set"))->birth_date_set);
    EXPECT_EQ(decode<ProfileOut>(without("timezone"))->timezone, "");

    for (const char* key : {"name", "region", "status", "morning_recap", "env_briefings"})
        EXPECT_FALSE(decode<ProfileOut>(without(key))) << key;
}

TEST(AccountRecords, ProfileStrictness)
{
    auto upper = nlohmann::json::parse(FULL);
    upper["ai_processing"] = "GRANTED";
    EXPECT_FALSE(decode<ProfileOut>(upper.dump()));
    auto extra = nlohmann::json::parse(FULL);
    extra["something_new"] = {1, 2};
    EXPECT_TRUE(decode<ProfileOut>(extra.dump()));
    EXPECT_FALSE(decode<ProfileOut>(R"({"name":"a","name":"b","region":"US","status":"s","morning_recap":true,)"
                                    R"("env_briefings":true})"));
}

TEST(AccountRecords, SmallAnswers)
{
    EXPECT_TRUE(decode<BirthDateSet>(R"({"birth_date_set":false})"));
    EXPECT_FALSE(decode<BirthDateSet>("{}"));
    EXPECT_EQ(decode<ProvisionResponse>(R"({"credential":"abc"})")->credential, "abc");
    EXPECT_FALSE(decode<ProvisionResponse>("{}"));
    EXPECT_FALSE(decode<ProvisionResponse>("not json"));
    EXPECT_EQ(decode<DeletionScheduled>(R"({"deletion_scheduled_for":"x"})")->deletion_scheduled_for, "x");
    EXPECT_FALSE(decode<DeletionScheduled>(R"({"deletion_scheduled_for":null})"));
}
