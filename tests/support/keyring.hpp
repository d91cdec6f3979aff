// Direct access to the test session's gnome-keyring (see keyring-session),
// for arranging a keyring and looking at what the program left in it. Uses
// a plain session of its own; every call fails the test when the keyring
// refuses it.
#pragma once

#include "support/temp_env.hpp"

#include <map>
#include <string>
#include <vector>

namespace quendry::test::keyring {

// The collection behind "default" ("/" when none).
std::string default_alias();
void set_default_alias(const std::string& collection_path);

void lock(const std::string& collection_path);
// Unlocks without a prompt, with the test keyring's password.
void unlock(const std::string& collection_path);

// Items carrying the credential item's two attributes, in the service's order.
std::vector<std::string> credential_items();
void delete_credential_items();
// A credential item with raw secret bytes; replace false makes a second one.
std::string create_credential_item(const std::string& secret, bool replace = false);

std::string item_secret(const std::string& item_path);
std::string item_label(const std::string& item_path);
std::map<std::string, std::string> item_attributes(const std::string& item_path);

// A test that starts from the unlocked "login" collection behind "default"
// with no credential items, and puts the alias and the lock back after.
class KeyringTest : public quendry::test::IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string login;
};

} // namespace quendry::test::keyring
