// The tray item on the test's own session bus, read and clicked the way a
// desktop's tray host does, with a watcher of the test's own.
#include "core/channel.hpp"
#include "resident/tray/icon_path.hpp"
#include "resident/tray/menu.hpp"
#include "resident/tray/service.hpp"
#include "support/temp_env.hpp"
#include "tray_watcher.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quendry;
using namespace quendry::resident::tray;
using namespace std::chrono_literals;

namespace {

std::string string_of(GVariant* value)
{
    if (!value) return "<none>";
    std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr)
                                                                          : g_variant_print(value, FALSE);
    g_variant_unref(value);
    return text;
}

// Each test opens its client bus lazily through bus(), so tests that never read the item open no
// connection. TearDown drops the connection.
class TrayServiceTest : public test::IsolatedTest {
protected:
    void TearDown() override
    {
        if (bus_) g_object_unref(bus_);
    }
    GDBusConnection* bus()
    {
        if (!bus_) bus_ = test::tray_client_bus();
        return bus_;
    }
    GDBusConnection* bus_ = nullptr;
};

} // namespace

// Checks the static menu table against the byte protocol that clicks use. Entries without a
// command show as "-", bytes 0 to 3 map to the four commands in order, and anything past that,
// such as 4 or 255, maps to no command.
TEST(TrayTables, MenuAndCommandBytes)
{
    std::vector<std::string> labels;
    for (const auto& entry : TRAY_MENU)
        labels.emplace_back(entry.command ? std::string(entry.label) : "-");
    EXPECT_EQ(labels, (std::vector<std::string> {"Show Quendry", "Sync now", "Settings", "-", "Quit"}));

    struct Case {
        std::uint8_t byte;
        std::optional<TrayCommand> command;
    };
    for (auto [byte, command] :
        {Case {0, TrayCommand::Show}, Case {1, TrayCommand::SyncNow}, Case {2, TrayCommand::Settings},
            Case {3, TrayCommand::Quit}, Case {4, std::nullopt}, Case {255, std::nullopt}}) {
        EXPECT_EQ(tray_command_from_byte(byte), command) << int(byte);
    }
    // Each entry sends the byte of its own row.
    EXPECT_EQ(tray_menu_entry(2)->command, TrayCommand::SyncNow);
    // Ids count from 1 in table order, so id 5 is the fifth row, Quit, while 0 and 6 fall outside
    // the table and give null.
    EXPECT_EQ(tray_menu_entry(5)->command, TrayCommand::Quit);
    EXPECT_EQ(tray_menu_entry(0), nullptr);
    EXPECT_EQ(tray_menu_entry(6), nullptr);
}

// The path is derived from the executable's location: root/bin/quendry resolves to
// root/share/icons, and an empty string means that folder is absent.
TEST_F(TrayServiceTest, IconThemePathIsTheSharedIconsFolderBesideTheProgram)
{
    auto root = env.root() / "prefix";
    std::filesystem::create_directories(root / "bin");
    test::write_file(root / "bin" / "quendry", "");
    EXPECT_EQ(icon_theme_path(root / "bin" / "quendry"), "") << "no share/icons yet";

    std::filesystem::create_directories(root / "share" / "icons");
    EXPECT_EQ(icon_theme_path(root / "bin" / "quendry"), (root / "share" / "icons").string());

    // A link to a folder counts; a plain file in its place does not.
    auto linked = env.root() / "linked";
    std::filesystem::create_directories(linked / "bin");
    std::filesystem::create_directories(env.root() / "elsewhere" / "icons");
    std::filesystem::create_directories(linked / "share");
    // The result keeps the link's own path rather than its target.
    std::filesystem::create_directory_symlink(env.root() / "elsewhere" / "icons", linked / "share" / "icons");
    EXPECT_EQ(icon_theme_path(linked / "bin" / "quendry"), (linked / "share" / "icons").string());
    auto file = env.root() / "filed";
    std::filesystem::create_directories(file / "bin");
    std::filesystem::create_directories(file / "share");
    test::write_file(file / "share" / "icons", "");
    EXPECT_EQ(icon_theme_path(file / "bin" / "quendry"), "");

    // A folder name that is not UTF-8 still gives valid text.
    auto odd = env.root() / "caf\xe9";
    std::filesystem::create_directories(odd / "bin");
    std::filesystem::create_directories(odd / "share" / "icons");
    // The expected substring shows the folder name with the invalid byte replaced, not dropped or
    // passed through.
    auto text = icon_theme_path(odd / "bin" / "quendry");
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
    EXPECT_NE(text.find("caf\xef\xbf\xbd/share/icons"), std::string::npos) << text;
}

