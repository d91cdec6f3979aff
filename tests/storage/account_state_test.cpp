/*
 * Exercises the per-account JSON stores: the today layouts under the state home, and the
 * local-data and local-sources records under the config home. The tests pin down the reader's
 * limits and normalisation, and the exact pretty-printed text and file mode a save writes. They
 * check that damage confined to one member costs only that member, while a file unreadable as a
 * whole is kept beside itself under a numbered name before a save replaces it. They also check
 * that concurrent updates from processes or threads lose no change.
 */
#include "storage/local_data.hpp"
#include "storage/local_sources.hpp"
#include "storage/namespace_key.hpp"
#include "storage/today_record.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <format>
#include <thread>

using namespace quendry;
using quendry::test::read_file;
using quendry::test::write_file;

namespace {

// state and config are the quendry folders under the isolated environment's state and config
// homes. The helpers create them on demand because a fresh environment may lack them.
class AccountStateTest : public quendry::test::IsolatedTest {
protected:
    std::filesystem::path state = env.state_home() / "quendry";
    std::filesystem::path config = env.config_home() / "quendry";

    void write_state(std::string_view name, std::string_view content)
    {
        std::filesystem::create_directories(state);
        write_file(state / name, content);
    }
    void write_config(std::string_view name, std::string_view content)
    {
        std::filesystem::create_directories(config);
        write_file(config / name, content);
    }
};

// ns gives a distinct account key for each index from one fixed account string, so ns(1) and ns(2)
// act as two accounts throughout.
std::string ns(int i)
{
    return storage::namespace_key("0123456789abcdef0123456789abcdef", i);
}

const std::vector<std::string> DEFAULT_ORDER(storage::DEFAULT_LAYOUT.begin(), storage::DEFAULT_LAYOUT.end());
const std::vector<std::string> CUSTOM_ORDER {"steps", "sleep_hours"};

// extra is spliced in after the generated members, so it must begin with a comma. For example,
// layouts_json(2) gives {"layouts":{"<ns(0)>":["hrv"],"<ns(1)>":["hrv"]}}.
std::string layouts_json(int count, std::string_view extra = {})
{
    std::string text = R"({"layouts":{)";
    for (int i = 0; i < count; ++i)
        text += std::format(R"({}"{}":["hrv"])", i ? "," : "", ns(i));
    return text + std::string(extra) + "}}";
}

} // namespace

TEST_F(AccountStateTest, TodayRecordLimits)
{
    // Thirty-two accounts load in full, but a thirty-third makes the whole file be rejected rather
    // than cut down.
    write_state("today-record.json", layouts_json(32));
    EXPECT_EQ(storage::load_today_record(state).size(), 32u);
    write_state("today-record.json", layouts_json(33));
    EXPECT_TRUE(storage::load_today_record(state).empty());
    // A 23-character key: only that member goes.
    write_state("today-record.json", layouts_json(2, R"(,"0123456789abcdef0123456":["hrv"])"));
    EXPECT_EQ(storage::load_today_record(state).size(), 2u);
    // Larger than 8192 bytes.
    write_state("today-record.json", layouts_json(2) + std::string(8192, ' '));
    // The padding is white space after valid JSON, so only the size can refuse it.
    EXPECT_TRUE(storage::load_today_record(state).empty());
    // The array form.
    write_state("today-record.json", std::format(R"([{{"{}":["hrv"]}}])", ns(1)));
    // An array holding the layouts object is accepted as well.
    EXPECT_EQ(storage::today_layout(state, ns(1)), std::vector<std::string> {"hrv"});
    // Without a state folder nothing is loaded.
    EXPECT_TRUE(storage::load_today_record(std::nullopt).empty());
}

