// What a screen reader hears: the accessible tree that GTK exports over
// AT-SPI, read back over D-Bus as an assistive tool reads it.
//
// A session has an accessibility bus with a registry that each application
// joins. Here the test's own session bus serves as that bus and this reader
// stands in for the registry's side of the joining handshake (the only part
// of the registry GTK needs); everything read afterwards comes from GTK's
// own AT-SPI objects. The program must call `AtspiReader::prepare()` before
// it makes its first widget, and run with GTK_A11Y=atspi (run-isolated
// does so for a test that sets QUENDRY_TEST_ATSPI=1).
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

namespace quendry::test {

struct AccessibleNode {
    std::string role; // as AT-SPI names it: "push button", "list", ...
    std::string name;
    std::string description;
    int depth = 0;
    int parent = -1; // index into the walk, -1 for a window
    std::string path; // the object's path on the bus, as events name it
    bool selected = false;
};

class AtspiReader {
public:
    // Points GTK at the session bus and answers its registration there.
    // Gives none (and fails the test) when the bus cannot be used.
    static std::unique_ptr<AtspiReader> prepare();
    ~AtspiReader();
    AtspiReader(const AtspiReader&) = delete;
    AtspiReader& operator=(const AtspiReader&) = delete;

    // Whether the application has joined (its root is known).
    bool joined() const;
    // Every node under the application's root, depth first, in the order a
    // screen reader walks them. The main loop runs while the tree is read,
    // since GTK answers from it.
    std::vector<AccessibleNode> walk();
    // The children-changed events GTK sent since the last call, as
    // "add <object path>" or "remove <object path>": what a screen reader
    // that keeps its own copy of the tree applies to it.
    std::vector<std::string> take_child_events();
    // The messages announced since the last call, in the order they came:
    // what a screen reader speaks without moving its focus.
    std::vector<std::string> take_announcements();
    // The state changes GTK sent since the last call, as "<state> <0 or 1>
    // <object path>" ("selected 1 /org/gtk/..."): what a screen reader hears
    // of a row being selected or unselected.
    std::vector<std::string> take_state_events();

    struct State;

private:
    AtspiReader() = default;
    std::shared_ptr<State> state_;
};

// The nodes of a walk with the given role (empty: any) and name.
std::vector<AccessibleNode> nodes_named(
    const std::vector<AccessibleNode>& walk, std::string_view name, std::string_view role = {});

} // namespace quendry::test
