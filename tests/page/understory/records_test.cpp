/*
 * Checks how decode_answer turns JSON bodies into the understory record types: which sections are
 * optional, which fields default when missing, and which shapes make the whole answer fail. The
 * twin answer, the ledger history and the findings response each get a table of bodies paired with
 * an accept or refuse flag. A few further tests look at decoded values from a fixture or from
 * empty objects. A refused body gives an error, never a partial record, so one bad field anywhere
 * in the table rows flips the whole result.
 */
#include "api/decode.hpp"
#include "page/understory/records.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory {
namespace {

// An empty object decodes: every optional section stays absent and the unavailable list is empty
// rather than an error.
TEST(UnderstoryRecords, EmptyTwinAnswerHasNoSections)
{
    auto r = api::decode_answer<UnderstoryResponse>("{}");
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->animal);
    EXPECT_FALSE(r->story);
    EXPECT_FALSE(r->memories);
    EXPECT_FALSE(r->readings);
    EXPECT_FALSE(r->place);
    EXPECT_TRUE(r->unavailable.empty());
}

// Reads the full fixture and checks a value from each section, including an empty origin string,
// an ended memory and a superseded_by link to memory id 2.
TEST(UnderstoryRecords, FullTwinAnswerKeepsEveryValue)
{
    auto r = api::decode_answer<UnderstoryResponse>(test::api_fixture("understory/twin-full.json"));
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->animal && r->animal->animal);
    EXPECT_EQ(r->animal->animal->name, "Fox");
    EXPECT_EQ(r->animal->animal->reasons.size(), 2u);
    ASSERT_TRUE(r->story);
    EXPECT_EQ(r->story->last_msg_id, 41);
    EXPECT_EQ(r->story->entries.size(), 1u);
    ASSERT_TRUE(r->memories);
    ASSERT_EQ(r->memories->size(), 5u);
    EXPECT_EQ((*r->memories)[1].origin, "");
    EXPECT_EQ((*r->memories)[3].ended_at, "2026-11-30T12:00:00Z");
    EXPECT_EQ((*r->memories)[4].superseded_by, 2);
    ASSERT_TRUE(r->readings);
    EXPECT_EQ(r->readings->size(), 3u);
    EXPECT_DOUBLE_EQ(r->readings->at("steps"), 8421.2);
    EXPECT_DOUBLE_EQ(r->readings->at("hrv"), 48.0);
    ASSERT_TRUE(r->place);
    EXPECT_EQ(r->place->label, "Home <i>office</i>");
}

// An explicitly empty story object still counts as present, with content, last_msg_id and entries
// defaulted and updated_at absent. Empty memories and readings likewise arrive as present but
// empty containers.
TEST(UnderstoryRecords, EmptyStoryAndEmptyListsAreValues)
{
    auto r = api::decode_answer<UnderstoryResponse>(R"({"story":{},"memories":[],"readings":{}})");
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->story);
    EXPECT_EQ(r->story->content, "");
    EXPECT_EQ(r->story->last_msg_id, 0);
    EXPECT_FALSE(r->story->updated_at);
    EXPECT_TRUE(r->story->entries.empty());
    ASSERT_TRUE(r->memories);
    EXPECT_TRUE(r->memories->empty());
    ASSERT_TRUE(r->readings);
    EXPECT_TRUE(r->readings->empty());
}

// A response body and whether decoding it must succeed.
struct DecodeCase {
    const char* body;
    bool ok;
};

class TwinDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(TwinDecode, AcceptsOrRefusesWholeAnswer)
{
    auto r = api::decode_answer<UnderstoryResponse>(GetParam().body);
    EXPECT_EQ(r.has_value(), GetParam().ok) << GetParam().body;
}

