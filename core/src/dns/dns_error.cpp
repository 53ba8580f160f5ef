#include "dns/dns_error.h"

namespace veldrix::dns {

std::string display_text(const DnsError& error) {
    switch (error.kind) {
        case DnsError::Kind::NoActiveConnection:
            return "اتصال شبکه فعالی پیدا نشد";
        case DnsError::Kind::Win32:
            return "خطای ویندوز (" + std::to_string(error.code) + "): " + error.message;
        case DnsError::Kind::Internal:
            return "خطای داخلی: " + error.message;
        case DnsError::Kind::AccessDenied:
            return "برای ست کردن DNS اجازه ادمین لازم است";
        case DnsError::Kind::NoSpace:
            return "دیسک پر است. کمی فضا آزاد کنید و دوباره تلاش کنید.";
        case DnsError::Kind::AdapterChanged:
            return "شبکه در حین تغییر DNS عوض شد. دوباره تلاش کنید.";
    }
    return "خطای داخلی: " + error.message;
}

}  // namespace veldrix::dns
