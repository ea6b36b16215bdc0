// UTF-8 decoding under both policies for bad bytes, the UTF-16 conversions built on it, and
// the single-byte code pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/core/SysUtils.h>
#include <kalot/vcl/core/Unicode.h>

using namespace vcl;

namespace {

// Each NextCodePoint call moves Pos past the bytes it consumed, so the loop ends only if every
// call advances at least one byte.
std::u32string Decode(std::string_view Text, TBadUtf8 Policy) {
  std::u32string Out;
  for (size_t Pos = 0; Pos < Text.size();) Out.push_back(NextCodePoint(Text, Pos, Policy));
  return Out;
}

// Under buLatin1 each byte of a bad sequence becomes the code point of the same value, while
// buReplace gives U+FFFD; for example "\xC0\xAF" gives U+00C0 U+00AF, or two replacements.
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

// The emoji needs a UTF-16 surrogate pair, and the round trip must give back the same bytes.
TEST(Unicode, Utf16RoundTripsAndUnpairedSurrogatesBecomeReplacements) {
  const std::string Text = "x\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(Utf8ToUtf16(Text), u"x\u00E9\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(Text)), Text);
  // An invalid byte such as 0xFF maps to the code point of its own value, as under buLatin1.
  EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\u00FF");  // legacy 8-bit text survives
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
            "\xEF\xBF\xBD"
            "a");
}

// Single-byte code pages: known characters where the standards put them, and every byte
// with a character of its own, so that text comes back to the same bytes.
TEST(CodePages, EveryByteHasACharacterOfItsOwn) {
  // Spellings differ in case and form ("cp1251", "windows-1251", "CP1252") to check that name
  // lookup accepts each of them.
  const struct {
    const char* Name;
    unsigned char Byte;
    char32_t Character;
  } Known[] = {
      {"cp1251", 0xCF, 0x041F}, {"windows-1251", 0xCF, 0x041F}, {"CP1252", 0x80, 0x20AC}, {"cp1252", 0x81, 0x0081},
      {"koi8-r", 0xF0, 0x041F}, {"iso-8859-5", 0xBF, 0x041F},   {"latin1", 0xE9, 0x00E9}, {"iso-8859-15", 0xA4, 0x20AC},
      {"cp1250", 0x8A, 0x0160}, {"koi8-u", 0xA4, 0x0454},
  };
  for (const auto& K : Known) EXPECT_EQ(vcl::CodePage(K.Name).Decode(K.Byte), K.Character) << K.Name;
  std::string Names = vcl::CodePageNames();
  for (size_t Start = 0; Start < Names.size();) {
    // The names are separated by ", "; when find returns npos, End is clamped to the size so the
    // last name is still taken, and Start = End + 2 then ends the loop.
    const size_t End = std::min(Names.find(", ", Start), Names.size());
    const vcl::TCodePage& Page = vcl::CodePage(Names.substr(Start, End - Start));
    // Decode then Encode must give back each byte, so no two bytes of a page may share a
    // character.
    for (int B = 0; B < 256; ++B)
      EXPECT_TRUE(Page.Encode(Page.Decode((unsigned char)B)) == B) << Page.Name() << " " << B;
    std::string All;
    for (int B = 0; B < 256; ++B) All += char(B);
    EXPECT_EQ(Page.FromUtf8(Page.ToUtf8(All)), All) << Page.Name();
    Start = End + 2;
  }
  // EncodingCodePage returns nullptr for the empty name and for UTF-8, while CodePage throws
  // EConvertError for a name it does not know.
  EXPECT_EQ(vcl::EncodingCodePage(""), nullptr);
  EXPECT_EQ(vcl::EncodingCodePage("UTF-8"), nullptr);
  EXPECT_THROW(vcl::CodePage("cp437"), vcl::EConvertError);
}

}  // namespace
