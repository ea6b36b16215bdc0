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
// Names (of components, classes, properties and identifier values) are letters and digits
// of any script and '_', not starting with a digit.
//
// Reals carry a suffix for their binary type: none for extended, 's' single, 'd' date, 'c'
// currency (written as the scaled integer, value times 10000). They are written as the
// shortest decimal that reads back to the same bits, with an exponent only when very large
// or very small; a whole extended keeps ".0" so that it does not read as an integer.
//
// Strings are quoted runs of characters and #N codes; a #N code is the character U+N. A
// string is stored as 8-bit (vaString, or vaLString beyond 255 bytes) when every code is
// ASCII and every quoted character has a byte in the text's code page (only ASCII in UTF-8
// text); otherwise as wide (vaWString): 'Gr'#252'n' is a wide string, whatever code page
// reads it later. A character past U+FFFF is two UTF-16 units, and so are two codes of a
// surrogate pair; a lone surrogate code is that unit.
//
// That is the standard syntax, which every reader of the format knows. This library writes
// it by default: an 8-bit string as the characters its bytes stand for in a code page, a
// UTF-8 string as its characters, the null value and an identifier named Null alike as Null.
// Characters outside ASCII are written as #N codes by default, as form designers write them,
// so that every reader reads the same characters whatever encoding it takes the text in;
// tcCharacters writes them themselves where the text's encoding holds them.
// Read back, it gives the same characters; a string may come back as another kind, and an
// identifier named True, False or nil as that value. It writes '&' only where no standard
// text would read back at all: before a name spelled as a word of the format (end, object,
// inherited, inline, WideString, UTF8String) and before Null as an item of a list, where the
// null value would end the list.
//
// The exact syntax (tfExact) is this library's own, and only its readers take it: it keeps
// every string's kind and bytes and every identifier. A #N code is a code unit of the
// string's kind there: a byte in an 8-bit string, a UTF-16 unit in a wide one, so that
// 'Gr'#252'n' is 8-bit; WideString('...') and UTF8String('...') store a string as that kind
// whatever its characters (in a UTF8String, #N is a byte and characters are UTF-8); and '&'
// before a value word (&Null, &True) makes it an identifier. Both readers take the casts
// and '&'; '&' before end, object, inherited or inline takes the word as a plain name.
//
// Text is read in one encoding from its first byte to its last: UTF-16 after its byte order
// mark, UTF-8 after its byte order mark or when valid throughout, otherwise the single-byte
// code page that Encoding names (see CodePages.h), Windows-1252 when it names none.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/Classes.h>

namespace vcl {

enum TStreamOriginalFormat { sofUnknown, sofBinary, sofText };

// The syntax of the text form that a conversion writes or reads (see above).
enum TTextFormSyntax : uint8_t { tfStandard, tfExact };

// How text written from a binary form holds the characters of its strings outside ASCII: as
// #N codes (7-bit text), or as the characters themselves in the text's encoding (readable
// diffs). Both read back to the same characters.
enum TTextCharacters : uint8_t { tcCodes, tcCharacters };

// What a stream holds, judged by its first bytes; its position is left as it was. A binary
// form behind a resource header counts as binary.
TStreamOriginalFormat TestStreamFormat(TStream& Stream);

// Binary form to text; EReadError naming the byte offset, component and property on bad data.
// Encoding chooses the text's encoding: UTF-8 when empty, else a code page, which is also the
// one an 8-bit string's bytes stand for (Windows-1252 when empty; EConvertError when a name
// has no bytes in it). The exact syntax writes an 8-bit string's bytes as they are: as #N
// codes outside ASCII, or with tcCharacters as the code page's characters in its text.
// Characters chooses how characters outside ASCII are written (see above).
void ObjectBinaryToText(TStream& Input, TStream& Output, std::string_view Encoding = {},
                        TTextFormSyntax Syntax = tfStandard, TTextCharacters Characters = tcCodes);

// Where the items of a converted binary form came from in the text, offsets increasing.
struct TTextPosition {
  int64_t Offset;
  int Line, Column;
};
using TTextSourceMap = std::vector<TTextPosition>;

// Text form to binary; EParserError naming the line and column on malformed text. Map, when
// given, receives the text position of every component, property name and value written.
// Encoding names the code page of text that is not Unicode (see above).
void ObjectTextToBinary(TStream& Input, TStream& Output, TTextSourceMap* Map = nullptr, std::string_view Encoding = {},
                        TTextFormSyntax Syntax = tfStandard);
// "line 3, column 5": the text position of the item at a binary offset.
std::string TextPositionOf(const TTextSourceMap& Map, int64_t Offset);

// The resource header that form designers write in front of a binary form in a file: FF 0A
// 00 (a resource of data type 10), the resource's name ending in a zero byte, two bytes of
// flags, then the size of the form, 32-bit little-endian. The length of the header at the
// stream's position, 0 when none starts there (the position is left as it was); EReadError
// saying what is wrong with a malformed one, or one whose size is not that of the rest.
int64_t ResourceHeaderSize(TStream& Stream);
// Writes a resource header for a form of Size bytes, named Name in capitals as designers do.
void WriteResourceHeader(TStream& Stream, std::string_view Name, int64_t Size);

}  // namespace vcl
