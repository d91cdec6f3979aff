#include "core/record/codec.hpp"
#include "page/understory/memory/records.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory::memory {
namespace {

struct SearchCase {
    const char* name;
    const char* body;
    bool decodes;
    std::size_t hits = 0;
    std::int64_t searched = 0;
    bool truncated = false;
};

class SearchDecode : public ::testing::TestWithParam<SearchCase> { };

TEST_P(SearchDecode, FollowsTheStrictRules)
{
    const auto& c = GetParam();
    auto answer = core::record::decode<SearchResponse>(c.body);
    ASSERT_EQ(answer.has_value(), c.decodes) << c.body;
    if (!answer) return;
    EXPECT_EQ(answer->hits.size(), c.hits);
    EXPECT_EQ(answer->searched, c.searched);
    EXPECT_EQ(answer->results_truncated, c.truncated);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchDecode,
    ::testing::Values(SearchCase {"empty_object", "{}", true},
        SearchCase {"full", R"({"hits":[{"ref":"a","learned_at":"2025-03-04","text":"t","truncated":true}],
            "searched":9,"results_truncated":true})",
            true, 1, 9, true},
        SearchCase {
            "unknown_keys_passed_over", R"({"took_ms":3,"hits":[{"text":"t","score":0.4,"x":{"y":[1]}}]})", true, 1},
        SearchCase {"hit_without_any_key", R"({"hits":[{}]})", true, 1},
        SearchCase {"hits_null", R"({"hits":null})", false}, SearchCase {"hits_not_a_list", R"({"hits":{}})", false},
        SearchCase {"searched_fraction", R"({"searched":3.0})", false},
        SearchCase {"searched_exponent", R"({"searched":3e2})", false},
        SearchCase {"searched_too_large", R"({"searched":9223372036854775808})", false},
        SearchCase {"searched_negative", R"({"searched":-4})", true, 0, -4},
        SearchCase {"searched_null", R"({"searched":null})", false},
        SearchCase {"truncated_as_text", R"({"results_truncated":"true"})", false},
        SearchCase {"duplicate_key", R"({"searched":1,"searched":2})", false},
        SearchCase {"duplicate_key_in_hit", R"({"hits":[{"text":"a","text":"b"}]})", false},
        SearchCase {"hit_text_null", R"({"hits":[{"text":null}]})", false},
        SearchCase {"hit_ref_number", R"({"hits":[{"ref":17}]})", false},
        SearchCase {"hit_truncated_null", R"({"hits":[{"truncated":null}]})", false},
        SearchCase {"not_json", "<html>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryRecords, AHitWithoutRefDecodesWithAnEmptyReference)
{
    auto answer = core::record::decode<SearchResponse>(R"({"hits":[{"learned_at":"2025-01-02","text":"tea"}]})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->hits.front(), (MemoryHit {"", "2025-01-02", "tea", false}));
}

TEST(MemoryRecords, EvidenceHasTheHitsKeys)
{
    auto evidence = core::record::decode<MemoryEvidence>(
        R"({"ref":"m1","learned_at":"2025-03-04T10:00:00Z","text":"a <b>long</b> one","truncated":true,"kind":"x"})");
    ASSERT_TRUE(evidence);
    EXPECT_EQ(*evidence, (MemoryEvidence {"m1", "2025-03-04T10:00:00Z", "a <b>long</b> one", true}));
    EXPECT_FALSE(core::record::decode<MemoryEvidence>(R"({"truncated":1})"));
}

TEST(MemoryRecords, RequestBodiesCarryTheTextUnchanged)
{
    EXPECT_EQ(core::record::encode_compact(SearchRequest {"  two  words "}), R"({"text":"  two  words "})");
    EXPECT_EQ(core::record::encode_compact(EvidenceRequest {""}), R"({"ref":""})");
    EXPECT_EQ(core::record::encode_compact(EvidenceRequest {"a\"b/c"}), R"({"ref":"a\"b/c"})");
}

} // namespace
} // namespace quendry::page::understory::memory
