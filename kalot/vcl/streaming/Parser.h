#pragma once
// Tokens of the text form format, with the line and column of each for messages.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/Classes.h>

namespace vcl {

class TCodePage;

enum TTokenType : uint8_t { toEOF, toSymbol, toIdent, toString, toInteger, toFloat };

// One character of a string token: a quoted character, or a #N code, which stands for the
// character U+N (in the exact syntax, for a code unit of whatever kind of string the value
// becomes: a byte, or a UTF-16 unit).
struct TStringPiece {
  char32_t Value;
  bool Code;
  bool operator==(const TStringPiece&) const = default;
};

class TParser {
public:
  // Reads the whole text of Stream from its position, with one encoding from its first byte
  // to its last: UTF-16 after a UTF-16 byte order mark, UTF-8 after a UTF-8 one or when the
  // text is valid UTF-8 throughout, the single-byte code page Encoding names otherwise
  // (Windows-1252 when it names none). An encoding name that is not known is refused.
  explicit TParser(TStream& Stream, std::string_view Encoding = {});

  // The code page the text was read in; nullptr for UTF-8 and UTF-16.
  const TCodePage* CodePage() const { return FCodePage; }

  TTokenType Token() const { return FToken; }
  // The identifier, or the symbol's character, or the number as written.
  const std::string& TokenText() const { return FText; }
  bool IsSymbol(char C) const { return FToken == toSymbol && FText.size() == 1 && FText[0] == C; }
  // An identifier, any case; never one written with a leading '&'.
  bool TokenSymbolIs(std::string_view Ident) const;
  // The identifier was written with a leading '&' ("&end"), which takes a word the format
  // reserves (end, object, True, Null...) as a plain name.
  bool TokenEscaped() const { return FEscaped; }
  // A string: its quoted characters and #N codes.
  const std::vector<TStringPiece>& TokenString() const { return FString; }
  int64_t TokenInt() const { return FInt; }
  long double TokenFloat() const { return FFloat; }
  // The suffix of a real: 's' single, 'c' currency, 'd' date, 0 for none.
  char FloatType() const { return FFloatType; }
  int Line() const { return FLine; }
  int Column() const { return FColumn; }
  // Where the previous token ended, for a fault that belongs after it (a missing value).
  int EndLine() const { return FEndLine; }
  int EndColumn() const { return FEndColumn; }

  void NextToken();
  void CheckToken(TTokenType Type);
  void CheckSymbol(char C);
  // The bytes of a { hex } block; call with the token on '{', leaves it on the token after '}'.
  std::vector<uint8_t> HexToBinary();
  // EParserError naming the line and column of the current token.
  // The current token for messages: "end of file", "a string", "'='", or the text as written.
  std::string TokenDescription() const;
  [[noreturn]] void Error(const std::string& What) const;
  // "What expected but <the current token> found".
  [[noreturn]] void Expected(const std::string& What) const;
  [[noreturn]] void Error(const std::string& What, int Line, int Column) const;

private:
  [[noreturn]] void ErrorAt(const std::string& What, size_t Offset) const;
  char At(size_t Pos) const { return Pos < FSource.size() ? FSource[Pos] : '\0'; }
  // The character at Pos (0 past the end) and, in Length, its bytes.
  char32_t CharAt(size_t Pos, size_t* Length = nullptr) const;
  // The column of Pos on the current line, counted in characters.
  int ColumnOf(size_t Pos) const;
  void SkipBlanks();
  void Advance();
  // One lexer per kind of token, each called with the position on the token's first character.
  void LexIdent();
  void LexString();
  void LexQuotedRun();
  void LexCharCode();
  void LexHexInteger();
  void LexNumber();
  void LexSymbol();
  // Refuses a lone #rrggbb at Hash, naming the colour it means.
  void RefuseWebColour(size_t Hash) const;
  // The position past the digits from Pos.
  size_t SkipDigits(size_t Pos) const;

  std::string FSource;  // UTF-8
  const TCodePage* FCodePage = nullptr;
  size_t FPos = 0;
  int FCurLine = 1;
  size_t FLineStart = 0;
  mutable size_t FColumnPos = 0;  // a position on the current line whose column is known
  mutable int FColumnAt = 1;
  TTokenType FToken = toEOF;
  std::string FText;
  std::vector<TStringPiece> FString;
  int64_t FInt = 0;
  long double FFloat = 0;
  char FFloatType = 0;
  bool FEscaped = false;
  int FLine = 1, FColumn = 1;
  int FEndLine = 1, FEndColumn = 1;
};

}  // namespace vcl
