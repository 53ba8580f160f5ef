#pragma once
// The error of a service request. Only display_text reaches the user; the payloads of Network,
// Server and Decode are for logs and tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace veldrix::api {

// The text of a rejected request whose answer names no reason.
inline constexpr std::string_view kRejectedDefaultText = "درخواست پذیرفته نشد. دوباره تلاش کنید.";

struct ApiError {
    // The service could not be reached: the HTTP client's or the URL parser's error text.
    struct Network {
        std::string message;
        friend bool operator==(const Network&, const Network&) = default;
    };
    // HTTP 401: the service refused the token.
    struct Unauthorized {
        friend bool operator==(const Unauthorized&, const Unauthorized&) = default;
    };
    // Any other 4xx: the text shown to the user.
    struct Rejected {
        std::string text;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    // Any other status outside 2xx.
    struct Server {
        std::uint16_t status = 0;
        std::string body;
        friend bool operator==(const Server&, const Server&) = default;
    };
    // A successful answer that is not JSON or not the expected record.
    struct Decode {
        std::string message;
        friend bool operator==(const Decode&, const Decode&) = default;
    };

    std::variant<Network, Unauthorized, Rejected, Server, Decode> kind;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(kind);
    }
    template <class Kind>
    const Kind* get_if() const {
        return std::get_if<Kind>(&kind);
    }

    // The Persian sentence for the user.
    std::string display_text() const;

    friend bool operator==(const ApiError&, const ApiError&) = default;
};

}  // namespace veldrix::api
