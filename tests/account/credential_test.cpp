// The credential store against the real gnome-keyring that keyring-session
// starts on the test's private session bus.
#include "account/credential/mod.hpp"
#include "account/credential/restore.hpp"

#include "support/keyring.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <format>
#include <ostream>
#include <thread>

using namespace quendry;
using namespace quendry::account::credential;
namespace keyring = quendry::test::keyring;

namespace {

// A 32-character lowercase hexadecimal installation id. The test of invalid ids shows that an
// uppercase form of the same id is refused.
const std::string VALID_ID = "0123456789abcdef0123456789abcdef";

// Builds a CredentialRecord from an installation id and a credential, in that order, both held as
// SecretString.
CredentialRecord make_record(std::string_view id, std::string_view credential)
{
    return {core::SecretString(id), core::SecretString(credential)};
}

using CredentialStoreTest = keyring::KeyringTest;

// Plays the identity writer. It records every id the restore code asks it to write, and when fail
// is set it records the id and then reports a disk error. Tests can therefore tell an attempted
// write from a successful one.
struct WriterSpy {
    std::vector<std::string> written;
    bool fail = false;
    IdentityWriter writer()
    {
        // The lambda captures this, so the spy must outlive every use of the writer it hands out.
        return [this](std::string_view id) -> storage::IoResult<> {
            written.emplace_back(id);
            if (fail) return std::unexpected(storage::IoError::other("disk full"));
            return {};
        };
    }
};

// Builds a verifier that always returns the fixed answer a. When sent is given, it also appends
// each credential it is asked about, exposed, so tests can check exactly what verification
// received.
CredentialVerifier answer(VerifyAnswer a, std::vector<std::string>* sent = nullptr)
{
    return [a, sent](const core::SecretString& credential) {
        if (sent) sent->emplace_back(credential.expose());
        return a;
    };
}

} // namespace

// True when a value can be written to an ostream; it is used to prove that SecretString cannot be.
template <typename T>
concept Streamable = requires(std::ostream& out, const T& value) { out << value; };

TEST(SecretString, CopiesAreIndependentAndMovesLeaveNothingBehind)
{
    // No way to print a secret by accident: it must be exposed explicitly.
    static_assert(!Streamable<core::SecretString>);
    static_assert(!std::formattable<core::SecretString, char>);
    static_assert(!std::is_convertible_v<core::SecretString, std::string_view>);

    core::SecretString original("credential-text");
    core::SecretString copy = original;
    EXPECT_EQ(copy.expose(), "credential-text");
    // Different data pointers show that the copy owns its own buffer rather than sharing the
    // original's.
    EXPECT_NE(copy.expose().data(), original.expose().data());

    core::SecretString moved = std::move(original);
    EXPECT_EQ(moved.expose(), "credential-text");
    EXPECT_TRUE(original.empty()); // the moved-from state is part of the contract

    copy = moved;
    copy.wipe();
    EXPECT_TRUE(copy.empty());
    // Wiping the copy leaves moved intact, so copy-assignment made a separate buffer here too.
    EXPECT_EQ(moved.expose(), "credential-text");
    copy = core::SecretString("");
    EXPECT_EQ(copy.expose(), "");

    char buffer[] = "abc";
    // wipe_bytes zeroes exactly the count it is given: the three letters here, leaving the
    // terminator as it was.
    core::wipe_bytes(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), std::string(3, '\0'));
}

