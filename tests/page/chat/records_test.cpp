#include "api/decode.hpp"
#include "page/chat/records.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::chat {
namespace {

struct DecodeCase {
    const char* name;
    const char* body;
    std::optional<ChatTurn> turn; // none: malformed
};

TEST(ChatTurnDecode, Table)
{
    const DecodeCase cases[] = {
        {"only id and a running status", R"({"id":7,"status":"thinking"})", ChatTurn {7, "thinking", "", ""}},
        {"every field", R"({"id":7,"status":"failed","reply":"r","error":"e"})", ChatTurn {7, "failed", "r", "e"}},
        {"unknown keys are passed over", R"({"id":7,"extra":{"a":[1]},"status":"done"})", ChatTurn {7, "done", "", ""}},
        {"array form in order", R"([7,"done","hi","oops"])", ChatTurn {7, "done", "hi", "oops"}},
        {"array form without the trailing texts", R"([7,"running"])", ChatTurn {7, "running", "", ""}},
        {"largest id", R"({"id":18446744073709551615,"status":"done"})",
            ChatTurn {18446744073709551615u, "done", "", ""}},
        {"id as a string", R"({"id":"7","status":"done"})", std::nullopt},
        {"negative id", R"({"id":-1,"status":"done"})", std::nullopt},
        {"missing id", R"({"status":"done"})", std::nullopt},
        {"missing status", R"({"id":7})", std::nullopt},
        {"repeated key", R"({"id":7,"status":"done","id":8})", std::nullopt},
        {"null reply", R"({"id":7,"status":"done","reply":null})", std::nullopt},
        {"null error", R"({"id":7,"status":"done","error":null})", std::nullopt},
        {"not json", "<html>", std::nullopt},
    };
    for (const auto& c : cases) {
        auto turn = api::decode_answer<ChatTurn>(c.body);
        EXPECT_EQ(turn.has_value(), c.turn.has_value()) << c.name;
        if (turn && c.turn) {
            EXPECT_EQ(*turn, *c.turn) << c.name;
        }
    }
}

TEST(ChatTurnDecode, FixtureWithProseDecodes)
{
    auto turn = api::decode_answer<ChatTurn>(test::api_fixture("chat/turn-done-prose.json"));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->status, "done");
    EXPECT_TRUE(turn->reply.starts_with("# Your week\n"));
}

TEST(TurnStatus, OnlyTheFourFinalStatusesAreFinal)
{
    for (auto status : {"done", "failed", "expired", "cancelled"})
        EXPECT_TRUE(is_final_status(status)) << status;
    for (auto status : {"", "running", "pending", "Done", "done ", "queued"})
        EXPECT_FALSE(is_final_status(status)) << status;
}

TEST(ChatTurnRequestEncode, KeepsTheQuestionAsTyped)
{
    EXPECT_EQ(
        core::record::encode_compact(ChatTurnRequest {"  how did I sleep?\n"}), R"({"text":"  how did I sleep?\n"})");
}

} // namespace
} // namespace quendry::page::chat
