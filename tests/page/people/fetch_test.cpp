/*
 * Drives the people page's fetch controls against a fake API and checks what they expose after
 * each step. PersonControl opens one person by id and asks for two parts, a card and a rhythm,
 * each with its own status, and take_gone reports a 404 on either part once. DirectoryControl
 * posts one directory query at a time and keeps filter and search changes made in flight for the
 * next request. Each fixture fills the shared credential cell before building its control, and
 * resetting that cell and then ticking the fetch clears what the control holds.
 */
#include "page/people/fetch.hpp"
#include "page/people/page_tick.hpp"
#include "support/fake_api.hpp"
#include "support/patience.hpp"
#include "support/pump.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::people {
namespace {

using namespace std::chrono;

// Upper bound on waiting for the fake API to receive a given number of requests; the asserted
// wait_for_requests calls fail once it runs out.
const auto LIMIT = test::patience(seconds(30));

// Only an optional single sign and decimal digits form an id. Whitespace, a second sign, hex,
// exponents and trailing text are refused, as is any value past the int64 range, such as
// 9223372036854775808, one above INT64_MAX.
TEST(PeopleFetch, PersonIdIsStrictSignedDecimal)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> id;
    };
    for (auto [text, id] : {Case {"42", 42}, Case {"+5", 5}, Case {"-3", -3}, Case {"0", 0},
             Case {"9223372036854775807", INT64_MAX}, Case {"-9223372036854775808", INT64_MIN},
             Case {"9223372036854775808", std::nullopt}, Case {"abc", std::nullopt}, Case {"", std::nullopt},
             Case {"+", std::nullopt}, Case {"-", std::nullopt}, Case {"12a", std::nullopt}, Case {" 12", std::nullopt},
             Case {"+-1", std::nullopt}, Case {"0x10", std::nullopt}, Case {"1e3", std::nullopt}}) {
        EXPECT_EQ(parse_person_id(text), id) << text;
    }
}

class PersonFetchTest : public test::IsolatedTest {
protected:
    // The credential is filled before the control is built, so the control starts signed in.
    void SetUp() override
    {
        *credential = core::SecretString("cred-p");
        control.emplace(*new_client(api.base_url()), credential);
    }
    // Lets any stalled response go so no request is left held when the test ends.
    void TearDown() override { api.release_stalls(); }

    // Scripts both GET answers for one person; only the card answer can be stalled, and the rhythm
    // always answers at once.
    void script(
        std::int64_t id, const char* card, int card_status, const char* rhythm, int rhythm_status, bool stall = false)
    {
        api.script("GET", person_card_path(id),
            test::Script {.status = card_status, .body = test::api_fixture(card), .stall = stall});
        api.script(
            "GET", person_rhythm_path(id), test::Script {.status = rhythm_status, .body = test::api_fixture(rhythm)});
    }
    // Pumps the fetch until its slot stops loading and returns whether that happened; tests assert
    // it before calling data(), which dereferences the held value.
    bool settled()
    {
        return test::pump_until(control->fetch(), [&] { return !control->fetch().slot().loading(); });
    }
    const PersonData& data() const { return *control->fetch().slot().data(); }

    test::FakeApi api;
    common::CredentialCell credential = common::new_credential_cell();
    std::optional<PersonControl> control;
};

// A 500 on the rhythm marks only that part Failed and does not mean the person is gone; the card
// request goes out before the rhythm request.
TEST_F(PersonFetchTest, CardLoadedRhythmFailed)
{
    script(42, "people/card.json", 200, "people/error-gone.json", 500);
    control->open(42);
    ASSERT_TRUE(settled());
    EXPECT_EQ(control->statuses(), (PersonStatuses {FetchStatus::Loaded, FetchStatus::Failed}));
    EXPECT_TRUE(data().card);
    EXPECT_FALSE(data().rhythm);
    EXPECT_FALSE(control->take_gone());
    auto sent = api.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].raw_path, "/device/people/42/card");
    EXPECT_EQ(sent[1].raw_path, "/device/people/42/rhythm");
}

// take_gone is one-shot: true once after a 404 on either part, then false until another 404. The
// second open shows that a 404 on the card alone counts too, with the rhythm still Loaded.
TEST_F(PersonFetchTest, EitherPartAnswering404MeansGone)
{
    script(7, "people/card.json", 200, "people/error-gone.json", 404);
    control->open(7);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(control->take_gone());
    EXPECT_FALSE(control->take_gone());

    script(8, "people/error-gone.json", 404, "people/rhythm.json", 200);
    control->open(8);
    ASSERT_TRUE(settled());
    EXPECT_EQ(control->statuses(), (PersonStatuses {FetchStatus::Failed, FetchStatus::Loaded}));
    EXPECT_TRUE(control->take_gone());
}

