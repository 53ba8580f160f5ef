#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "credential_store_contract.h"
#include "token/secret_service_credential_store.h"

// Runs inside a private D-Bus session with a fresh, unlocked gnome-keyring
// (with_secret_service.sh).

namespace veldrix::token {
namespace {

using Store = SecretServiceCredentialStore;

INSTANTIATE_TEST_SUITE_P(SecretService, CredentialStoreContract,
                         ::testing::Values(StoreMaker{"secret_service",
                                                      [](const std::string& target) {
                                                          return std::make_unique<Store>(target);
                                                      }}),
                         [](const auto& info) { return info.param.name; });

const SecretSchema* schema() {
    static const SecretSchema built = [] {
        SecretSchema schema{};
        schema.name = Store::kSchemaName;
        schema.attributes[0] = {Store::kTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {Store::kUserAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &built;
}

class SecretServiceItem : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store_.remove().ok()); }
    void TearDown() override { (void)store_.remove(); }

    // Items of the keyring under this test's name, whatever their user.
    GList* items() {
        GHashTable* attributes =
            secret_attributes_build(schema(), Store::kTargetAttribute, target_.c_str(), nullptr);
        GError* error = nullptr;
        GList* found = secret_service_search_sync(
            nullptr, schema(), attributes,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                           SECRET_SEARCH_LOAD_SECRETS),
            nullptr, &error);
        g_hash_table_unref(attributes);
        EXPECT_EQ(error, nullptr);
        return found;
    }

    const std::string target_ = test_target_name();
    Store store_{target_};
};

TEST_F(SecretServiceItem, IsOneItemNamedAfterTheCredentialWithTheUserVeldrix) {
    ASSERT_TRUE(store_.set("first").ok());
    ASSERT_TRUE(store_.set("second").ok());

    GList* found = items();
    ASSERT_EQ(g_list_length(found), 1u);
    auto* item = static_cast<SecretItem*>(found->data);
    gchar* label = secret_item_get_label(item);
    EXPECT_STREQ(label, target_.c_str());
    g_free(label);
    GHashTable* attributes = secret_item_get_attributes(item);
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(attributes, Store::kUserAttribute)),
                 "Veldrix");
    g_hash_table_unref(attributes);
    g_list_free_full(found, g_object_unref);
}

TEST_F(SecretServiceItem, AnotherStoreOfTheSameNameFindsTheToken) {
    ASSERT_TRUE(store_.set("shared").ok());
    Store other(target_);
    EXPECT_EQ(other.get().value_or(std::nullopt), std::optional<std::string>("shared"));
    Store unrelated(target_ + "/other");
    EXPECT_EQ(unrelated.get().value_or("error"), std::nullopt);
}

// Whether it can be sent is the reader's question (is_sendable_token).
TEST_F(SecretServiceItem, ASecretThatIsNotUtf8IsGivenBackByteForByteAndStaysStored) {
    GHashTable* attributes =
        secret_attributes_build(schema(), Store::kTargetAttribute, target_.c_str(),
                                Store::kUserAttribute, Store::kUserName, nullptr);
    SecretValue* value = secret_value_new(
        "a\xFF\xFE"
        "b",
        4, "application/octet-stream");
    GError* error = nullptr;
    ASSERT_TRUE(secret_service_store_sync(nullptr, schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                          target_.c_str(), value, nullptr, &error));
    secret_value_unref(value);
    g_hash_table_unref(attributes);

    auto token = store_.get();
    ASSERT_TRUE(token.ok()) << token.error().display_text();
    EXPECT_EQ(*token, std::optional<std::string>("a\xFF\xFE"
                                                 "b"));

    GList* found = items();
    EXPECT_EQ(g_list_length(found), 1u);
    g_list_free_full(found, g_object_unref);
}

// The keyring daemon restarted while the store is in use, as a desktop session replaces it: a
// new gnome-keyring takes the Secret Service's name over from the one in use, on the same keyring
// files, unlocked with the same password; the old one ends.
class RestartedSecretService : public SecretServiceItem {
protected:
    void TearDown() override {
        SecretServiceItem::TearDown();
        for (const GPid daemon : daemons_) {
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
            g_spawn_close_pid(daemon);
        }
    }

    // The bus's answer to one of its own methods about a name; null when it gives an error.
    static GVariant* ask_bus(const char* method, const std::string& name, const char* answer) {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE(answer), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        g_object_unref(bus);
        return reply;
    }
    static bool has_owner(const std::string& name) {
        GVariant* reply = ask_bus("NameHasOwner", name, "(b)");
        if (reply == nullptr) {
            return false;
        }
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned == TRUE;
    }
    // Empty while no one owns the Secret Service's name.
    static std::string owner_of_secret_service() {
        GVariant* reply = ask_bus("GetNameOwner", "org.freedesktop.secrets", "(s)");
        if (reply == nullptr) {
            return {};
        }
        const gchar* name = nullptr;
        g_variant_get(reply, "(&s)", &name);
        std::string owner = name;
        g_variant_unref(reply);
        return owner;
    }

    // Returns once the new daemon owns the name and the old one has left the bus.
    void restart() {
        const std::string old_owner = owner_of_secret_service();
        ASSERT_FALSE(old_owner.empty());
        const char* password = std::getenv("VELDRIX_TEST_KEYRING_PASSWORD");
        ASSERT_NE(password, nullptr);
        const gchar* argv[] = {"gnome-keyring-daemon", "--replace", "--foreground", "--unlock",
                               "--components=secrets", nullptr};
        GPid daemon = 0;
        gint input = -1;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &daemon, &input, nullptr, nullptr, &error))
            << error->message;
        daemons_.push_back(daemon);
        ASSERT_EQ(::write(input, password, std::strlen(password)),
                  static_cast<ssize_t>(std::strlen(password)));
        ::close(input);
        for (int tries = 0; tries < 400; ++tries) {
            const auto owner = owner_of_secret_service();
            if (!owner.empty() && owner != old_owner && !has_owner(old_owner)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        FAIL() << "the new keyring daemon did not take the Secret Service over";
    }

    std::vector<GPid> daemons_;
};

// Each operation is the first call after a restart once: the process's proxy still names the
// daemon that is gone.
TEST_F(RestartedSecretService, EachOperationReachesTheDaemonThatTookOver) {
    ASSERT_TRUE(store_.set("before").ok());

    restart();
    EXPECT_EQ(store_.get().value_or("error"), std::optional<std::string>("before"));

    restart();
    const auto set = store_.set("after");
    EXPECT_TRUE(set.ok()) << set.error().display_text();
    EXPECT_EQ(store_.get().value_or("error"), std::optional<std::string>("after"));

    restart();
    const auto removed = store_.remove();
    EXPECT_TRUE(removed.ok()) << removed.error().display_text();
    EXPECT_EQ(store_.get().value_or("error"), std::nullopt);
}

}  // namespace
}  // namespace veldrix::token
