#pragma once

#include <string>
#include <string_view>

namespace quirepress {

// `text` as it may be shown and kept: wherever an address in it names a user and a password, "***" stands for
// the password ("ftp://user:***@host/file"), and for a user without one, who may be a token.
std::string HideCredentials(std::string_view text);

}  // namespace quirepress
