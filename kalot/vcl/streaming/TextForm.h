#pragma once
// The text form format and its conversion to and from the binary form format, by syntax
// alone (no class needs to be registered):
//
//   object Form1: TForm1            ('inherited' or 'inline' for those filer flags,
//     Left = 223                     ' [N]' after the class for a child position)
//     Caption = 'It''s'#13#10'two' +
//       ' lines'
//     Font.Style = [fsBold]
//     ImageOut = {
//       424D...}
//     Items = ('a' 'b')
//     Columns = <
//       item
//         Width = 10
//       end>
//     object KalotButton1: TKalotButton
//     end
//   end
//
// Reals carry a suffix for their binary type: none for extended, 's' single, 'd' date, 'c'
// currency (written as the scaled integer, value times 10000). Strings are written in quoted
// runs of printable ASCII and #N codes (UTF-16 units) for everything else; ASCII strings are
// stored as vaString or vaLString, others as vaWString.
#include <cstdint>
#include <string>
#include <vector>

#include <kalot/vcl/core/Classes.h>

namespace vcl {

enum TStreamOriginalFormat { sofUnknown, sofBinary, sofText };
// What a stream holds, judged by its first bytes; its position is left as it was.
TStreamOriginalFormat TestStreamFormat(TStream& Stream);

// Binary form to text; EReadError naming the byte offset, component and property on bad data.
void ObjectBinaryToText(TStream& Input, TStream& Output);

// Where the items of a converted binary form came from in the text, offsets increasing.
struct TTextPosition {
  int64_t Offset;
  int Line, Column;
};
using TTextSourceMap = std::vector<TTextPosition>;

// Text form to binary; EParserError naming the line and column on malformed text. Map, when
// given, receives the text position of every component, property name and value written.
void ObjectTextToBinary(TStream& Input, TStream& Output, TTextSourceMap* Map = nullptr);
// "line 3, column 5": the text position of the item at a binary offset.
std::string TextPositionOf(const TTextSourceMap& Map, int64_t Offset);

}  // namespace vcl