TEST(CredentialRecord, SecretTextForm)
{
    struct Case {
        std::string bytes;
        bool readable;
        std::string id;
        std::string credential;
    };
    // The secret is the id, one line feed, then the credential. Only the first line feed splits,
    // so "0123\nabc\ndef" gives the id "0123" and the credential "abc\ndef". Text without a line
    // feed, empty text, and the case with two high bytes after the line feed are unreadable. An
    // embedded NUL survives in both directions.
    const Case cases[] = {
        {"0123\nabc\ndef", true, "0123", "abc\ndef"},
        {"\n", true, "", ""},
        {"id\n", true, "id", ""},
        {"no line feed", false, "", ""},
        {"", false, "", ""},
        {"id\n\xff\xfe", false, "", ""},
        {std::string("id\nwith\0nul", 11), true, "id", std::string("with\0nul", 8)},
    };
    for (const auto& c : cases) {
        auto record = record::decode_secret(std::span<const char>(c.bytes.data(), c.bytes.size()));
        ASSERT_EQ(record.has_value(), c.readable) << c.bytes;
        if (!record) continue;
        EXPECT_EQ(record->installation_id.expose(), c.id);
        EXPECT_EQ(record->credential.expose(), c.credential);
        // Every readable case must encode back to exactly its input bytes, so encoding undoes
        // decoding for these inputs.
        EXPECT_EQ(record::encode_secret(*record).expose(), c.bytes);
    }
}

// Saving twice replaces the item rather than adding one. The single item holds the second
// credential, with this label and exactly these two attributes, not counting any xdg:schema the
// service adds.
TEST_F(CredentialStoreTest, SavingTwiceLeavesOneItemWithTheSpecifiedShape)
{
    auto store = open_collection();
    ASSERT_TRUE(store.available());
    ASSERT_TRUE(store_device_credential(store, make_record(VALID_ID, "first")));
    ASSERT_TRUE(store_device_credential(store, make_record(VALID_ID, "second")));

    auto items = keyring::credential_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(keyring::item_secret(items[0]), VALID_ID + "\nsecond");
    EXPECT_EQ(keyring::item_label(items[0]), "Quendry Linux device credential");
    const std::map<std::string, std::string> attributes {
        {"application", "health.quendry.Quendry"}, {"kind", "device-credential"}};
    auto stored = keyring::item_attributes(items[0]);
    // gnome-keyring may add the item's type as "xdg:schema" once it has
    // written and reloaded its file; that one is the service's, not ours.
    stored.erase("xdg:schema");
    EXPECT_EQ(stored, attributes);

    // The outer result says the read worked and the inner one says an item was found; both must
    // hold.
    auto read = read_stored_record(store);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->installation_id.expose(), VALID_ID);
    EXPECT_EQ((*read)->credential.expose(), "second");
}

// Reading takes whichever matching item the keyring lists first and leaves all of them in place.
// Deleting removes every matching item, and deleting again when none are left still succeeds.
TEST_F(CredentialStoreTest, TwoMatchingItemsFirstIsReadBothAreDeleted)
{
    keyring::create_credential_item("aaaa\nfirst", false);
    keyring::create_credential_item("bbbb\nsecond", false);
    auto items = keyring::credential_items();
    ASSERT_EQ(items.size(), 2u);
    // The expected secret comes from the keyring's own listing order, so the test does not assume
    // which of the two items comes first.
    const auto expected_first = keyring::item_secret(items[0]);

    auto store = open_collection();
    auto read = read_stored_record(store);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(record::encode_secret(**read).expose(), expected_first);
    EXPECT_EQ(keyring::credential_items().size(), 2u) << "reading leaves further items in place";

    EXPECT_TRUE(delete_device_credential(store));
    EXPECT_TRUE(keyring::credential_items().empty());
    EXPECT_TRUE(delete_device_credential(store)) << "nothing found is success";
}

// An item whose secret cannot be decoded reads as nothing found, not as a failed read. Restoring
// from it writes no identity yet reports identity_saved, and the unreadable item stays in the
// keyring.
TEST_F(CredentialStoreTest, UnreadableItemReadsAsNothingAndStays)
{
    for (const std::string secret : {"no line feed", "id\n\xff\xfe"}) {
        keyring::delete_credential_items();
        keyring::create_credential_item(secret);
        auto store = open_collection();
        auto read = read_stored_record(store);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->has_value());

        WriterSpy spy;
        auto restored = load_device_credential(store, spy.writer(), answer(VerifyAnswer::Accepted));
        EXPECT_EQ(restored.state, RestoreState::NoCredential);
        EXPECT_TRUE(restored.identity_saved);
        EXPECT_FALSE(restored.record);
        EXPECT_TRUE(spy.written.empty());
        EXPECT_EQ(keyring::credential_items().size(), 1u);
    }
}

