#pragma once
// Parameterised test names made from each case's own `name`: letters and digits stay, every run of
// other characters becomes one underscore.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace veldrix::elevation::testing {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                name += c;
            } else if (!name.empty() && name.back() != '_') {
                name += '_';
            }
        }
        while (!name.empty() && name.back() == '_') {
            name.pop_back();
        }
        return name;
    }
};

}  // namespace veldrix::elevation::testing
