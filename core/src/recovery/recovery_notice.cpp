#include "recovery/recovery_notice.h"

namespace veldrix::recovery {

std::string recovery_notice_text(const std::optional<api::StatusResponse>& status) {
    if (status && status->ip_state == api::IpState::Changed) {
        return std::string(kIpChangedNotice);
    }
    return std::string(kDnsRemovedNotice);
}

}  // namespace veldrix::recovery