// Each case stores one credential and restores it with a fixed verifier answer. Accepted confirms
// and keeps it, rejected drops the record and deletes the item, and unknown keeps it unconfirmed.
// In every case the id is written once and the credential is sent for verification once.
TEST_F(CredentialStoreTest, RestoreOutcomes)
{
    struct Case {
        const char* label;
        VerifyAnswer answer;
        RestoreState state;
        bool kept;
        std::size_t items_after;
    };
    const Case cases[] = {
        {"verify 200", VerifyAnswer::Accepted, RestoreState::Confirmed, true, 1},
        {"verify 401", VerifyAnswer::Rejected, RestoreState::NoCredential, false, 0},
        {"server down", VerifyAnswer::Unknown, RestoreState::Unconfirmed, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        keyring::delete_credential_items();
        auto store = open_collection();
        ASSERT_TRUE(store_device_credential(store, make_record(VALID_ID, "cred-1")));

        WriterSpy spy;
        std::vector<std::string> sent;
        auto restored = load_device_credential(store, spy.writer(), answer(c.answer, &sent));
        EXPECT_EQ(restored.state, c.state);
        EXPECT_EQ(restored.record.has_value(), c.kept);
        if (restored.record) {
            EXPECT_EQ(restored.record->credential.expose(), "cred-1");
        }
        EXPECT_TRUE(restored.identity_saved);
        EXPECT_FALSE(restored.removal_failed);
        EXPECT_EQ(spy.written, std::vector<std::string> {VALID_ID});
        EXPECT_EQ(sent, std::vector<std::string> {"cred-1"});
        EXPECT_EQ(keyring::credential_items().size(), c.items_after);
    }
}

// A failed identity write shows only in identity_saved: the state still follows the verifier, and
// the record is still returned.
TEST_F(CredentialStoreTest, RestoreReportsTheIdentityWriteOnly)
{
    auto store = open_collection();
    ASSERT_TRUE(store_device_credential(store, make_record(VALID_ID, "cred")));
    WriterSpy spy;
    spy.fail = true;
    auto restored = load_device_credential(store, spy.writer(), answer(VerifyAnswer::Unknown));
    EXPECT_EQ(restored.state, RestoreState::Unconfirmed);
    EXPECT_FALSE(restored.identity_saved);
    EXPECT_TRUE(restored.record);
}

TEST_F(CredentialStoreTest, RestoreNeverWritesAnInvalidInstallationId)
{
    // An empty id, a path-like id and an uppercase id are never passed to the writer, and
    // identity_saved stays false for each of them.
    for (const std::string id : {"", "../installation-id", "0123456789ABCDEF0123456789ABCDEF"}) {
        keyring::delete_credential_items();
        keyring::create_credential_item(id + "\ncred");
        auto store = open_collection();
        WriterSpy spy;
        std::vector<std::string> sent;
        auto restored = load_device_credential(store, spy.writer(), answer(VerifyAnswer::Accepted, &sent));
        EXPECT_TRUE(spy.written.empty()) << id;
        EXPECT_FALSE(restored.identity_saved) << id;
        // The credential itself is still verified and kept as it is.
        EXPECT_EQ(restored.state, RestoreState::Confirmed);
        EXPECT_EQ(sent, std::vector<std::string> {"cred"});
    }
}

// Pointing the default alias at "/" leaves no collection behind it. Saving and deleting both
// report Unavailable, and restoring reports no credential, no saved identity and no failed
// removal.
TEST_F(CredentialStoreTest, NoCollectionBehindTheAlias)
{
    keyring::set_default_alias("/");
    ASSERT_EQ(keyring::default_alias(), "/");
    auto store = open_collection();
    EXPECT_FALSE(store.available());
    EXPECT_FALSE(open_secret_service());

    auto saved = store_device_credential(store, make_record(VALID_ID, "c"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, StoreErrorKind::Unavailable);
    auto removed = delete_device_credential(store);
    ASSERT_FALSE(removed) << "removing from an unavailable store must not claim success";
    EXPECT_EQ(removed.error().kind, StoreErrorKind::Unavailable);

    WriterSpy spy;
    auto restored = load_device_credential(store, spy.writer(), answer(VerifyAnswer::Accepted));
    EXPECT_EQ(restored.state, RestoreState::NoCredential);
    EXPECT_FALSE(restored.identity_saved);
    EXPECT_FALSE(restored.removal_failed);
}

TEST_F(CredentialStoreTest, LockedKeyringWhosePromptIsDismissedIsUnavailable)
{
    {
        // The inner scope ends this store before the keyring is locked, so the later open has to
        // go through the unlock prompt.
        auto store = open_collection();
        ASSERT_TRUE(store_device_credential(store, make_record(VALID_ID, "kept")));
    }
    // After the lock, opening the service raises an unlock prompt, and the session's prompter
    // dismisses it. The count after unlocking proves that the failed delete removed nothing.
    keyring::lock(login);

    auto opened = open_secret_service();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, StoreErrorKind::Failed);
    // The prompter pressed Cancel; a prompter that never started would read
    // differently, and would not prove the dismissal is handled.
    EXPECT_NE(opened.error().text.find("dismissed"), std::string::npos) << opened.error().text;
    auto store = open_collection();
    EXPECT_FALSE(store.available());
    EXPECT_FALSE(delete_device_credential(store));

    keyring::unlock(login);
    EXPECT_EQ(keyring::credential_items().size(), 1u) << "the item was not removed";
}

// A store opened while the keyring was unlocked still refuses both delete and save once the
// keyring is locked. The item keeps its first credential.
TEST_F(CredentialStoreTest, RemovingFromAKeyringLockedMeanwhileFails)
{
    auto store = open_collection();
    ASSERT_TRUE(store.available());
    ASSERT_TRUE(store_device_credential(store, make_record(VALID_ID, "kept")));
    keyring::lock(login);

    auto removed = delete_device_credential(store);
    EXPECT_FALSE(removed);
    auto saved = store_device_credential(store, make_record(VALID_ID, "other"));
    EXPECT_FALSE(saved);

    keyring::unlock(login);
    auto items = keyring::credential_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(keyring::item_secret(items[0]), VALID_ID + "\nkept");
}

// One thread saves and another deletes on the same store, twenty times each. Some single
// operations may fail; afterwards a save and a delete must still succeed and leave no items.
TEST_F(CredentialStoreTest, TwoThreadsShareOneStore)
{
    auto store = open_collection();
    ASSERT_TRUE(store.available());
    std::atomic<int> failures = 0;
    auto saver = std::thread([&] {
        for (int i = 0; i < 20; ++i)
            if (!store_device_credential(store, make_record(VALID_ID, "c" + std::to_string(i)))) ++failures;
    });
    auto remover = std::thread([&] {
        for (int i = 0; i < 20; ++i)
            if (!delete_device_credential(store)) ++failures;
    });
    saver.join();
    remover.join();
    // An item deleted between the search and the delete is a legitimate
    // failure of that one removal; the store itself must keep working.
    ASSERT_TRUE(store_device_credential(store, make_record(VALID_ID, "last")));
    EXPECT_TRUE(delete_device_credential(store));
    EXPECT_TRUE(keyring::credential_items().empty());
}
