#include <gtest/gtest.h>

#include <cstdlib>

#include "token/secret_service_credential_store.h"

namespace veldrix::token {
namespace {

// No Secret Service to talk to (no keyring on the desktop): every operation is an error value.
TEST(SecretServiceUnavailable, EveryOperationFailsWithAnError) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veldrix-no-bus", 1);
    SecretServiceCredentialStore store("Veldrix/Test/Unavailable");

    auto token = store.get();
    ASSERT_FALSE(token.ok());
    ASSERT_NE(token.error().io(), nullptr);
    EXPECT_EQ(token.error().display_text().rfind("خطای فایل: ", 0), 0u);
    EXPECT_FALSE(store.set("token").ok());
    EXPECT_FALSE(store.remove().ok());
}

}  // namespace
}  // namespace veldrix::token
