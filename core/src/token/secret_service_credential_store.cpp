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
    ~Error() { clear(); }
    void clear() {
        if (error != nullptr) {
            g_error_free(error);
            error = nullptr;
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

// libsecret keeps one proxy of the Secret Service for the process, with the session it opened with
// the daemon that answered first. When that daemon is replaced, the proxy goes on calling it by its
// unique bus name, which no one owns any more, or calls the new one with the old session, which
// the new one does not know ("NoSession", an unmapped D-Bus error by the time it reaches us).
bool service_gone(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_DBUS_ERROR);
}

// Runs a call of libsecret; when it went to a Secret Service that is gone (restarted while the
// program runs), drops the cached proxy and runs it once more against the one there now.
template <class Call>
auto call_reconnecting(Error& error, const Call& call) {
    auto result = call(&error.error);
    if (error.error != nullptr && service_gone(error.error)) {
        error.clear();
        secret_service_disconnect();
        result = call(&error.error);
    }
    return result;
}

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
    Value secret{call_reconnecting(error, [&](GError** failure) {
        return secret_service_lookup_sync(nullptr, credential_schema(), attributes.table, nullptr,
                                          failure);
    })};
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
    call_reconnecting(error, [&](GError** failure) {
        return secret_service_store_sync(nullptr, credential_schema(), attributes.table,
                                         SECRET_COLLECTION_DEFAULT, target_name_.c_str(),
                                         secret.value, nullptr, failure);
    });
    if (error.error != nullptr) {
        return fail(error.to_store_error());
    }
    return {};
}

Status<StoreError> SecretServiceCredentialStore::remove() {
    Attributes attributes = lookup_attributes(target_name_);
    Error error;
    // FALSE without an error: nothing was stored.
    call_reconnecting(error, [&](GError** failure) {
        return secret_service_clear_sync(nullptr, credential_schema(), attributes.table, nullptr,
                                         failure);
    });
    if (error.error != nullptr) {
        return fail(error.to_store_error());
    }
    return {};
}

std::shared_ptr<CredentialStore> make_platform_credential_store() {
    return std::make_shared<SecretServiceCredentialStore>();
}

}  // namespace veldrix::token
