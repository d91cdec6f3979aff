#include "app/shortcuts_text.hpp"

#include "window/action_tables.hpp"
#include "window/destination.hpp"

#include <utility>
#include <vector>

namespace quendry::app {

// The action and accelerator tables belong to the window.
using namespace window;

namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string property_xml(std::string_view name, std::string_view escaped_value)
{
    std::string out = "<property name=\"";
    out += name;
    out += "\">";
    out += escaped_value;
    out += "</property>";
    return out;
}

std::string group_xml(std::string_view title, const std::vector<std::string>& entries)
{
    std::string out = "<child><object class=\"GtkShortcutsGroup\">";
    out += property_xml("title", escape_markup(title));
    for (const auto& entry : entries)
        out += entry;
    out += "</object></child>";
    return out;
}

std::string join_accels(std::span<const std::string_view> accels)
{
    std::string out;
    for (auto accel : accels) {
        if (!out.empty()) out += ' ';
        out += accel;
    }
    return out;
}

} // namespace

std::string escape_markup(std::string_view text)
{
    std::string out(text);
    out = replace_all(std::move(out), "&", "&amp;");
    out = replace_all(std::move(out), "<", "&lt;");
    out = replace_all(std::move(out), ">", "&gt;");
    return out;
}

std::string shortcut_entry_xml(std::string_view title, std::string_view accelerator)
{
    std::string out = "<child><object class=\"GtkShortcutsShortcut\">";
    out += property_xml("title", escape_markup(title));
    out += property_xml("accelerator", escape_markup(accelerator));
    out += "</object></child>";
    return out;
}

std::string shortcuts_interface_text()
{
    std::vector<std::string> general;
    for (const auto& row : APP_ACTIONS) {
        if (row.accelerator) general.push_back(shortcut_entry_xml(row.label, *row.accelerator));
    }
    general.push_back(shortcut_entry_xml("Show Sidebar", SIDEBAR_TOGGLE_ACCEL));
    general.push_back(shortcut_entry_xml("Find a source", "<Primary>f"));
    general.push_back(shortcut_entry_xml("Find a place", "<Primary>f"));
    general.push_back(shortcut_entry_xml("Search your memories", "<Primary>f"));
    for (const auto& row : WINDOW_SHORTCUTS)
        general.push_back(shortcut_entry_xml(row.label, join_accels(row.accelerators)));

    std::vector<std::string> navigation;
    for (const auto& row : window::DESTINATIONS)
        navigation.push_back(shortcut_entry_xml(row.title, row.accelerator));

    std::string out = "<interface><object class=\"GtkShortcutsWindow\" id=\"shortcuts\">";
    out += property_xml("modal", "1");
    out += "<child><object class=\"GtkShortcutsSection\">";
    out += property_xml("section-name", "shortcuts");
    out += property_xml("max-height", "12");
    out += group_xml("General", general);
    if (!navigation.empty()) out += group_xml("Navigation", navigation);
    out += "</object></child></object></interface>";
    return out;
}

} // namespace quendry::app