TEST_F(AccountStateTest, TodayLayoutIsNormalised)
{
    // Normalisation drops unknown ids and repeats, keeping the first steps, so
    // ["steps","bogus","steps","hrv"] becomes steps, hrv. A layout left empty, or no layout at
    // all, falls back to the default order.
    write_state("today-record.json",
        std::format(R"({{"layouts":{{"{}":["steps","bogus","steps","hrv"],"{}":["bogus"]}}}})", ns(1), ns(2)));
    EXPECT_EQ(storage::today_layout(state, ns(1)), (std::vector<std::string> {"steps", "hrv"}));
    EXPECT_EQ(storage::today_layout(state, ns(2)), DEFAULT_ORDER);
    EXPECT_EQ(storage::today_layout(state, ns(3)), DEFAULT_ORDER);
}

TEST_F(AccountStateTest, SavingTheDefaultOrderRemovesTheMember)
{
    // Saves write two-space indented JSON with no trailing newline.
    ASSERT_TRUE(storage::save_today_layout(state, ns(1), CUSTOM_ORDER));
    EXPECT_EQ(read_file(state / "today-record.json"),
        std::format("{{\n"
                    "  \"layouts\": {{\n"
                    "    \"{}\": [\n"
                    "      \"steps\",\n"
                    "      \"sleep_hours\"\n"
                    "    ]\n"
                    "  }}\n"
                    "}}",
            ns(1)));
    // Saving exactly the default order deletes the account's member instead of storing it, leaving
    // an empty layouts object.
    ASSERT_TRUE(storage::save_today_layout(state, ns(1), DEFAULT_ORDER));
    EXPECT_EQ(read_file(state / "today-record.json"), "{\n  \"layouts\": {}\n}");
    // With no state folder the save still reports success.
    EXPECT_TRUE(storage::save_today_layout(std::nullopt, ns(1), CUSTOM_ORDER));
}

TEST_F(AccountStateTest, ASaveNeverLeavesAFileTheReaderRefuses)
{
    // Fills the file up to the 32-account limit that the reader enforces.
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(storage::save_today_layout(state, ns(i), CUSTOM_ORDER)) << i;
    auto before = read_file(state / "today-record.json");
    // A thirty-third account would make the file unloadable, so the save is refused with
    // InvalidInput and the file stays byte for byte as it was.
    auto refused = storage::save_today_layout(state, ns(32), CUSTOM_ORDER);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, storage::IoErrorKind::InvalidInput);
    EXPECT_EQ(read_file(state / "today-record.json"), before);
    EXPECT_EQ(storage::load_today_record(state).size(), 32u);
    // Changing one of the 32 still works, and so does giving one back.
    EXPECT_TRUE(storage::save_today_layout(state, ns(5), {"hrv"}));
    EXPECT_TRUE(storage::save_today_layout(state, ns(6), DEFAULT_ORDER));
    // This succeeds because saving the default for ns(6) dropped its member, leaving 31 accounts
    // and room for one more.
    EXPECT_TRUE(storage::save_today_layout(state, ns(32), CUSTOM_ORDER));
    EXPECT_EQ(storage::load_today_record(state).size(), 32u);
    // A key the reader would drop is refused too.
    EXPECT_FALSE(storage::save_today_layout(state, storage::SIGNED_OUT, CUSTOM_ORDER));
    // So is an order too long for the size limit.
    std::vector<std::string> huge(600, "screen_time_hours");
    // With quotes, 600 copies of a 17-letter id need at least 600 × 19 = 11400 bytes, past the
    // 8192-byte limit the reader applies.
    EXPECT_FALSE(storage::save_today_layout(state, ns(7), huge));
    EXPECT_EQ(storage::load_today_record(state).size(), 32u);
}

