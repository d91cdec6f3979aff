#include "page/understory/findings_view.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory {
namespace {

FindingsResponse held(std::size_t findings, std::size_t gathering)
{
    FindingsResponse response;
    for (std::size_t i = 0; i < findings; ++i)
        response.findings.push_back(Finding {.headline = "Finding " + std::to_string(i)});
    for (std::size_t i = 0; i < gathering; ++i)
        response.gathering.push_back(Gathering {.title = "Link " + std::to_string(i)});
    return response;
}

struct SectionCase {
    const char* name;
    FindingsView view;
    std::string status;
    std::optional<std::string> detail;
    bool retry;
    std::size_t placeholders;
    std::size_t rows;
    std::optional<std::string> gathering;
};

class FindingsSection : public ::testing::TestWithParam<SectionCase> { };

TEST_P(FindingsSection, StatusDetailRetryAndRows)
{
    const auto& c = GetParam();
    auto section = compose_findings(c.view);
    EXPECT_EQ(section.status, c.status);
    EXPECT_EQ(section.detail, c.detail);
    EXPECT_EQ(section.retry, c.retry);
    EXPECT_EQ(section.placeholders, c.placeholders);
    EXPECT_EQ(section.findings.size(), c.rows);
    EXPECT_EQ(section.gathering ? std::optional(section.gathering->subtitle) : std::nullopt, c.gathering);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindingsSection,
    ::testing::Values(SectionCase {"not loaded", {}, "Reading the findings…", std::nullopt, false, 2, 0, std::nullopt},
        SectionCase {
            "one", {FindingsViewKind::Findings, held(1, 0)}, "1 finding", std::nullopt, false, 0, 1, std::nullopt},
        SectionCase {"three and one gathering", {FindingsViewKind::Findings, held(3, 1)}, "3 findings", std::nullopt,
            false, 0, 3, "1 more connection is still gathering evidence"},
        SectionCase {"nothing", {FindingsViewKind::Nothing, std::nullopt}, "Nothing stands out yet.",
            "Findings appear here when their evidence holds up.", false, 0, 0, std::nullopt},
        SectionCase {"failed first", {FindingsViewKind::Failed, std::nullopt}, "The evidence could not be read.",
            std::nullopt, true, 0, 0, std::nullopt},
        SectionCase {"failed after three", {FindingsViewKind::Failed, held(3, 0)}, "3 findings",
            "The evidence could not be read.", false, 0, 3, std::nullopt},
        SectionCase {"failed after gathering only", {FindingsViewKind::Failed, held(0, 2)}, "0 findings",
            "The evidence could not be read.", false, 0, 0, "2 more connections are still gathering evidence"},
        SectionCase {"failed after an empty answer", {FindingsViewKind::Failed, held(0, 0)},
            "The evidence could not be read.", std::nullopt, true, 0, 0, std::nullopt}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::ranges::replace(name, ' ', '_');
        return name;
    });

TEST(FindingsRows, SubtitleAndInnerRowsInOrder)
{
    Finding full {.eyebrow = "Sleep",
        .headline = "Longer sleep",
        .comparison = "41 minutes more",
        .summary = "38 nights",
        .evidence = {{"Walking days", "7 h 52 min"}, {"Other days", "7 h 11 min"}},
        .sources = {"Watch", "Phone"}};
    auto row = compose_finding(full);
    EXPECT_EQ(row.title, "Longer sleep");
    EXPECT_EQ(row.subtitle, "41 minutes more");
    EXPECT_EQ(row.rows,
        (std::vector<RowText> {{"Sleep"}, {"38 nights"}, {"Walking days", "7 h 52 min"}, {"Other days", "7 h 11 min"},
            {"Sources", "Watch, Phone"}}));
    ASSERT_TRUE(row.question);
    EXPECT_EQ(row.question->text(), "Tell me why this showed up in Understory: “Longer sleep.”");
    EXPECT_EQ(row.ask_label, "Ask why: Longer sleep");

    auto summary_only = compose_finding(Finding {.headline = "h", .summary = "s"});
    EXPECT_EQ(summary_only.subtitle, "s");
    EXPECT_TRUE(summary_only.rows.empty());
    EXPECT_FALSE(compose_finding(Finding {.headline = "h"}).subtitle);
}

TEST(FindingsRows, QuestionOverFourHundredCharactersHasNoButton)
{
    // The question wraps the headline in 45 characters.
    auto fits = compose_finding(Finding {.headline = std::string(355, 'x')});
    EXPECT_TRUE(fits.question);
    auto too_long = compose_finding(Finding {.headline = std::string(356, 'x')});
    EXPECT_FALSE(too_long.question);
    // Characters, not bytes.
    std::string accented;
    for (int i = 0; i < 355; ++i)
        accented += "é";
    EXPECT_TRUE(compose_finding(Finding {.headline = accented}).question);
}

TEST(FindingsRows, GatheringRowsCarryTheirDetails)
{
    auto section = compose_findings({FindingsViewKind::Findings,
        FindingsResponse {.findings = {Finding {.headline = "h"}},
            .gathering = {Gathering {.title = "a", .detail = "12 of 20"}, Gathering {.title = "b"}}}});
    ASSERT_TRUE(section.gathering);
    EXPECT_EQ(section.gathering->rows, (std::vector<RowText> {{"a", "12 of 20"}, {"b"}}));
}

} // namespace
} // namespace quendry::page::understory
