#pragma once
// Tokens of the text form format, with the line and column of each for messages.
#include <cstdint>
#include <string>
#include <vector>

#include <kalot/vcl/core/Classes.h>

namespace vcl {

enum TTokenType : uint8_t { toEOF, toSymbol, toIdent, toString, toInteger, toFloat };

class TParser {
public:
  // Reads the whole text of Stream from its position; a UTF-8 byte order mark is skipped.
  explicit TParser(TStream& Stream);

  TTokenType Token() const { return FToken; }
  // The identifier, or the symbol's character, or the number as written.
  const std::string& TokenText() const { return FText; }
  bool IsSymbol(char C) const { return FToken == toSymbol && FText.size() == 1 && FText[0] == C; }
  // An identifier, any case; never one written with a leading '&'.
  bool TokenSymbolIs(std::string_view Ident) const;
  // The identifier was written with a leading '&' ("&end"), which takes a word the format
  // reserves (end, object, True, Null...) as a plain name.
  bool TokenEscaped() const { return FEscaped; }
  // A string: its quoted runs and #N character codes as UTF-16 units.
  const std::u16string& TokenString() const { return FString; }
  int64_t TokenInt() const { return FInt; }
  long double TokenFloat() const { return FFloat; }
  // The suffix of a real: 's' single, 'c' currency, 'd' date, 0 for none.
  char FloatType() const { return FFloatType; }
  int Line() const { return FLine; }
  int Column() const { return FColumn; }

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
  // The position past the digits from Pos.
  size_t SkipDigits(size_t Pos) const;

  std::string FSource;
  size_t FPos = 0;
  int FCurLine = 1;
  size_t FLineStart = 0;
  TTokenType FToken = toEOF;
  std::string FText;
  std::u16string FString;
  int64_t FInt = 0;
  long double FFloat = 0;
  char FFloatType = 0;
  bool FEscaped = false;
  int FLine = 1, FColumn = 1;
};

}  // namespace vcl
