#include "page/chat/state.hpp"
#include "page/chat/texts.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quendry::page::chat {
namespace {

using Kind = api::PageClientError::Kind;

std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TurnEntry settled(std::string status, std::string reply, TurnPhase phase = TurnPhase::Following)
{
    return TurnEntry {.phase = phase, .id = 3, .question = "q", .status = std::move(status), .reply = std::move(reply)};
}

TEST(ChatQueries, CanSendByDraft)
{
    struct Case {
        const char* name;
        std::string draft;
        bool in_flight;
        bool can;
    };
    const Case cases[] = {
        {"plain question", "how did I sleep?", false, true},
        {"empty", "", false, false},
        {"spaces, tabs and line breaks", " \t\r\n \n", false, false},
        {"no-break and ideographic spaces", "\u00a0\u3000\u2028", false, false},
        {"4000 characters", repeat("a", 4000), false, true},
        {"4001 characters", repeat("a", 4001), false, false},
        {"4000 two-byte characters count once each", repeat("é", 4000), false, true},
        {"4001 four-byte characters", repeat("😀", 4001), false, false},
        {"a turn in flight", "next", true, false},
    };
    for (const auto& c : cases) {
        auto state = new_state();
        state.draft = c.draft;
        if (c.in_flight) state.turn = TurnEntry {.question = "q"};
        EXPECT_EQ(can_send(state), c.can) << c.name;
    }
}

TEST(ChatQueries, CounterLabel)
{
    EXPECT_EQ(composer_count_label(0), std::nullopt);
    EXPECT_EQ(composer_count_label(3499), std::nullopt);
    EXPECT_EQ(composer_count_label(3500), "3500/4000");
    EXPECT_EQ(composer_count_label(4001), "4001/4000");
    EXPECT_EQ(composer_count_label(4012), "4012/4000");
}

TEST(ChatQueries, NoticeTexts)
{
    struct Case {
        Notice notice;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {{NoticeKind::Conflict, "busy"}, "busy"},
        {{NoticeKind::Unprocessable, "too long"}, "too long"},
        {{NoticeKind::RateLimited, "slow down"}, "slow down"},
        {{NoticeKind::SignedOut}, std::nullopt},
        {{NoticeKind::NotOpen}, "Conversation is not open for this account."},
        {{NoticeKind::AiOff}, std::nullopt},
        {{NoticeKind::Unreachable}, "Could not reach quendry. Check your connection and try again."},
        {{NoticeKind::Unfinished}, "quendry couldn't finish that thought."},
        {{NoticeKind::None}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notice_text(c.notice), c.text) << static_cast<int>(c.notice.kind);
}

TEST(ChatQueries, TurnFailureKinds)
{
    struct Case {
        api::PageClientError error;
        Notice notice;
    };
    const Case cases[] = {
        {api::PageClientError::network("refused"), {NoticeKind::Unreachable}},
        {api::PageClientError::signed_out(), {NoticeKind::SignedOut}},
        {{Kind::Conflict, 0, "busy"}, {NoticeKind::Conflict, "busy"}},
        {{Kind::Unprocessable, 0, "bad"}, {NoticeKind::Unprocessable, "bad"}},
        {{Kind::RateLimited, 0, "slow"}, {NoticeKind::RateLimited, "slow"}},
        {{Kind::AiDeclined, 0, ""}, {NoticeKind::AiOff}},
        {api::PageClientError::api(403, "closed"), {NoticeKind::NotOpen}},
        {api::PageClientError::api(500, "oops"), {NoticeKind::Unfinished}},
        {api::PageClientError::malformed("x"), {NoticeKind::Unfinished}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(turn_failure_kind(c.error), c.notice) << static_cast<int>(c.error.kind);
}

TEST(ChatQueries, TurnOutcomes)
{
    struct Case {
        const char* name;
        TurnEntry entry;
        bool is_last;
        TurnOutcome outcome;
    };
    auto with = [](TurnEntry entry, SettleMark mark, std::string error = {}) {
        entry.mark = mark;
        entry.error = std::move(error);
        return entry;
    };
    const Case cases[] = {
        {"done shows its reply", with(settled("done", "hi"), SettleMark::Settled), true, {OutcomeKind::Answered, "hi"}},
        {"failed with the server's words", with(settled("failed", ""), SettleMark::Settled, "no data"), true,
            {OutcomeKind::Failed, "no data"}},
        {"failed without words", with(settled("failed", ""), SettleMark::Settled), true,
            {OutcomeKind::Failed, "quendry couldn't finish that thought."}},
        {"expired", with(settled("expired", "x"), SettleMark::Settled), true, {OutcomeKind::Expired}},
        {"cancelled", with(settled("cancelled", "x"), SettleMark::Settled), true, {OutcomeKind::Cancelled}},
        {"gone", with(settled("running", "x"), SettleMark::Gone), true, {OutcomeKind::NoLongerAvailable}},
        {"gave up, last", with(settled("running", ""), SettleMark::GaveUp), true, {OutcomeKind::Pending, "", true}},
        {"gave up, not last", with(settled("running", ""), SettleMark::GaveUp), false,
            {OutcomeKind::Pending, "", false}},
        {"declined", with(settled("running", ""), SettleMark::Declined), true, {OutcomeKind::Pending, "", true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(turn_outcome(c.entry, c.is_last), c.outcome) << c.name;
}

TEST(ChatQueries, ViewFlagsAndAskAgain)
{
    auto state = new_state();
    EXPECT_EQ(view_flags(state), (ViewFlags {true, true}));
    state.ai_off = true;
    EXPECT_EQ(view_flags(state), (ViewFlags {false, false}));
    state.ai_off = false;
    state.notice = {NoticeKind::AiOff};
    EXPECT_EQ(view_flags(state), (ViewFlags {false, false}));
    state.notice = {};
    state.transcript.push_back(settled("done", "hi"));
    EXPECT_EQ(view_flags(state), (ViewFlags {false, true}));

    EXPECT_TRUE(ask_again_visible(settled("done", "hi"), {}, false));
    EXPECT_FALSE(ask_again_visible(settled("done", ""), {}, false));
    EXPECT_FALSE(ask_again_visible(settled("failed", "hi"), {}, false));
    EXPECT_FALSE(ask_again_visible(settled("done", "hi"), {}, true));
    EXPECT_FALSE(ask_again_visible(settled("done", "hi"), {NoticeKind::AiOff}, false));
}

// The transition table: each case starts from a fresh state, runs its steps
// and checks where the conversation ended up.
struct Transition {
    const char* name;
    std::function<void(ChatState&)> steps;
    std::function<void(const ChatState&)> check;
};

ChatTurn answer(std::uint64_t id, std::string status, std::string reply = {})
{
    return ChatTurn {id, std::move(status), std::move(reply), ""};
}

std::uint64_t ask(ChatState& state, std::string question)
{
    state.draft = std::move(question);
    return begin_turn(state).request;
}

TEST(ChatTransitions, Table)
{
    const Transition cases[] = {
        {"send moves the draft into a sending turn",
            [](ChatState& s) {
                s.notice = {NoticeKind::Unreachable};
                auto started = (s.draft = " hi ", begin_turn(s));
                EXPECT_EQ(started, (Started {1, " hi "}));
            },
            [](const ChatState& s) {
                ASSERT_TRUE(s.turn);
                EXPECT_EQ(s.turn->phase, TurnPhase::Sending);
                EXPECT_EQ(s.turn->question, " hi ");
                EXPECT_EQ(s.draft, "");
                EXPECT_EQ(s.notice.kind, NoticeKind::None);
                EXPECT_FALSE(can_send(s));
            }},
        {"pending then polled to done",
            [](ChatState& s) {
                auto r = ask(s, "q");
                EXPECT_EQ(apply_sent(s, r, answer(9, "running")), std::nullopt);
                apply_polled(s, r, 9, answer(9, "running", "half"));
                EXPECT_EQ(s.turn->reply, "half");
                apply_polled(s, r, 9, answer(9, "done", "whole"));
            },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                ASSERT_EQ(s.transcript.size(), 1u);
                EXPECT_EQ(turn_outcome(s.transcript[0], true), (TurnOutcome {OutcomeKind::Answered, "whole"}));
            }},
        {"create answered final settles at once", [](ChatState& s) { apply_sent(s, ask(s, "q"), answer(9, "failed")); },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                ASSERT_EQ(s.transcript.size(), 1u);
                EXPECT_EQ(s.transcript[0].mark, SettleMark::Settled);
            }},
        {"failed create with a blank composer puts the question back",
            [](ChatState& s) { apply_sent(s, ask(s, "q?"), std::unexpected(api::PageClientError::network("x"))); },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                EXPECT_TRUE(s.transcript.empty());
                EXPECT_EQ(s.draft, "q?");
                EXPECT_EQ(s.kept_draft, "q?");
                EXPECT_EQ(s.notice.kind, NoticeKind::Unreachable);
            }},
        {"failed create with new text in the composer drops the question",
            [](ChatState& s) {
                auto r = ask(s, "q?");
                s.draft = "something new";
                apply_sent(s, r, std::unexpected(api::PageClientError {Kind::Conflict, 0, "busy"}));
            },
            [](const ChatState& s) {
                EXPECT_EQ(s.draft, "something new");
                EXPECT_FALSE(s.kept_draft);
                EXPECT_EQ(s.notice, (Notice {NoticeKind::Conflict, "busy"}));
            }},
        {"stop before the id is known defers the delete",
            [](ChatState& s) {
                auto r = ask(s, "q");
                EXPECT_EQ(stop_turn(s), std::nullopt);
                EXPECT_EQ(s.turn->stop, StopState::Requested);
                EXPECT_EQ(stop_turn(s), std::nullopt);
                EXPECT_EQ(apply_sent(s, r, answer(9, "running")), (DeferredStop {9}));
            },
            [](const ChatState& s) {
                ASSERT_TRUE(s.turn);
                EXPECT_EQ(s.turn->phase, TurnPhase::Following);
                EXPECT_EQ(s.turn->stop, StopState::Stopping);
            }},
        {"stop before the id, create answers final: nothing to stop",
            [](ChatState& s) {
                auto r = ask(s, "q");
                stop_turn(s);
                EXPECT_EQ(apply_sent(s, r, answer(9, "done", "a")), std::nullopt);
            },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                EXPECT_EQ(s.transcript.at(0).status, "done");
            }},
        {"stop before the id, create fails: the turn shows as stopped",
            [](ChatState& s) {
                auto r = ask(s, "q");
                stop_turn(s);
                apply_sent(s, r, std::unexpected(api::PageClientError::network("x")));
            },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                ASSERT_EQ(s.transcript.size(), 1u);
                EXPECT_EQ(turn_outcome(s.transcript[0], true).kind, OutcomeKind::Cancelled);
                EXPECT_EQ(s.draft, "");
                EXPECT_EQ(s.notice.kind, NoticeKind::None);
            }},
        {"stop before the id, create declined: cancelled and AI off",
            [](ChatState& s) {
                auto r = ask(s, "q");
                stop_turn(s);
                apply_sent(s, r, std::unexpected(api::PageClientError {Kind::AiDeclined, 0, ""}));
            },
            [](const ChatState& s) {
                EXPECT_EQ(s.transcript.at(0).status, "cancelled");
                EXPECT_EQ(s.notice.kind, NoticeKind::AiOff);
                EXPECT_FALSE(view_flags(s).composer_enabled);
            }},
        {"stop while following, answered 404: cancelled",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                EXPECT_EQ(stop_turn(s), 9u);
                apply_stop_result(s, r, 9, std::unexpected(api::PageClientError::api(404, "Not Found")));
            },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                EXPECT_EQ(turn_outcome(s.transcript.at(0), true).kind, OutcomeKind::Cancelled);
            }},
        {"stop answered with a final turn settles it",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                stop_turn(s);
                apply_stop_result(s, r, 9, answer(9, "cancelled"));
            },
            [](const ChatState& s) { EXPECT_EQ(turn_outcome(s.transcript.at(0), true).kind, OutcomeKind::Cancelled); }},
        {"stop answered with a running turn fails, Retry stops again",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                stop_turn(s);
                apply_stop_result(s, r, 9, answer(9, "running", "more"));
                EXPECT_EQ(s.turn->stop, StopState::Failed);
                EXPECT_EQ(s.turn->reply, "more");
                EXPECT_EQ(stop_turn(s), std::nullopt);
                EXPECT_EQ(retry_stop(s), 9u);
            },
            [](const ChatState& s) { EXPECT_EQ(s.turn->stop, StopState::Stopping); }},
        {"stop that fails on the network leaves the turn with Retry",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                stop_turn(s);
                apply_stop_result(s, r, 9, std::unexpected(api::PageClientError::network("x")));
            },
            [](const ChatState& s) { EXPECT_EQ(s.turn->stop, StopState::Failed); }},
        {"a poll after the turn settled is ignored",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                apply_polled(s, r, 9, answer(9, "done", "a"));
                apply_polled(s, r, 9, answer(9, "running", "late"));
            },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                EXPECT_EQ(s.transcript.at(0).reply, "a");
            }},
        {"events with an old request number or another id change nothing",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r + 1, answer(9, "done"));
                apply_sent(s, r, answer(9, "running"));
                apply_polled(s, r - 1, 9, answer(9, "done"));
                apply_polled(s, r, 8, answer(8, "done"));
                apply_stop_result(s, r, 8, answer(8, "cancelled"));
                apply_follow_end(s, r - 1, 9, FollowOutcome::Gone);
            },
            [](const ChatState& s) {
                ASSERT_TRUE(s.turn);
                EXPECT_EQ(s.turn->status, "running");
                EXPECT_TRUE(s.transcript.empty());
            }},
        {"following gave up: Check again takes the turn back",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                apply_follow_end(s, r, 9, FollowOutcome::GaveUp);
                EXPECT_TRUE(check_again_visible(s));
                EXPECT_EQ(resume_last_turn(s), (Resumed {r + 1, 9}));
            },
            [](const ChatState& s) {
                ASSERT_TRUE(s.turn);
                EXPECT_EQ(s.turn->phase, TurnPhase::Following);
                EXPECT_EQ(s.turn->stop, StopState::None);
                EXPECT_TRUE(s.transcript.empty());
                EXPECT_FALSE(check_again_visible(s));
            }},
        {"Check again is refused while AI is off",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                apply_follow_end(s, r, 9, FollowOutcome::GaveUp);
                s.ai_off = true;
                EXPECT_FALSE(check_again_visible(s));
                EXPECT_EQ(resume_last_turn(s), std::nullopt);
            },
            [](const ChatState& s) { EXPECT_EQ(s.transcript.size(), 1u); }},
        {"Check again is refused for a turn that never got an id",
            [](ChatState& s) {
                s.transcript.push_back(settled("", "", TurnPhase::Sending));
                s.transcript.back().mark = SettleMark::GaveUp;
                EXPECT_EQ(resume_last_turn(s), std::nullopt);
            },
            [](const ChatState& s) { EXPECT_EQ(s.transcript.size(), 1u); }},
        {"a read answered 404 marks the turn gone",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                apply_follow_end(s, r, 9, FollowOutcome::Gone);
            },
            [](const ChatState& s) {
                EXPECT_EQ(turn_outcome(s.transcript.at(0), true).kind, OutcomeKind::NoLongerAvailable);
            }},
        {"following declined switches the page to AI off",
            [](ChatState& s) {
                auto r = ask(s, "q");
                apply_sent(s, r, answer(9, "running"));
                apply_follow_end(s, r, 9, FollowOutcome::Declined);
            },
            [](const ChatState& s) {
                EXPECT_EQ(s.transcript.at(0).mark, SettleMark::Declined);
                EXPECT_EQ(s.notice.kind, NoticeKind::AiOff);
                EXPECT_FALSE(check_again_visible(s));
            }},
        {"Ask again repeats an answered question; the transcript stays",
            [](ChatState& s) {
                s.transcript.push_back(settled("done", "a"));
                s.transcript.back().question = "again?";
                EXPECT_EQ(reask_turn(s, 0), (Started {1, "again?"}));
            },
            [](const ChatState& s) {
                ASSERT_TRUE(s.turn);
                EXPECT_EQ(s.turn->question, "again?");
                EXPECT_EQ(s.transcript.size(), 1u);
            }},
        {"Ask again is refused with text in the composer, out of range or unanswered",
            [](ChatState& s) {
                s.transcript.push_back(settled("done", "a"));
                s.transcript.push_back(settled("failed", ""));
                s.draft = "typing";
                EXPECT_EQ(reask_turn(s, 0), std::nullopt);
                s.draft = "  ";
                EXPECT_EQ(reask_turn(s, 1), std::nullopt);
                EXPECT_EQ(reask_turn(s, 2), std::nullopt);
            },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                EXPECT_EQ(current_request(s), 0u);
            }},
        {"a prompt lands only in an empty composer that is on",
            [](ChatState& s) {
                EXPECT_EQ(place_prompt(s, "How was my week?"), PlacePrompt::Placed);
                EXPECT_EQ(place_prompt(s, "other"), PlacePrompt::KeptDraft);
                s.ai_off = true;
                EXPECT_EQ(place_prompt(s, "other"), PlacePrompt::ComposerOff);
            },
            [](const ChatState& s) { EXPECT_EQ(s.draft, "How was my week?"); }},
        {"an account change empties everything and makes running jobs stale",
            [](ChatState& s) {
                s.transcript.push_back(settled("done", "a"));
                auto r = ask(s, "q");
                s.draft = "half typed";
                s.ai_off = true;
                s.kept_draft = "k";
                reset_state(s);
                apply_sent(s, r, answer(9, "running"));
            },
            [](const ChatState& s) {
                EXPECT_FALSE(s.turn);
                EXPECT_TRUE(s.transcript.empty());
                EXPECT_EQ(s.draft, "");
                EXPECT_FALSE(s.kept_draft);
                EXPECT_FALSE(s.ai_off);
                EXPECT_TRUE(s.clear_composer);
                EXPECT_EQ(current_request(s), 2u);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = new_state();
        c.steps(state);
        c.check(state);
    }
}

