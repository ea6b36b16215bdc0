// UTF-8 decoding under both policies for bad bytes, and the UTF-16 conversions built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kalot/vcl/core/Unicode.h>

using namespace vcl;

namespace {

std::u32string Decode(std::string_view Text, TBadUtf8 Policy) {
  std::u32string Out;
  for (size_t Pos = 0; Pos < Text.size();) Out.push_back(NextCodePoint(Text, Pos, Policy));
  return Out;
}

TEST(Unicode, BadBytesFollowThePolicy) {
  struct TCase {
    const char* What;
    std::string Text;
    std::u32string Latin1, Replaced;
  };
  const std::vector<TCase> Cases = {
      {"valid sequences of every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600",
       U"a\u00E9\u20AC\U0001F600"},
      {"stray continuation", "a\x80z", U"a\u0080z", U"a\uFFFDz"},
      {"overlong", "\xC0\xAF", U"\u00C0\u00AF", U"\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u0080", U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\u00F4\u0090\u0080\u0080", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short: the valid part is one replacement", "\xE2\x82z", U"\u00E2\u0082z", U"\uFFFDz"},
      {"cut off by the end", "\xF0\x9F\x98", U"\u00F0\u009F\u0098", U"\uFFFD"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(Decode(C.Text, buLatin1), C.Latin1);
    EXPECT_EQ(Decode(C.Text, buReplace), C.Replaced);
  }
}

TEST(Unicode, Utf16RoundTripsAndUnpairedSurrogatesBecomeReplacements) {
  const std::string Text = "x\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(Utf8ToUtf16(Text), u"x\u00E9\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(Text)), Text);
  EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\u00FF");  // legacy 8-bit text survives
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
            "\xEF\xBF\xBD"
            "a");
}

}  // namespace