TEST_F(TrayServiceTest, WithoutAWatcherThereIsNoTray)
{
    // No TrayWatcher exists here, so nothing owns the watcher name on the test bus and start fails
    // with NoWatcher.
    auto [sender, receiver] = core::channel::make_channel<std::uint8_t>();
    auto service = TrayService::start(program_tray_item(), sender);
    ASSERT_FALSE(service);
    EXPECT_EQ(service.error(), TrayError::NoWatcher);
}

TEST_F(TrayServiceTest, RegistersTheItemAndServesItsMenu)
{
    test::TrayWatcher watcher;
    auto [sender, receiver] = core::channel::make_channel<std::uint8_t>();
    TrayItem item {.id = "health.quendry.Quendry",
        .title = "Quendry",
        .icon_name = "health.quendry.Quendry-symbolic",
        .icon_theme_path = "/opt/quendry/share/icons"};
    // items() is read right after start without any wait, so registration with the watcher has to
    // be complete by the time start returns.
    auto started = TrayService::start(item, sender);
    ASSERT_TRUE(started) << int(started.error());
    auto& service = *started;
    auto name = service->bus_name();
    EXPECT_EQ(watcher.items(), std::vector<std::string> {name});
    // The bus name embeds this process id between the item prefix and a further suffix.
    EXPECT_TRUE(name.starts_with("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-"));

    struct Case {
        const char* property;
        std::string value;
    };
    // Menu is an object path and ToolTip a structure, so string_of prints both in GVariant text
    // form rather than as bare strings.
    for (const auto& [property, value] : {Case {"Id", "health.quendry.Quendry"}, Case {"Title", "Quendry"},
             Case {"IconName", "health.quendry.Quendry-symbolic"}, Case {"IconThemePath", "/opt/quendry/share/icons"},
             Case {"Menu", "'/MenuBar'"}, Case {"ToolTip", "('', [], 'Quendry', '')"}, Case {"Status", "Active"}}) {
        EXPECT_EQ(string_of(test::item_property(bus(), name, property)), value) << property;
    }
    EXPECT_EQ(test::menu_labels(bus(), name),
        (std::vector<std::string> {"Show Quendry", "Sync now", "Settings", "-", "Quit"}));
    EXPECT_EQ(string_of(test::menu_call(bus(), name, "GetProperty", g_variant_new("(is)", 5, "label"))), "(<'Quit'>,)");
    EXPECT_EQ(string_of(test::menu_call(bus(), name, "GetProperty", g_variant_new("(is)", 9, "label"))), "<none>");

    // Clicks arrive in order; hovering, the separator and unknown items send
    // nothing.
    ASSERT_TRUE(test::click_entry(bus(), name, "Sync now"));
    ASSERT_TRUE(test::click_entry(bus(), name, "-"));
    // string_of is used here only to unref the reply.
    string_of(test::menu_call(bus(), name, "Event", g_variant_new("(isvu)", 1, "hovered", g_variant_new_int32(0), 0u)));
    // In this group, 5 maps to Quit and 1 to Show, while 42 names no item. With the earlier Sync
    // now click, the expected bytes are 1, 3, 0 in that order.
    string_of(test::menu_call(bus(), name, "EventGroup",
        g_variant_new_parsed("([(5, 'clicked', <0>, uint32 0), (42, 'clicked', <0>, uint32 0), "
                             "(1, 'clicked', <0>, uint32 0)],)")));
    std::vector<int> bytes;
    // Each poll drains everything available into bytes. Passing false for iterate means the test
    // thread never runs the default main context while it waits.
    ASSERT_TRUE(test::wait_until(
        [&] {
            while (auto byte = receiver.try_recv())
                bytes.push_back(*byte);
            return bytes.size() >= 3;
        },
        10s, false));
    EXPECT_EQ(bytes, (std::vector<int> {1, 3, 0}));

    // Shutting down withdraws the item from the bus.
    service->shutdown();
    // Withdrawal is checked through the bus daemon's name ownership, polled because the release is
    // not immediate.
    EXPECT_TRUE(test::wait_until([&] { return !test::name_has_owner(bus(), name.c_str()); }, 10s, false));
}

TEST_F(TrayServiceTest, ClicksAfterTheReceiverIsGoneAreDropped)
{
    test::TrayWatcher watcher;
    auto [sender, receiver] = core::channel::make_channel<std::uint8_t>();
    auto service = TrayService::start(program_tray_item(), sender);
    ASSERT_TRUE(service);
    {
        // Moving the receiver into a scoped local destroys it at the closing brace, leaving the
        // service's sender with no receiving end.
        auto gone = std::move(receiver);
    }
    // The service keeps answering.
    EXPECT_TRUE(test::click_entry(bus(), (*service)->bus_name(), "Quit"));
    // The click still gets a successful reply and the menu still lists five entries, so a failed
    // send does not stop the service from answering.
    EXPECT_EQ(test::menu_labels(bus(), (*service)->bus_name()).size(), 5u);
}
