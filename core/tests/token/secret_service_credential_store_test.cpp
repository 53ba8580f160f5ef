#include <gtest/gtest.h>

#include <libsecret/secret.h>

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

}  // namespace
}  // namespace veldrix::token
