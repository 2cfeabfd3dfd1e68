#include "base/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/command_words.h"
#include "base/credentials.h"

namespace quirepress {
namespace {

using testing::ElementsAre;

TEST(TextTest, ChangesAsciiLettersOnly) {
    EXPECT_EQ(ToLowerAscii("AZaz@[`{\xC3\x9C\xC4"), "azaz@[`{\xC3\x9C\xC4");
    EXPECT_TRUE(EqualIgnoringAsciiCase("Print.PDF", "pRINT.pdf"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("\xC4", "\xE4"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("a", "ab"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`"));
}

TEST(TextTest, TrimsSplitsAndReplaces) {
    EXPECT_EQ(TrimTrailingBlanks("  a b \t  "), "  a b \t");
    EXPECT_EQ(TrimTrailingBlanks("   "), "");
    EXPECT_THAT(SplitAt("a;;b;", ';'), ElementsAre("a", "", "b", ""));
    EXPECT_THAT(SplitAt("", ';'), ElementsAre(""));
    EXPECT_THAT(SplitAt(std::string_view("a\0b", 3), '\0'), ElementsAre("a", "b"));
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("a%a", "a", "aa"), "aa%aa");
    EXPECT_EQ(ReplaceAll("none", "x", "y"), "none");
    EXPECT_EQ(ReplaceAll("xx", "x", ""), "");
}

TEST(TextTest, TellsUtf8FromOtherBytes) {
    for (const char* valid : {"", "plain", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x96\xA8", "\xED\x9F\xBF",
                              "\xEE\x80\x80", "\xF4\x8F\xBF\xBF", "\xC2\x80", "\x7F"})
        EXPECT_TRUE(IsValidUtf8(valid)) << valid;
    // Lone bytes, overlong forms, surrogates, values above the last, sequences cut short.
    for (const char* invalid :
         {"\x80", "\xA6", "\xC3", "\xC3(", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xE2\x82",
          "\xE2\x82(", "\xED\xA0\x80", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
          "\xF5\x80\x80\x80", "\xFF", "\xF0\x9F\x96", "ok\xC3"})
        EXPECT_FALSE(IsValidUtf8(invalid)) << invalid;
    EXPECT_TRUE(IsValidUtf8(std::string_view("a\0b", 3)));
}

TEST(TextTest, ShowsEveryByte) {
    EXPECT_EQ(ToUtf8ForDisplay("\xC3\xBC stays"), "\xC3\xBC stays");
    EXPECT_EQ(ToUtf8ForDisplay("\xFC \x80 \x9F"), "\xC3\xBC \xE2\x82\xAC \xC5\xB8");
    // What Windows-1252 leaves open.
    EXPECT_EQ(ToUtf8ForDisplay("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    for (int byte = 0x80; byte < 0x100; ++byte)
        EXPECT_TRUE(IsValidUtf8(ToUtf8ForDisplay(std::string(1, static_cast<char>(byte)) + "(")));
    EXPECT_EQ(ToPrintableLine("a\r\nb\tc\x1B[31m\x7F"), "a\\r\\nb\\tc\\x1B[31m\\x7F");
    EXPECT_EQ(ToPrintableLine(std::string_view("\0\xE4", 2)), "\\x00\xC3\xA4");
    EXPECT_EQ(ToPrintableLine("\xC2\x9B"
                              "2J\xC2\xA0\xC2\xA9"),
              "\\x9B2J\xC2\xA0\xC2\xA9");
    EXPECT_EQ(ToPrintableLine("\x90"
                              "x"),
              "\\x90x")
        << "left open by the code page";
}

using Words = std::vector<std::string>;

TEST(CommandWords, AreTakenApartAtBlanksOutsideOfQuotationMarks) {
    Words words;
    ASSERT_TRUE(
        SplitWords(R"(  soffice  --outdir %d "Text (encoded):UTF8" 'a "b"' x"y z"'w'	"" )", words));
    EXPECT_THAT(words,
                ElementsAre("soffice", "--outdir", "%d", "Text (encoded):UTF8", "a \"b\"", "xy zw", ""));
    ASSERT_TRUE(SplitWords(R"("a \"b\" \\ \n" C:\x\y.exe 'it\')", words));
    EXPECT_THAT(words, ElementsAre(R"(a "b" \ \n)", R"(C:\x\y.exe)", R"(it\)"));
    ASSERT_TRUE(SplitWords(" \t ", words));
    EXPECT_THAT(words, ElementsAre());
}

TEST(CommandWords, StayAsTheyWereWhenAMarkIsNotClosed) {
    for (const char* line : {"a \"b", "'", "a'b\"", R"("a\")"}) {
        Words words = {"before"};
        EXPECT_FALSE(SplitWords(line, words)) << line;
        EXPECT_THAT(words, ElementsAre("before")) << line;
    }
}

TEST(CommandWords, JoinedCanBeTakenApartAgain) {
    const Words words = {"a", "", "b c", "it's", "\"q\" \\", "$(touch x)", "\\", "%1"};
    Words again;
    ASSERT_TRUE(SplitWords(JoinWords(words), again));
    EXPECT_EQ(again, words);
}

TEST(FileAddress, CodesWhatHasAMeaningInAddresses) {
    EXPECT_EQ(FileAddress("/a b/50%#?.html"), "file:///a%20b/50%25%23%3F.html");
    EXPECT_EQ(FileAddress("/\xC3\xA4;$(x)\n"), "file:///%C3%A4%3B%24%28x%29%0A");
    EXPECT_EQ(FileAddress("C:/x.html"), "file:///C:/x.html");
}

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