TEST(ChatSend, ADraftIsTakenOnlyWhenATurnBegins)
{
    struct Case {
        const char* name;
        std::string draft;
        bool credential;
        bool begins;
    };
    const Case cases[] = {
        {"signed in", "hello", true, true},
        {"no credential keeps the draft", "hello", false, false},
        {"blank draft", "  ", true, false},
        {"too long", repeat("a", 4001), true, false},
    };
    for (const auto& c : cases) {
        auto state = new_state();
        state.draft = c.draft;
        auto started = send_draft(state, c.credential);
        EXPECT_EQ(started.has_value(), c.begins) << c.name;
        EXPECT_EQ(state.draft, c.begins ? "" : c.draft) << c.name;
        EXPECT_EQ(state.turn.has_value(), c.begins) << c.name;
        EXPECT_EQ(current_request(state), c.begins ? 1u : 0u) << c.name;
    }
}

TEST(ChatTexts, OutcomeLines)
{
    struct Case {
        TurnOutcome outcome;
        std::optional<std::string_view> line;
    };
    const Case cases[] = {
        {{OutcomeKind::Answered, "a"}, std::nullopt},
        {{OutcomeKind::Failed, "f"}, std::nullopt},
        {{OutcomeKind::Expired},
            "quendry is still thinking. This answer will be waiting on your phone and in the browser."},
        {{OutcomeKind::Cancelled}, "You stopped this."},
        {{OutcomeKind::Pending, "", true}, "Still working \u2014 check back in a moment."},
        {{OutcomeKind::Pending, "", false}, "Stopped waiting for this answer."},
        {{OutcomeKind::NoLongerAvailable}, "This answer is no longer available here."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome_line(c.outcome), c.line) << static_cast<int>(c.outcome.kind);
}

TEST(ChatTexts, WhatTheTurnInFlightShows)
{
    struct Case {
        const char* name;
        TurnEntry turn;
        InFlightShows shows;
    };
    const Case cases[] = {
        {"no answer yet", {.question = "q"}, InFlightShows::Nothing},
        {"status without reply", {.question = "q", .status = "running"}, InFlightShows::StillWriting},
        {"partial reply", {.question = "q", .status = "running", .reply = "so"}, InFlightShows::PartialAnswer},
        {"stop requested hides the reply",
            {.question = "q", .status = "running", .reply = "so", .stop = StopState::Requested},
            InFlightShows::Stopping},
        {"stopping", {.question = "q", .status = "running", .stop = StopState::Stopping}, InFlightShows::Stopping},
        {"a failed stop shows the reply again",
            {.question = "q", .status = "running", .reply = "so", .stop = StopState::Failed},
            InFlightShows::PartialAnswer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(in_flight_shows(c.turn), c.shows) << c.name;
}

} // namespace
} // namespace quendry::page::chat
