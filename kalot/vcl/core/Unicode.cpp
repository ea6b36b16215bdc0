/*
 * Decodes UTF-8 one code point at a time, with a policy for invalid bytes, and encodes code points
 * as UTF-8 or UTF-16. The bulk converters call these per code point: Utf8ToUtf16 takes invalid
 * bytes as Latin-1, and Utf16ToUtf8 turns unpaired surrogates into U+FFFD before encoding.
 */
#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

}  // namespace

char32_t NextCodePoint(std::string_view Text, size_t& Pos, TBadUtf8 Policy) {
  const size_t Start = Pos;
  const auto Lead = static_cast<unsigned char>(Text[Pos++]);
  if (Lead < 0x80) return Lead;
  const auto Malformed = [&]() -> char32_t {
    // Pos stays where the scan stopped, after the bytes already accepted: for E2 82 41 one U+FFFD
    // covers E2 82 and the 41 is read next as 'A'.
    if (Policy == buReplace) return ReplacementCharacter;  // the offending byte starts the next sequence
    // Rewinding to just after the lead re-reads what follows: E2 82 41 gives U+00E2, then U+0082
    // (0x82 cannot lead), then 'A'.
    Pos = Start + 1;
    return Lead;
  };
  int Length = 0;
  char32_t Value = 0;
  // Allowed range of the second byte; it is what excludes overlongs, surrogates and > U+10FFFF.
  unsigned char Low = 0x80, High = 0xBF;
  // C0 and C1 could only start overlong forms, and F5 to FF would pass U+10FFFF; they and stray
  // continuation bytes fall through to Malformed.
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2, Value = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3, Value = Lead & 0x0F;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4, Value = Lead & 0x07;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return Malformed();
  }
  // The bounds apply only to the second byte; the later bytes just need to be 80 to BF.
  for (int I = 1; I < Length; ++I) {
    // A sequence cut off by the end of Text is malformed as well.
    if (Pos >= Text.size()) return Malformed();
    const auto Byte = static_cast<unsigned char>(Text[Pos]);
    const bool InRange = I == 1 ? Byte >= Low && Byte <= High : IsContinuation(Byte);
    if (!InRange) return Malformed();
    Value = (Value << 6) | (Byte & 0x3F);
    ++Pos;
  }
  return Value;
}

void AppendUtf16(std::u16string& Units, char32_t CodePoint) {
  if (CodePoint < 0x10000) {
    Units.push_back(char16_t(CodePoint));
  } else {
    // U+1F600 gives 0xF600, so 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
    CodePoint -= 0x10000;
    Units.push_back(char16_t(0xD800 + (CodePoint >> 10)));
    Units.push_back(char16_t(0xDC00 + (CodePoint & 0x3FF)));
  }
}

void AppendUtf8(std::string& Out, char32_t C) {
  // The number of bytes follows the value: below 0x80 one, below 0x800 two, below 0x10000 three,
  // otherwise four.
  if (C < 0x80) {
    Out.push_back(char(C));
  } else if (C < 0x800) {
    Out.push_back(char(0xC0 | (C >> 6)));
    Out.push_back(char(0x80 | (C & 0x3F)));
  } else if (C < 0x10000) {
    Out.push_back(char(0xE0 | (C >> 12)));
    Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
    Out.push_back(char(0x80 | (C & 0x3F)));
  } else {
    Out.push_back(char(0xF0 | (C >> 18)));
    Out.push_back(char(0x80 | ((C >> 12) & 0x3F)));
    Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
    Out.push_back(char(0x80 | (C & 0x3F)));
  }
}

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string Out;
  // Each code point takes at least as many bytes as it takes UTF-16 units, so one reservation of
  // the byte count is enough.
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) AppendUtf16(Out, NextCodePoint(Text, I, buLatin1));
  return Out;
}

std::string Utf16ToUtf8(std::u16string_view Units) {
  std::string Out;
  Out.reserve(Units.size());
  for (size_t I = 0; I < Units.size(); ++I) {
    char32_t C = Units[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF) {
      // Reverses AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the low unit is
      // consumed too.
      C = 0x10000 + ((C - 0xD800) << 10) + (Units[I + 1] - 0xDC00);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      // A low surrogate without a high one, or a high one without a following low one, including
      // at the end.
      C = 0xFFFD;
    }
    AppendUtf8(Out, C);
  }
  return Out;
}

bool IsAscii(std::string_view Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

bool IsAscii(std::u16string_view Units) {
  // A code unit below 0x80 is plain ASCII.
  for (char16_t C : Units)
    if (C >= 0x80) return false;
  return true;
}

}  // namespace vcl