// The card shows as soon as it answers; the rhythm, slow to come, does not
// hold it back, on a first open and on a refresh alike.
TEST_F(PersonFetchTest, TheCardShowsWhileTheRhythmIsStillOnItsWay)
{
    struct Case {
        const char* what;
        int card_status;
        PersonStatuses while_waiting;
    };
    const Case cases[] = {
        {"open", 200, {FetchStatus::Loaded, FetchStatus::NotLoaded}},
        {"refresh", 200, {FetchStatus::Loaded, FetchStatus::Refreshing}},
        {"refresh, card failing", 500, {FetchStatus::Failed, FetchStatus::Refreshing}},
    };
    // The cases share one control, so the refreshes reuse person 42 from the open case; in the
    // failing-card case the card from the earlier case is still held, which is why data().card
    // keeps id 42.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = c.card_status == 200 ? "people/card.json" : "people/error-gone.json";
        api.script(
            "GET", person_card_path(42), test::Script {.status = c.card_status, .body = test::api_fixture(card)});
        api.script("GET", person_rhythm_path(42),
            test::Script {.body = test::api_fixture("people/rhythm.json"), .stall = true});
        auto sent = api.requests().size();
        if (std::string_view(c.what) == "open") {
            control->open(42);
        } else {
            ASSERT_TRUE(control->refresh());
        }
        // While the rhythm is held, the card's status is already final but the slot as a whole
        // still reports loading.
        ASSERT_TRUE(test::pump_until(control->fetch(), [&] { return control->statuses() == c.while_waiting; }));
        EXPECT_TRUE(control->fetch().slot().loading());
        EXPECT_TRUE(data().card);
        EXPECT_EQ(data().card->person.id, 42);
        // Waiting until both new requests have reached the fake API makes the release below reach
        // the stalled rhythm instead of coming before it.
        ASSERT_TRUE(api.wait_for_requests(sent + 2, LIMIT));
        api.release_stalls();
        ASSERT_TRUE(settled());
        EXPECT_EQ(control->statuses().rhythm, FetchStatus::Loaded);
        EXPECT_EQ(control->statuses().card, c.while_waiting.card);
        EXPECT_TRUE(data().rhythm);
    }
    EXPECT_FALSE(control->take_gone());
}

TEST_F(PersonFetchTest, APersonGoneOnBothPartsIsSaidOnce)
{
    script(5, "people/error-gone.json", 404, "people/error-gone.json", 404);
    control->open(5);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(control->take_gone());
    EXPECT_FALSE(control->take_gone());
    EXPECT_EQ(control->statuses(), (PersonStatuses {FetchStatus::Failed, FetchStatus::Failed}));
}

// A refresh is refused with no person opened and while a request is in flight. When both parts of
// a refresh fail, the earlier card, rhythm and person are kept and both parts show Failed. The
// three requests awaited are the two of the open plus the stalled card of the refresh.
TEST_F(PersonFetchTest, RefreshKeepsThePersonAndFailsOverIt)
{
    EXPECT_FALSE(control->refresh()); // nobody to refresh yet
    script(42, "people/card.json", 200, "people/rhythm.json", 200);
    control->open(42);
    EXPECT_FALSE(control->refresh()); // one request at a time
    ASSERT_TRUE(settled());
    EXPECT_EQ(control->statuses(), (PersonStatuses {FetchStatus::Loaded, FetchStatus::Loaded}));

    script(42, "people/card.json", 500, "people/rhythm.json", 503, true);
    ASSERT_TRUE(control->refresh());
    EXPECT_FALSE(control->refresh());
    EXPECT_EQ(control->statuses(), (PersonStatuses {FetchStatus::Refreshing, FetchStatus::Refreshing}));
    ASSERT_TRUE(api.wait_for_requests(3, LIMIT));
    api.release_stalls();
    ASSERT_TRUE(settled());
    EXPECT_EQ(control->statuses(), (PersonStatuses {FetchStatus::Failed, FetchStatus::Failed}));
    EXPECT_EQ(data().card->person.id, 42);
    EXPECT_TRUE(data().rhythm);
    EXPECT_EQ(control->person(), 42);
}

// Person 1's card is still held at the fake API when person 2 is opened; the card-bare fixture
// carries person id 9, so seeing 9 shows the data came from the second open and the first answer
// was dropped.
TEST_F(PersonFetchTest, OpeningAnotherDropsTheFirstAndSignOutForgets)
{
    script(1, "people/card.json", 200, "people/rhythm.json", 200, true);
    control->open(1);
    ASSERT_TRUE(api.wait_for_requests(1, LIMIT));
    script(2, "people/card-bare.json", 200, "people/rhythm.json", 200);
    control->open(2);
    api.release_stalls();
    ASSERT_TRUE(settled());
    EXPECT_EQ(control->person(), 2);
    EXPECT_EQ(data().card->person.id, 9);

    // Clearing the credential and ticking the fetch forgets the person, the data and both
    // statuses; after that, open sends nothing, so the slot never starts loading.
    credential->reset();
    control->fetch().tick();
    EXPECT_FALSE(control->person());
    EXPECT_FALSE(control->fetch().slot().data());
    EXPECT_EQ(control->statuses(), (PersonStatuses {}));
    control->open(3); // signed out: nothing is asked
    EXPECT_FALSE(control->fetch().slot().loading());
}

class DirectoryFetchTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        *credential = core::SecretString("cred-d");
        control.emplace(*new_client(api.base_url()), credential);
    }
    void TearDown() override { api.release_stalls(); }

    bool settled()
    {
        return test::pump_until(control->fetch(), [&] { return !control->fetch().slot().loading(); });
    }

    test::FakeApi api;
    common::CredentialCell credential = common::new_credential_cell();
    std::optional<DirectoryControl> control;
};

// Filter and search changes made while the first post is stalled return false but are remembered:
// no second request goes out, and the next search_changed posts the last filter, Exchanges as
// two_way, with Ad as the name prefix. Sign-out resets the query to its default and leaves nothing
// to post.
TEST_F(DirectoryFetchTest, ChangesInFlightAreKeptForTheNextRequest)
{
    api.script("POST", "/device/people/directory",
        test::Script {.body = test::api_fixture("people/directory.json"), .stall = true});
    ASSERT_TRUE(control->load_if_needed());
    EXPECT_FALSE(control->set_filter(ExchangeFilter::Inbound));
    EXPECT_FALSE(control->set_filter(ExchangeFilter::Exchanges));
    EXPECT_FALSE(control->set_search("Ad"));
    ASSERT_TRUE(api.wait_for_requests(1, LIMIT));
    api.release_stalls();
    ASSERT_TRUE(settled());
    EXPECT_EQ(api.requests().size(), 1u);
    EXPECT_FALSE(control->load_if_needed()); // a page is held

    api.script("POST", "/device/people/directory", test::Script {.body = test::api_fixture("people/directory.json")});
    ASSERT_TRUE(control->search_changed());
    ASSERT_TRUE(settled());
    EXPECT_EQ(api.last_request()->body,
        R"({"display_name_prefix":"Ad","exchange":["two_way"],"sort":"directory","limit":20,"include_totals":true})");

    credential->reset();
    control->fetch().tick();
    EXPECT_EQ(control->query(), DirectoryQuery {});
    EXPECT_FALSE(control->search_changed());
}

// A failing refresh moves the slot through Refreshing to Failed while the three people of the
// earlier page stay held.
TEST_F(DirectoryFetchTest, FailedRefreshKeepsThePage)
{
    api.script("POST", "/device/people/directory", test::Script {.body = test::api_fixture("people/directory.json")});
    ASSERT_TRUE(control->load_if_needed());
    ASSERT_TRUE(settled());
    api.script("POST", "/device/people/directory", test::Script {.status = 502, .body = "bad gateway"});
    ASSERT_TRUE(control->search_changed());
    EXPECT_EQ(control->fetch().slot().status(), FetchStatus::Refreshing);
    ASSERT_TRUE(settled());
    EXPECT_EQ(control->fetch().slot().status(), FetchStatus::Failed);
    EXPECT_EQ(control->fetch().slot().data()->people.size(), 3u);
}

} // namespace
} // namespace quendry::page::people

namespace quendry::page::people {
namespace {

// Names match exactly, so a capitalised or empty name gives None.
TEST(PeoplePageTick, SectionsByName)
{
    EXPECT_EQ(section_from_name("directory"), PeopleSection::Directory);
    EXPECT_EQ(section_from_name("patterns"), PeopleSection::Patterns);
    EXPECT_EQ(section_from_name("linking"), PeopleSection::Linking);
    EXPECT_EQ(section_from_name("Directory"), PeopleSection::None);
    EXPECT_EQ(section_from_name(""), PeopleSection::None);
}

// Each arm restarts the count, so after the second arm three ticks stay quiet and the fourth fires
// with the text trimmed, then disarms. The result is nested: an outer value means the debounce
// fired, and for blank or whitespace-only text the inner value is empty, which clears the search.
TEST(PeoplePageTick, SearchFiresOnTheFourthTickAfterTheLastKeystroke)
{
    SearchDebounce debounce;
    EXPECT_FALSE(debounce.tick());
    debounce.arm("A");
    EXPECT_FALSE(debounce.tick());
    debounce.arm("  Ada ");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(debounce.tick()) << i;
    auto fired = debounce.tick();
    ASSERT_TRUE(fired);
    EXPECT_EQ(*fired, "Ada");
    EXPECT_FALSE(debounce.armed());
    EXPECT_FALSE(debounce.tick());

    for (const char* blank : {"", "   ", "\t "}) {
        debounce.arm(blank);
        for (int i = 0; i < 3; ++i)
            debounce.tick();
        auto cleared = debounce.tick();
        ASSERT_TRUE(cleared) << '"' << blank << '"';
        EXPECT_FALSE(*cleared) << '"' << blank << '"';
    }
}

} // namespace
} // namespace quendry::page::people
