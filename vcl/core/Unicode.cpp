/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, and tells whether a string
 * holds only ASCII. DecodeUtf8 checks one UTF-8 sequence and yields its code point, and
 * AppendCodePoint writes that code point as one unit or as a surrogate pair. Going back, a
 * surrogate pair is joined before one to four UTF-8 bytes are written. Bad input never throws: in
 * UTF-8 it is kept byte by byte, and in UTF-16 it is replaced.
 */
#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace {

// Code points from U+10000 up become a surrogate pair. For example, U+1F600 minus 0x10000 is
// 0xF600, which gives 0xD83D and 0xDE00.
void AppendCodePoint(std::u16string& Out, char32_t C) {
  if (C < 0x10000) {
    Out.push_back(char16_t(C));
  } else {
    C -= 0x10000;
    Out.push_back(char16_t(0xD800 + (C >> 10)));
    Out.push_back(char16_t(0xDC00 + (C & 0x3FF)));
  }
}

// Length of the valid UTF-8 sequence at Text[I] and its code point; 0 when not valid.
size_t DecodeUtf8(std::string_view Text, size_t I, char32_t& C) {
  const auto B = [&](size_t K) { return static_cast<unsigned char>(Text[K]); };
  const unsigned char Lead = B(I);
  size_t N;
  char32_t Min;
  // Lead bytes 0x80 to 0xC1 and above 0xF4 fail at once, because they are continuation bytes or
  // can only start overlong or out-of-range sequences.
  if (Lead < 0x80) {
    C = Lead;
    return 1;
  } else if (Lead >= 0xC2 && Lead <= 0xDF) {
    N = 2, C = Lead & 0x1F, Min = 0x80;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    N = 3, C = Lead & 0x0F, Min = 0x800;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    N = 4, C = Lead & 0x07, Min = 0x10000;
  } else {
    return 0;
  }
  if (I + N > Text.size()) return 0;
  for (size_t K = 1; K < N; ++K) {
    if ((B(I + K) & 0xC0) != 0x80) return 0;
    C = (C << 6) | (B(I + K) & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and encoded surrogates. For example, E0 80 80
  // decodes to 0, which is below Min 0x800, so it fails.
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  return N;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) {
    char32_t C;
    size_t N = DecodeUtf8(Text, I, C);
    // The byte value becomes the code point, so a lone 0xE9 turns into U+00E9 and decoding goes on
    // at the next byte.
    if (N == 0) {
      C = static_cast<unsigned char>(Text[I]);
      N = 1;
    }
    AppendCodePoint(Out, C);
    I += N;
  }
  return Out;
}

std::string Utf16ToUtf8(std::u16string_view Units) {
  std::string Out;
  Out.reserve(Units.size());
  for (size_t I = 0; I < Units.size(); ++I) {
    char32_t C = Units[I];
    // A high surrogate followed by a low one is joined. For example, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF) {
      C = 0x10000 + ((C - 0xD800) << 10) + (Units[I + 1] - 0xDC00);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      // A surrogate with no partner cannot be encoded, so it is written as U+FFFD.
      C = 0xFFFD;
    }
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
  return Out;
}

bool IsAscii(std::string_view Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

bool IsAscii(std::u16string_view Units) {
  for (char16_t C : Units)
    if (C >= 0x80) return false;
  return true;
}

}  // namespace vcl
