/*
 * Maps each ApiError kind to the sentence shown to the user. Rejected passes on its own text,
 * either the service's detail or the default; every other kind gets one fixed sentence whatever
 * its payload.
 */
#include "api/api_error.h"

namespace veldrix::api {
namespace {

// Merges the lambdas into one overload set for std::visit, so a kind with no handler fails to
// compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

std::string ApiError::display_text() const {
    return std::visit(
        Overloaded{
            [](const Network&) {
                return std::string("اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.");
            },
            [](const Unauthorized&) {
                return std::string("نشست شما منقضی شده است. دوباره وارد شوید.");
            },
            [](const Rejected& rejected) { return rejected.text; },
            [](const Server&) {
                return std::string("سرور موقتاً در دسترس نیست. کمی بعد دوباره تلاش کنید.");
            },
            [](const Decode&) { return std::string("پاسخ سرور قابل خواندن نبود."); },
        },
        kind);
}

}  // namespace veldrix::api
