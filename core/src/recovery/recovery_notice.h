#pragma once
// The Persian notice shown after the service's DNS was taken off the adapter to bring the internet
// back.

#include <optional>
#include <string>
#include <string_view>

#include "api/records.h"

namespace veldrix::recovery {

// "IP" is written with a zero-width non-joiner (U+200C) between its two syllables: 155 bytes.
inline constexpr std::string_view kIpChangedNotice =
    "اینترنت شما به دلیل تغییر آی"
    "\xE2\x80\x8C"
    "پی قطع شده بود. DNS سرویس برداشته شد و اتصال شما برقرار شد.";
// Also the notice when another operation restored the DNS meanwhile: 89 bytes.
inline constexpr std::string_view kDnsRemovedNotice =
    "DNS سرویس برداشته شد و اتصال اینترنت شما برقرار شد.";

// Names a changed public address as the cause when the status read after the restore says so;
// `status` is absent when none could be read.
std::string recovery_notice_text(const std::optional<api::StatusResponse>& status);

}  // namespace veldrix::recovery