TEST_F(AccountStateTest, OneDamagedEntryCostsNoOtherAccountItsRecords)
{
    struct Case {
        const char* what;
        const char* file;
        std::string content;
        std::size_t kept;
    };
    // good and today_good build well-formed members. Each case places one damaged member among
    // them and records how many members the loader keeps.
    const auto good
        = [](int i) { return std::format(R"("{}":{{"copy_enabled":true,"directory":"/copies/{}"}})", ns(i), i); };
    const auto today_good = [](int i) { return std::format(R"("{}":["hrv"])", ns(i)); };
    // A key given twice loses every copy: with ns(2) repeated only ns(1) survives, so kept is 1,
    // while one damaged member between two good ones leaves 2.
    const Case cases[] = {
        {"retire without generation", "local-data.json",
            "{" + good(1) + std::format(R"(,"{}":{{"retire":{{"base":"b"}}}},)", ns(2)) + good(3) + "}", 2},
        {"a key twice inside an entry", "local-data.json",
            "{" + good(1) + std::format(R"(,"{}":{{"files":1,"files":2}},)", ns(2)) + good(3) + "}", 2},
        {"a namespace twice", "local-data.json", "{" + good(1) + "," + good(2) + "," + good(2) + "}", 1},
        {"a wrong type", "local-data.json",
            "{" + good(1) + std::format(R"(,"{}":{{"skipped":null}},)", ns(2)) + good(3) + "}", 2},
        {"an entry that is no object", "local-data.json", "{" + good(1) + std::format(R"(,"{}":7}})", ns(2)), 1},
        {"calendar ids of the wrong type", "local-sources.json",
            std::format(R"({{"{}":{{"calendars_enabled":true}},"{}":{{"calendar_uids":"x"}}}})", ns(1), ns(2)), 1},
        {"a layout of the wrong type", "today-record.json",
            R"({"layouts":{)" + today_good(1) + std::format(R"(,"{}":7,)", ns(2)) + today_good(3) + "}}", 2},
        {"a layout given twice", "today-record.json",
            R"({"layouts":{)" + today_good(1) + "," + today_good(2) + "," + today_good(2) + "}}", 1},
    };
    for (const auto& c : cases) {
        std::string file = c.file;
        // Today layouts live under the state folder, and the other two files under the config
        // folder.
        bool in_state = file == "today-record.json";
        if (in_state) {
            write_state(file, c.content);
            EXPECT_EQ(storage::load_today_record(state).size(), c.kept) << c.what;
            // A save for ns(9) rewrites the file with the kept members plus the new one, hence
            // kept + 1, and reports where the original text was moved.
            auto saved = storage::save_today_layout(state, ns(9), CUSTOM_ORDER);
            ASSERT_TRUE(saved);
            EXPECT_EQ(storage::load_today_record(state).size(), c.kept + 1) << c.what;
            // The damaged member is gone from the file, not from the disk.
            ASSERT_TRUE(saved->set_aside) << c.what;
            EXPECT_EQ(read_file(*saved->set_aside), c.content) << c.what;
            EXPECT_EQ(storage::today_layout(state, ns(1)), std::vector<std::string> {"hrv"}) << c.what;
        } else if (file == "local-data.json") {
            write_config(file, c.content);
            EXPECT_EQ(storage::load_local_data(config).size(), c.kept) << c.what;
            // The same check for local-data, through the entry-update path.
            auto saved = storage::update_local_data_entry(config, ns(9), [](auto& r) { r.mcp_enabled = true; });
            ASSERT_TRUE(saved);
            ASSERT_TRUE(saved->set_aside) << c.what;
            EXPECT_EQ(read_file(*saved->set_aside), c.content) << c.what;
            auto after = storage::load_local_data(config);
            EXPECT_EQ(after.size(), c.kept + 1) << c.what;
            // Where account 1's copy lives survives the other account's save.
            EXPECT_EQ(storage::local_data_or_default(after, ns(1)).directory, "/copies/1") << c.what;
        } else {
            write_config(file, c.content);
            EXPECT_EQ(storage::load_local_sources(config).size(), c.kept) << c.what;
            auto saved
                = storage::update_local_sources_entry(config, ns(9), [](auto& r) { r.calendars_enabled = true; });
            ASSERT_TRUE(saved);
            ASSERT_TRUE(saved->set_aside) << c.what;
            EXPECT_EQ(read_file(*saved->set_aside), c.content) << c.what;
            auto after = storage::load_local_sources(config);
            EXPECT_EQ(after.size(), c.kept + 1) << c.what;
            EXPECT_TRUE(storage::local_sources_default(after, ns(1)).calendars_enabled) << c.what;
        }
    }
}

