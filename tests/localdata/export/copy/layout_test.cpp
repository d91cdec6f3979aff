#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/records.hpp"

#include <gtest/gtest.h>

using namespace quendry::localdata::export_::copy;

TEST(CopyLayout, DatasetFileNames)
{
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"sleep.json", true},
        {"heart.rate.json", true},
        {std::string(250, 'a') + ".json", true}, // 255 bytes
        {std::string(251, 'a') + ".json", false},
        {"sleep.JSON", false},
        {".sleep.json", false},
        {"a:b.json", false},
        {"../x.json", false},
        {"dir/x.json", false},
        {"dir\\x.json", false},
        {"sleep", false},
        {"", false},
        {"manifest.json", false},
        {"current.json", false},
        {"profile.json", false},
        {"bad\xff.json", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(is_dataset_file_name(c.name), c.ok) << c.name;
    EXPECT_EQ(file_stem("heart.rate.json"), "heart.rate");
    EXPECT_EQ(file_stem("plain"), "plain");
}

TEST(CopyLayout, ChosenLocations)
{
    const std::filesystem::path root = "/data/quendry/localdata";
    auto none = copy_location(root, std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->folder, root);
    EXPECT_FALSE(none->chosen);

    auto chosen = copy_location(root, "/media/disk/Quendry local copy");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->folder, "/media/disk/Quendry local copy");
    EXPECT_TRUE(chosen->chosen);
    EXPECT_EQ(chosen->root, root);

    for (const char* bad : {"/media/disk/Quendry local copy/", "/media/../Quendry local copy",
             "media/Quendry local copy", "/media/disk/Other", "/media//Quendry local copy",
             "/media/./Quendry local copy", "/media/quendry local copy", "Quendry local copy"}) {
        EXPECT_FALSE(copy_location(root, bad)) << bad;
    }
    EXPECT_FALSE(is_plain_absolute_path("/"));
    EXPECT_TRUE(is_plain_absolute_path("/a"));
}

TEST(CopyLayout, DefaultRoot)
{
    EXPECT_EQ(default_copy_root("rel/data", "/home/r"), std::filesystem::path("rel/data/quendry/localdata"));
    EXPECT_EQ(
        default_copy_root(std::nullopt, "/home/r"), std::filesystem::path("/home/r/.local/share/quendry/localdata"));
    EXPECT_FALSE(default_copy_root(std::nullopt, std::nullopt));
}

TEST(CopyLayout, GenerationNames)
{
    const std::string ns = "0123456789abcdef01234567";
    EXPECT_EQ(generation_namespace("signed-out"), "signed");
    EXPECT_FALSE(generation_namespace("nodash"));
    EXPECT_EQ(generation_namespace("a-b-c"), "a-b");

    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {ns + "-00112233445566ff", true},
        {ns + "-00112233445566f", false}, // 15
        {ns + "-00112233445566ff0", false}, // 17
        {ns + "-00112233445566FF", false},
        {"../../" + ns.substr(6) + "-00112233445566ff", false},
        {"../x-00112233445566ff", false},
        {"signed-out-00112233445566ff", false},
        {ns + "/-00112233445566ff", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(is_generation_name(c.name), c.ok) << c.name;
    EXPECT_TRUE(is_generation_of(ns + "-00112233445566ff", ns));
    EXPECT_FALSE(is_generation_of(ns + "-00112233445566ff", "ffffffffffffffffffffffff"));

    auto fresh = new_generation_name(ns);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(is_generation_of(*fresh, ns)) << *fresh;
    EXPECT_EQ(staging_dir("/c", ns), std::filesystem::path("/c/" + ns + "-incoming"));
}

TEST(CopyRecords, CurrentDocuments)
{
    struct Case {
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {R"({"schemaVersion":1,"namespace":"g","updatedAt":"t"})", true},
        {" {\n \"schemaVersion\" : 1, \"namespace\":\"g\",\"updatedAt\":\"t\",\"extra\":[1]}\n", true},
        {R"([1,"g","t"])", true},
        {R"({"schemaVersion":2,"namespace":"g","updatedAt":"t"})", false},
        {R"({"schemaVersion":1,"schemaVersion":1,"namespace":"g","updatedAt":"t"})", false},
        {R"({"schemaVersion":1,"namespace":"g"})", false},
        {R"({"schemaVersion":1.0,"namespace":"g","updatedAt":"t"})", false},
        {R"({"schemaVersion":1,"namespace":"g","updatedAt":"t"} x)", false},
        {R"({"schemaVersion":"1","namespace":"g","updatedAt":"t"})", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(parse_current_v1(c.bytes).has_value(), c.ok) << c.bytes;
}

TEST(CopyRecords, ManifestRoundTripAndOptionalProfile)
{
    Manifest m {.schemaVersion = 1,
        .namespace_ = "g",
        .appVersion = "1.9.26",
        .syncedAt = "s",
        .datasets = {{.name = "sleep", .file = "sleep.json", .rows = std::nullopt, .bytes = 12, .syncedAt = "s"}},
        .profile = Profile {.file = "profile.json", .bytes = 3, .syncedAt = "s"}};
    auto text = serialize_manifest(m);
    EXPECT_EQ(text,
        R"({"schemaVersion":1,"namespace":"g","appVersion":"1.9.26","syncedAt":"s","datasets":)"
        R"([{"name":"sleep","file":"sleep.json","rows":null,"bytes":12,"syncedAt":"s"}],)"
        R"("profile":{"file":"profile.json","bytes":3,"syncedAt":"s"}})");
    auto back = parse_manifest_v1(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->datasets.at(0).bytes, 12u);
    EXPECT_FALSE(back->datasets.at(0).rows);
    ASSERT_TRUE(back->profile);

    EXPECT_FALSE(parse_manifest_v1(R"({"schemaVersion":1,"namespace":"g","appVersion":"a","syncedAt":"s"})"));
    auto no_profile = parse_manifest_v1(
        R"({"schemaVersion":1,"namespace":"g","appVersion":"a","syncedAt":"s","datasets":[],"profile":null})");
    ASSERT_TRUE(no_profile);
    EXPECT_FALSE(no_profile->profile);
    EXPECT_EQ(serialize_current({.schemaVersion = 1, .namespace_ = "g", .updatedAt = "t"}),
        R"({"schemaVersion":1,"namespace":"g","updatedAt":"t"})");
}
