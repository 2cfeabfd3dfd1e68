#include "base/credentials.h"

#include <gtest/gtest.h>

namespace quirepress {
namespace {

TEST(CredentialsTest, NoPasswordIsShown) {
    const auto hidden = [](std::string_view text) { return HideCredentials(text); };
    EXPECT_EQ(hidden("DL;http://user:pw@host/a.pdf"), "DL;http://user:***@host/a.pdf");
    EXPECT_EQ(hidden("ftp://user:p@w:x@host"), "ftp://user:***@host");
    EXPECT_EQ(hidden("https://token@host/a"), "https://***@host/a");
    EXPECT_EQ(hidden("x http://a:1@h/ y ftp://b:2@h/?c=3 z"), "x http://a:***@h/ y ftp://b:***@h/?c=3 z");
    EXPECT_EQ(hidden("http://user:my pw@host/"), "http://user:***@host/");
    EXPECT_EQ(hidden("http://user:p/w#?@host/a"), "http://user:***@host/a");
    EXPECT_EQ(hidden("http://:@host"), "http://:***@host");
    // Nothing to hide.
    for (const char* plain :
         {"", "://", "/data/a@b.pdf", "user:pw@host", "http://host/a@2x.png", "http://host:8080/a@b",
          "http://[::1]/a@b", "http://host\r\nto a@b", "http://host?mail=a@b", "http://host: see there"})
        EXPECT_EQ(hidden(plain), plain);
}

}  // namespace
}  // namespace quirepress