TEST_F(AccountStateTest, LocalDataEntries)
{
    write_config("local-data.json", std::format(R"({{"{}":{{"copy_enabled":true,"mcp_enabled":true}}}})", ns(1)));
    auto entry = storage::local_data_entry(config, ns(1));
    EXPECT_TRUE(entry.copy_enabled);
    EXPECT_EQ(entry.retire, std::nullopt);
    // An account with no member reads as a default record.
    EXPECT_EQ(storage::local_data_entry_str(config, ns(2)), localdata::NamespaceRecord {});

    localdata::NamespaceRecord full {.copy_enabled = true,
        .mcp_enabled = false,
        .synced_at = "2026-01-02T03:04:05Z",
        .files = 3,
        .bytes = 1024,
        .directory = "/home/p/Quendry local copy",
        .skipped = 2,
        .location = std::nullopt,
        .retire = localdata::Retire {"/old", "g1"}};
    // The callback replaces the whole record, so every field is written.
    ASSERT_TRUE(storage::update_local_data_entry(config, ns(1), [&](auto& r) { r = full; }));
    // Fields are written in a fixed order, and an empty location is written as null.
    EXPECT_EQ(read_file(config / "local-data.json"),
        std::format("{{\n"
                    "  \"{}\": {{\n"
                    "    \"copy_enabled\": true,\n"
                    "    \"mcp_enabled\": false,\n"
                    "    \"synced_at\": \"2026-01-02T03:04:05Z\",\n"
                    "    \"files\": 3,\n"
                    "    \"bytes\": 1024,\n"
                    "    \"directory\": \"/home/p/Quendry local copy\",\n"
                    "    \"skipped\": 2,\n"
                    "    \"location\": null,\n"
                    "    \"retire\": {{\n"
                    "      \"base\": \"/old\",\n"
                    "      \"generation\": \"g1\"\n"
                    "    }}\n"
                    "  }}\n"
                    "}}",
            ns(1)));
    EXPECT_EQ(storage::local_data_entry(config, ns(1)), full);
    struct stat st {};
    ASSERT_EQ(::stat((config / "local-data.json").c_str(), &st), 0);
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Of full's fields, clear_copy_facts keeps only copy_enabled. mcp_enabled was already false,
    // so the result equals a record with just copy_enabled set.
    auto cleared = storage::clear_copy_facts(full);
    EXPECT_EQ(cleared, (localdata::NamespaceRecord {.copy_enabled = true}));
    // record_copy_sync sets copy_enabled and takes synced_at, files, bytes and skipped from the
    // tuple "t", 4, 5, 6, and directory from "/dir". mcp_enabled, location and retire carry over
    // from the input record.
    auto synced = storage::record_copy_sync(
        {.mcp_enabled = true, .location = "/mine", .retire = localdata::Retire {"b", "g"}}, {"t", 4, 5, 6}, "/dir");
    EXPECT_EQ(synced,
        (localdata::NamespaceRecord {.copy_enabled = true,
            .mcp_enabled = true,
            .synced_at = "t",
            .files = 4,
            .bytes = 5,
            .directory = "/dir",
            .skipped = 6,
            .location = "/mine",
            .retire = localdata::Retire {"b", "g"}}));
}

