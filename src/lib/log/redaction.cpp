#include "redaction.h"

#include <regex>
#include <vector>

namespace veldrix::log {

namespace {

struct Rule {
    std::regex pattern;
    const char* replacement;
};

const std::vector<Rule>& rules() {
    using std::regex;
    constexpr auto any_case = regex::ECMAScript | regex::icase;
    // Names under which URL queries, form bodies and JSON carry the secrets.
    const std::string names = "(code|code_verifier|verifier|token|access_token|refresh_token)";
    static const std::vector<Rule> table = {
        // A URL of the sign-in callback scheme, whole (a "veldrix::" path of names is no URL).
        {regex(R"re(\bveldrix:(?!:)[^\s"'<>]*)re", any_case), "veldrix:[redacted]"},
        // name=value in a query or a form body.
        {regex(R"re(\b)re" + names + R"re(=[^&\s"'#]*)re", any_case), "$1=[redacted]"},
        // "name": "value" in JSON text.
        {regex(R"re(")re" + names + R"re("\s*:\s*"(?:[^"\\]|\\.)*")re", any_case),
         "\"$1\":\"[redacted]\""},
        // An Authorization header with its value.
        {regex(R"re(\b(authorization)\s*:\s*[^\r\n]*)re", any_case), "$1: [redacted]"},
        // A credential after its scheme word, as in "Token 0123abcd...".
        {regex(R"re(\b(Token|Bearer) +[A-Za-z0-9._~+/=-]{16,})re"), "$1 [redacted]"},
    };
    return table;
}

}  // namespace

std::string redact(std::string_view message) {
    std::string text(message);
    for (const Rule& rule : rules()) {
        text = std::regex_replace(text, rule.pattern, rule.replacement);
    }
    return text;
}

}  // namespace veldrix::log
