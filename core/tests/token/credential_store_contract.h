#pragma once
// What every CredentialStore does, run against each implementation. Each test addresses a
// credential name of its own, so parallel tests never meet.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "token/credential_store.h"

namespace veldrix::token {

struct StoreMaker {
    std::string name;
    std::function<std::unique_ptr<CredentialStore>(const std::string& target_name)> make;

    friend void PrintTo(const StoreMaker& maker, std::ostream* out) { *out << maker.name; }
};

// "Veldrix/Test/<suite>/<test>".
std::string test_target_name();

class CredentialStoreContract : public ::testing::TestWithParam<StoreMaker> {
protected:
    void SetUp() override;
    void TearDown() override;
    CredentialStore& store() { return *store_; }

private:
    std::unique_ptr<CredentialStore> store_;
};

}  // namespace veldrix::token