TEST_F(AccountStateTest, LocalSourcesEntries)
{
    // Forgetting an account when no file exists still writes an empty object.
    ASSERT_TRUE(storage::forget_local_sources_entry(config, ns(1)));
    EXPECT_EQ(read_file(config / "local-sources.json"), "{}");

    localsource::NamespaceRecord record {.calendars_enabled = true, .calendar_uids = {"a", "b"}, .events = 4};
    ASSERT_TRUE(storage::update_local_sources_entry(config, ns(1), [&](auto& r) { r = record; }));
    // A no-op update still creates a member for ns(2), written with default values.
    ASSERT_TRUE(storage::update_local_sources_entry(config, ns(2), [](auto&) { }));
    EXPECT_EQ(storage::local_sources_entry(config, ns(1)), record);
    // Forgetting removes only ns(1)'s member, which then reads as default, while ns(2) remains.
    ASSERT_TRUE(storage::forget_local_sources_entry(config, ns(1)));
    EXPECT_EQ(storage::local_sources_entry(config, ns(1)), localsource::NamespaceRecord {});
    EXPECT_EQ(storage::load_local_sources(config).size(), 1u);
    // A default record writes calendars_enabled false, an empty id list, and null for the time and
    // both counters.
    EXPECT_EQ(read_file(config / "local-sources.json"),
        std::format("{{\n"
                    "  \"{}\": {{\n"
                    "    \"calendars_enabled\": false,\n"
                    "    \"calendar_uids\": [],\n"
                    "    \"read_at\": null,\n"
                    "    \"events\": null,\n"
                    "    \"skipped\": null\n"
                    "  }}\n"
                    "}}",
            ns(2)));
}

namespace {

// One per-account file as the tests below break and save it.
struct FileKind {
    // name is both the file written in each run folder and the label in the trace. The text passed
    // to member lands in a directory, a calendar id or a layout id, depending on the kind.
    const char* name;
    // One account's member, as the file writes it.
    std::string (*member)(int account, std::string_view text);
    // The file around its members.
    std::string (*whole)(const std::string& members);
};

const FileKind FILE_KINDS[] = {
    {"local-data.json",
        [](int i, std::string_view text) {
            return std::format(R"("{}":{{"copy_enabled":true,"directory":"/copies/{}"}})", ns(i), text);
        },
        [](const std::string& members) { return "{" + members + "}"; }},
    {"local-sources.json",
        [](int i, std::string_view text) {
            return std::format(R"("{}":{{"calendars_enabled":true,"calendar_uids":["{}"]}})", ns(i), text);
        },
        [](const std::string& members) { return "{" + members + "}"; }},
    {"today-record.json", [](int i, std::string_view text) { return std::format(R"("{}":["{}"])", ns(i), text); },
        [](const std::string& members) { return R"({"layouts":{)" + members + "}}"; }},
};

// Each form takes a file kind and returns a broken version of a file whose well-formed text would
// hold accounts 1 and 2.
struct BrokenForm {
    const char* what;
    std::string (*make)(const FileKind& kind);
};

const BrokenForm BROKEN_FORMS[] = {
    {"cut short inside an entry",
        [](const FileKind& k) {
            auto full = k.whole(k.member(1, "hrv") + "," + k.member(2, "steps"));
            // Dropping the last 8 bytes cuts into account 2's member for every kind. For
            // today-record.json, the tail ["steps"]}} is left as ["s.
            return full.substr(0, full.size() - 8);
        }},
    {"a comma missing between entries",
        [](const FileKind& k) { return k.whole(k.member(1, "hrv") + k.member(2, "steps")); }},
    {"trailing garbage",
        [](const FileKind& k) { return k.whole(k.member(1, "hrv") + "," + k.member(2, "steps")) + "}x"; }},
    {"garbage bytes",
        [](const FileKind& k) {
            // The raw bytes follow account 1's member, outside any string.
            return k.whole(k.member(1, "hrv") + std::string("\x00\x9f\xff\x01", 4) + "," + k.member(2, "steps"));
        }},
    {"a top-level array",
        [](const FileKind& k) { return "[" + k.whole(k.member(1, "hrv") + "," + k.member(2, "steps")) + "]"; }},
    {"invalid UTF-8 in one entry",
        [](const FileKind& k) { return k.whole(k.member(1, "hrv") + "," + k.member(2, "st\xc3\x28ps")); }},
};

} // namespace

