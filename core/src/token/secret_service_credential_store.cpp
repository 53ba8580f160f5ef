#include "token/secret_service_credential_store.h"

#include <libsecret/secret.h>

namespace veldrix::token {
namespace {

const SecretSchema* credential_schema() {
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = SecretServiceCredentialStore::kSchemaName;
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {SecretServiceCredentialStore::kTargetAttribute,
                               SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {SecretServiceCredentialStore::kUserAttribute,
                               SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

// Owns what libsecret and GLib hand back.
struct Attributes {
    GHashTable* table;
    ~Attributes() { g_hash_table_unref(table); }
};
struct Error {
    GError* error = nullptr;
    ~Error() {
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    StoreError to_store_error() const {
        return StoreError::Io{std::string("Secret Service: ") + error->message};
    }
};
struct Value {
    SecretValue* value;
    ~Value() {
        if (value != nullptr) {
            secret_value_unref(value);
        }
    }
};

Attributes lookup_attributes(const std::string& target_name) {
    return {secret_attributes_build(credential_schema(),
                                    SecretServiceCredentialStore::kTargetAttribute,
                                    target_name.c_str(), nullptr)};
}

}  // namespace

SecretServiceCredentialStore::SecretServiceCredentialStore(std::string_view target_name)
    : target_name_(target_name) {}

Result<std::optional<std::string>, StoreError> SecretServiceCredentialStore::get() {
    Attributes attributes = lookup_attributes(target_name_);
    Error error;
    Value secret{secret_service_lookup_sync(nullptr, credential_schema(), attributes.table, nullptr,
                                            &error.error)};
    if (error.error != nullptr) {
        return fail(error.to_store_error());
    }
    if (secret.value == nullptr) {
        return std::optional<std::string>();
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret.value, &length);
    return std::optional<std::string>(std::string(bytes, length));
}

Status<StoreError> SecretServiceCredentialStore::set(std::string_view token) {
    Attributes attributes{secret_attributes_build(credential_schema(), kTargetAttribute,
                                                  target_name_.c_str(), kUserAttribute, kUserName,
                                                  nullptr)};
    Value secret{secret_value_new(token.data(), static_cast<gssize>(token.size()), "text/plain")};
    Error error;
    secret_service_store_sync(nullptr, credential_schema(), attributes.table,
                              SECRET_COLLECTION_DEFAULT, target_name_.c_str(), secret.value,
                              nullptr, &error.error);
    if (error.error != nullptr) {
        return fail(error.to_store_error());
    }
    return {};
}

Status<StoreError> SecretServiceCredentialStore::remove() {
    Attributes attributes = lookup_attributes(target_name_);
    Error error;
    // FALSE without an error: nothing was stored.
    secret_service_clear_sync(nullptr, credential_schema(), attributes.table, nullptr,
                              &error.error);
    if (error.error != nullptr) {
        return fail(error.to_store_error());
    }
    return {};
}

std::shared_ptr<CredentialStore> make_platform_credential_store() {
    return std::make_shared<SecretServiceCredentialStore>();
}

}  // namespace veldrix::token