// For the twin, null is accepted for a whole optional section but refused for unavailable, content
// and origin, and ts is required on a memory. Ids must be integers that fit a signed 64-bit value,
// so 1.5 and 9223372036854775808 fail while -3 passes, and 3.0 fails for last_msg_id. Readings
// must be an object of numbers with no repeated key, and place needs a label. A repeated top-level
// key fails, while an unknown key is ignored however deeply it nests.
INSTANTIATE_TEST_SUITE_P(Cases, TwinDecode,
    ::testing::Values(DecodeCase {R"({"memories":null,"readings":null,"story":null,"place":null,"animal":null})", true},
        DecodeCase {R"({"unavailable":null})", false}, DecodeCase {R"({"unavailable":["place",3]})", false},
        DecodeCase {R"({"memories":[{"id":1,"kind":"k","content":"c","ts":"2026-01-01T00:00:00Z"}]})", true},
        DecodeCase {R"({"memories":[{"id":1,"kind":"k","content":"c"}]})", false},
        DecodeCase {R"({"memories":[{"id":1.5,"kind":"k","content":"c","ts":"t"}]})", false},
        DecodeCase {R"({"memories":[{"id":9223372036854775808,"kind":"k","content":"c","ts":"t"}]})", false},
        DecodeCase {R"({"memories":[{"id":-3,"kind":"k","content":"c","ts":"t","superseded_by":null}]})", true},
        DecodeCase {R"({"memories":[{"id":1,"kind":"k","content":null,"ts":"t"}]})", false},
        DecodeCase {R"({"memories":[{"id":1,"kind":"k","content":"c","ts":"t","origin":null}]})", false},
        DecodeCase {R"({"readings":{"a":1,"b":2.5}})", true}, DecodeCase {R"({"readings":{"a":null}})", false},
        DecodeCase {R"({"readings":{"a":"61"}})", false}, DecodeCase {R"({"readings":{"a":1,"a":2}})", false},
        DecodeCase {R"({"readings":[1,2]})", false}, DecodeCase {R"({"place":{"recorded_on":"x"}})", false},
        DecodeCase {R"({"place":{"label":"Home","recorded_on":null}})", true},
        DecodeCase {R"({"story":{"content":null}})", false}, DecodeCase {R"({"story":{"updated_at":null}})", true},
        DecodeCase {R"({"story":{"entries":[{"id":1,"content":"c"}]}})", false},
        DecodeCase {R"({"story":{"last_msg_id":3.0}})", false},
        DecodeCase {R"({"animal":{"animal":{"animal":"otter","name":"Otter"}}})", false},
        DecodeCase {R"({"story":{},"story":{}})", false}, DecodeCase {R"({"extra":{"deep":[null]}})", true},
        DecodeCase {R"(not json)", false}));

// Same accept-or-refuse check for the ledger history type.
class HistoryDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(HistoryDecode, AcceptsOrRefusesWholeAnswer)
{
    auto r = api::decode_answer<LedgerOut>(GetParam().body);
    EXPECT_EQ(r.has_value(), GetParam().ok) << GetParam().body;
}

// An empty object and a null started_on decode, but entries may not be null. Each entry needs
// settled as a boolean and date as a non-null string.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryDecode,
    ::testing::Values(DecodeCase {R"({})", true}, DecodeCase {R"({"started_on":null,"entries":[]})", true},
        DecodeCase {R"({"entries":null})", false},
        DecodeCase {R"({"entries":[{"date":"d","animal":"a","name":"n","state":"s","settled":true}]})", true},
        DecodeCase {R"({"entries":[{"date":"d","animal":"a","name":"n","state":"s"}]})", false},
        DecodeCase {R"({"entries":[{"date":"d","animal":"a","name":"n","state":"s","settled":"yes"}]})", false},
        DecodeCase {R"({"entries":[{"date":null,"animal":"a","name":"n","state":"s","settled":true}]})", false}));

class FindingsDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(FindingsDecode, AcceptsOrRefusesWholeAnswer)
{
    auto r = api::decode_answer<FindingsResponse>(GetParam().body);
    EXPECT_EQ(r.has_value(), GetParam().ok) << GetParam().body;
}

// Counts must be integers written as integers, so 30.5 and even 3e1 are refused. Headline,
// evidence labels, sources and gathering titles refuse null, while eyebrow, comparison, summary
// and gathering detail accept it. A repeated key fails both at the top level and inside a finding.
INSTANTIATE_TEST_SUITE_P(Cases, FindingsDecode,
    ::testing::Values(DecodeCase {R"({"window_days":30.5})", false}, DecodeCase {R"({"window_days":3e1})", false},
        DecodeCase {R"({"findings":[{"headline":null}]})", false},
        DecodeCase {R"({"findings":[{"eyebrow":null,"comparison":null,"summary":null}]})", true},
        DecodeCase {R"({"findings":[{"evidence":[{"label":null}]}]})", false},
        DecodeCase {R"({"findings":[{"sources":null}]})", false},
        DecodeCase {R"({"gathering":[{"title":"t","detail":null}]})", true},
        DecodeCase {R"({"gathering":[{"title":null}]})", false}, DecodeCase {R"({"findings":[],"findings":[]})", false},
        DecodeCase {R"({"findings":[{"headline":"a","headline":"b"}]})", false}));

// Missing counts default to 0 and missing lists to empty. An empty finding or gathering object
// equals a value-initialised one, so every field inside has a default.
TEST(UnderstoryRecords, FindingsDefaults)
{
    auto empty = api::decode_answer<FindingsResponse>("{}");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->window_days, 0);
    EXPECT_EQ(empty->minimum_days_per_side, 0);
    EXPECT_TRUE(empty->findings.empty());
    EXPECT_TRUE(empty->gathering.empty());

    auto bare = api::decode_answer<FindingsResponse>(R"({"findings":[{}],"gathering":[{}]})");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(bare->findings.at(0), Finding {});
    EXPECT_EQ(bare->gathering.at(0), Gathering {});
}

} // namespace
} // namespace quendry::page::understory