// A file the program cannot read in full is kept beside itself before a
// save for another account replaces it.
TEST_F(AccountStateTest, ABrokenFileIsSetAsideBeforeASave)
{
    // Each of the 18 combinations of three kinds and six forms runs in its own folder, run-N, so
    // nothing carries between them.
    int run = 0;
    for (const auto& kind : FILE_KINDS) {
        for (const auto& form : BROKEN_FORMS) {
            SCOPED_TRACE(std::format("{}: {}", kind.name, form.what));
            auto dir = env.root() / std::format("run-{}", ++run);
            std::filesystem::create_directories(dir);
            auto broken = form.make(kind);
            write_file(dir / kind.name, broken);

            // save picks the update function that matches the file kind, always for ns(9), an
            // account that no broken form contains.
            auto save = [&]() -> storage::IoResult<storage::Saved> {
                std::string file = kind.name;
                if (file == "local-data.json")
                    return storage::update_local_data_entry(dir, ns(9), [](auto& r) { r.mcp_enabled = true; });
                if (file == "local-sources.json")
                    return storage::update_local_sources_entry(dir, ns(9), [](auto& r) { r.events = 3; });
                return storage::save_today_layout(dir, ns(9), CUSTOM_ORDER);
            };
            auto saved = save();
            ASSERT_TRUE(saved) << saved.error().message;
            // The first set-aside name is the file name with .unreadable-1 appended.
            auto aside = dir / (std::string(kind.name) + ".unreadable-1");
            EXPECT_EQ(saved->set_aside, aside);
            // The other accounts' entries are all in the kept file, byte for byte.
            EXPECT_EQ(read_file(aside), broken);

            // The new file holds the new entry and nothing else.
            std::string file = kind.name;
            // Unlike damage confined to one member, nothing is salvaged from a file unreadable as
            // a whole, so the new file holds only ns(9)'s entry.
            if (file == "local-data.json") {
                EXPECT_EQ(storage::load_local_data(dir), (storage::LocalData {{ns(9), {.mcp_enabled = true}}}));
            } else if (file == "local-sources.json") {
                EXPECT_EQ(storage::load_local_sources(dir), (storage::LocalSources {{ns(9), {.events = 3}}}));
            } else {
                EXPECT_EQ(storage::load_today_record(dir), (storage::Layouts {{ns(9), CUSTOM_ORDER}}));
            }

            // Reported once: the next save finds a readable file.
            auto again = save();
            ASSERT_TRUE(again);
            EXPECT_EQ(again->set_aside, std::nullopt);
            // The folder holds only the lock file the saves leave, the new file and the single
            // set-aside copy, so the second save made no further copy.
            EXPECT_EQ(
                test::list_dir(dir), (std::vector<std::string> {"." + file + ".lock", file, file + ".unreadable-1"}));
        }
    }
}

TEST_F(AccountStateTest, ASetAsideFileIsNeverReplaced)
{
    write_config("local-data.json", "first damage");
    write_config("local-data.json.unreadable-1", "kept earlier");
    auto saved = storage::update_local_data_entry(config, ns(1), [](auto& r) { r.copy_enabled = true; });
    ASSERT_TRUE(saved);
    // The number is chosen past any existing set-aside name, so the earlier copy at -1 is
    // untouched and the new one takes -2.
    EXPECT_EQ(saved->set_aside, config / "local-data.json.unreadable-2");
    EXPECT_EQ(read_file(config / "local-data.json.unreadable-1"), "kept earlier");
    EXPECT_EQ(read_file(config / "local-data.json.unreadable-2"), "first damage");
    EXPECT_TRUE(storage::local_data_entry(config, ns(1)).copy_enabled);
}

