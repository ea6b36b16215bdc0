#pragma once
// The font-independent half of laying out a line: decoding, bidirectional levels and visual
// order (the Unicode bidirectional algorithm), scripts, and where grapheme clusters start.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

namespace text {

// Which way a paragraph reads: from its first strong character, or as told.
enum class TTextDirection { Auto, LeftToRight, RightToLeft };

// A string's code points with the byte offset of each; Offsets has one more entry, the size.
struct TCharacters {
  std::u32string Chars;
  std::vector<uint32_t> Offsets;
};
// Invalid bytes read as U+FFFD, one per maximal invalid subpart.
TCharacters DecodeUtf8(std::string_view Utf8);

struct TBidiLine {
  bool RightToLeft = false;  // the paragraph's direction
  std::vector<uint8_t> Levels;  // embedding level per character (odd: right to left)
  std::vector<uint32_t> VisualOrder;  // logical index of the character at each visual place
};
// Levels after the rules up to and including trailing whitespace's return to the paragraph
// level; the visual order reverses every run at each level down to the lowest odd one.
TBidiLine ResolveBidi(std::u32string_view Chars, TTextDirection Direction);

// The script of each character (an ISO 15924 tag as a big-endian four-letter code). Common
// and inherited characters (spaces, digits, marks) take the script of the text before them,
// or of the first text after them at the start.
std::vector<uint32_t> ResolveScripts(std::u32string_view Chars);

// Whether a grapheme cluster starts at each character: a base and the marks, joiners and
// variation selectors after it stay together.
std::vector<bool> ClusterStarts(std::u32string_view Chars);

}  // namespace text

}  // namespace vcl
