#pragma once
// A URL's text as a standard (WHATWG) URL parser reads it, written so that libcurl's stricter
// parser reads the same URL: the blanks and control characters around it go, tabs and line breaks
// inside it go, any run of slashes and backslashes after a special scheme ("http", "https", "ws",
// "wss", "ftp") introduces the authority, a backslash in such a URL's path is a slash, a
// percent-encoded dot segment of such a path ("%2e", ".%2e", "%2e.", "%2e%2e", either case) is
// written as the "." or ".." it stands for, which libcurl removes, and the characters that a
// standard parser percent-encodes in the user information, path, query and fragment are
// percent-encoded. The host is left as it is, for the host rules to read.
//
// Nothing for a text that still holds a control character once trimmed: libcurl would take a NUL
// for the end of the text and read what comes before it as the whole URL.

#include <optional>
#include <string>
#include <string_view>

namespace veldrix::updater {

std::optional<std::string> standard_url_text(std::string_view text);

}  // namespace veldrix::updater