TEST_F(AccountStateTest, NothingToKeepIsNotSetAside)
{
    struct Case {
        const char* what;
        std::optional<std::string> content; // none: no file
    };
    // An empty or white-space file has nothing worth keeping, so like a missing or readable file
    // it is replaced without a set-aside copy.
    for (const auto& c : {Case {"no file", std::nullopt}, Case {"an empty file", ""}, Case {"white space", " \n"},
             Case {"a readable file", std::format(R"({{"{}":{{}}}})", ns(1))}}) {
        SCOPED_TRACE(c.what);
        // Removing the config folder first keeps each case from seeing the previous case's file.
        std::filesystem::remove_all(config);
        if (c.content) write_config("local-sources.json", *c.content);
        auto saved = storage::update_local_sources_entry(config, ns(2), [](auto& r) { r.events = 1; });
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->set_aside, std::nullopt);
        EXPECT_EQ(storage::local_sources_entry(config, ns(2)).events, 1u);
    }
}

namespace {

enum class Runner { Processes, Threads };

// A folder for thousands of flushed writes: in memory where the system has
// such a place, so the test does not wait on a disk; removed at the end.
class FastDir {
public:
    // Uses a fresh mkdtemp folder under /dev/shm when that is a writable directory, and owns it.
    // Otherwise it falls back to the given path, which it does not own and never removes.
    explicit FastDir(const std::filesystem::path& fallback)
    {
        std::error_code ignored;
        if (std::filesystem::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0) {
            std::string pattern = "/dev/shm/quendry-state.XXXXXX";
            // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's
            // name.
            if (::mkdtemp(pattern.data())) {
                path_ = pattern;
                owned_ = true;
                return;
            }
        }
        path_ = fallback;
    }
    ~FastDir()
    {
        std::error_code ignored;
        if (owned_) std::filesystem::remove_all(path_, ignored);
    }
    FastDir(const FastDir&) = delete;
    FastDir& operator=(const FastDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool owned_ = false;
};

// Adds one to a member of one account's record `rounds` times.
void bump(const std::filesystem::path& dir, const std::string& name_space,
    std::optional<std::uint64_t> localdata::NamespaceRecord::* member, int rounds)
{
    // Each round is a separate read-modify-write through update_local_data_entry. An absent member
    // counts as 0, so after n rounds it reads n.
    for (int i = 0; i < rounds; ++i) {
        auto saved = storage::update_local_data_entry(
            dir, name_space, [&](auto& record) { record.*member = (record.*member).value_or(0) + 1; });
        // A failure aborts instead of asserting because a gtest failure inside a forked child
        // would stay in the child. The abnormal exit shows up in the parent's wait status.
        if (!saved) std::abort();
    }
}

} // namespace

// Two writers change different members of one account's record at once;
// every change of both survives.
TEST_F(AccountStateTest, ConcurrentChangesToOneEntryAreAllKept)
{
    constexpr int ROUNDS = 1000;
    // Pointers to two different members of the same record, one for each writer.
    const auto members = {&localdata::NamespaceRecord::files, &localdata::NamespaceRecord::bytes};
    for (auto runner : {Runner::Processes, Runner::Threads}) {
        SCOPED_TRACE(runner == Runner::Processes ? "two processes" : "two threads");
        FastDir fast(config);
        const auto& dir = fast.path();
        if (runner == Runner::Processes) {
            std::vector<pid_t> children;
            for (auto member : members) {
                // Each child bumps one member 1000 times and leaves through _exit, skipping the
                // exit handlers and destructors it inherited from the parent.
                pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    bump(dir, ns(1), member, ROUNDS);
                    ::_exit(0);
                }
                children.push_back(pid);
            }
            // Every child must have exited normally with status 0, so an abort in bump fails this
            // check.
            for (auto pid : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
        } else {
            std::vector<std::thread> threads;
            for (auto member : members)
                threads.emplace_back([&, member] { bump(dir, ns(1), member, ROUNDS); });
            for (auto& thread : threads)
                thread.join();
        }
        // If any update had overwritten the other writer's change, one of the two counts would
        // fall short of 1000.
        auto entry = storage::local_data_entry(dir, ns(1));
        EXPECT_EQ(entry.files, ROUNDS);
        EXPECT_EQ(entry.bytes, ROUNDS);
    }
}
