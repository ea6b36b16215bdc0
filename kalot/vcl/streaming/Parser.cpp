/*
 * Turns the bytes of a text form into tokens, one per NextToken call. The constructor decodes the
 * whole stream into one UTF-8 string, FSource, once. Each NextToken records where the previous
 * token ended, skips blanks, records where the new token starts, and hands off to the one lexer
 * its first character selects; that lexer leaves FPos just past the token. Line numbers change
 * only in Advance, which only SkipBlanks calls, because no token may span a line break. Columns
 * are counted in characters through a cache that ColumnOf keeps for the current line. HexToBinary
 * reads a { } block directly from the source instead of as tokens.
 */
#include <kalot/vcl/streaming/Parser.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/core/ExtendedReal.h>
#include <kalot/vcl/core/Unicode.h>
#include <kalot/vcl/streaming/TextSyntax.h>

namespace vcl {

namespace {

using textsyntax::IdentLength;
using textsyntax::IsIdentChar;
using textsyntax::IsIdentStart;
bool IsDigit(char32_t C) { return C >= U'0' && C <= U'9'; }
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// "line 3, column 5" for a byte of Text (UTF-8 where it is valid), columns in characters.
std::string PlaceIn(std::string_view Text, size_t Offset) {
  const std::string_view Before = Text.substr(0, Offset);
  // When no line break comes before Offset, rfind returns npos, and adding 1 gives the start of
  // the text.
  const size_t LineStart = Before.rfind('\n') + 1;  // npos + 1 is 0
  int Column = 1;
  // Only bytes that do not have the 10xxxxxx continuation pattern are counted, so each UTF-8
  // character adds one column however many bytes it takes.
  for (char C : Before.substr(LineStart)) Column += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  return "line " + std::to_string(std::count(Before.begin(), Before.end(), '\n') + 1) + ", column " +
         std::to_string(Column);
}

// UTF-16 text after its byte order mark, as UTF-8.
std::string Utf16Text(std::string_view Bytes, bool BigEndian) {
  // Each unit takes two bytes, so a stray last byte cannot be decoded.
  if (Bytes.size() % 2) throw EParserError("UTF-16 text with an odd number of bytes");
  std::u16string Units(Bytes.size() / 2, u'\0');
  for (size_t I = 0; I < Units.size(); ++I) {
    const auto Byte = [&](size_t K) { return char16_t(static_cast<unsigned char>(Bytes[2 * I + K])); };
    // BigEndian selects which byte of each pair is the high one.
    Units[I] = BigEndian ? char16_t(Byte(0) << 8 | Byte(1)) : char16_t(Byte(1) << 8 | Byte(0));
  }
  for (size_t I = 0; I < Units.size(); ++I) {
    const bool High = Units[I] >= 0xD800 && Units[I] <= 0xDBFF;
    const bool Low = Units[I] >= 0xDC00 && Units[I] <= 0xDFFF;
    // A high surrogate followed by a low one is a valid pair, and both are stepped over. Any other
    // surrogate is refused. The byte number adds 2 for the byte order mark, so a bad unit at index
    // 0 is reported at byte 2.
    if (High && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF) ++I;
    else if (High || Low) throw EParserError("Unpaired surrogate in UTF-16 text at byte " + std::to_string(2 + 2 * I));
  }
  return Utf16ToUtf8(Units);
}

// The text of a form file as UTF-8, read with one encoding from its first byte to its last;
// CodePage receives the single-byte code page it was read in, if any.
std::string DecodeText(std::string Bytes, std::string_view Encoding, const TCodePage*& CodePage) {
  // A non-empty Encoding that names no single-byte code page is taken to mean UTF-8. Invalid bytes
  // are then an error instead of falling back to a code page.
  const TCodePage* Named = EncodingCodePage(Encoding);
  const bool NamedUtf8 = !Encoding.empty() && !Named;
  CodePage = nullptr;
  // UTF-16 byte order marks are checked first; a leading FE byte means big-endian.
  if (Bytes.starts_with("\xFF\xFE") || Bytes.starts_with("\xFE\xFF"))
    return Utf16Text(std::string_view(Bytes).substr(2), Bytes[0] == '\xFE');
  const bool Bom = Bytes.starts_with("\xEF\xBB\xBF");
  if (Bom) Bytes.erase(0, 3);
  const size_t Invalid = InvalidUtf8At(Bytes);
  // Valid UTF-8 is kept as it is even when Encoding names a code page. Plain ASCII text therefore
  // leaves CodePage null.
  if (Invalid == std::string::npos) return Bytes;
  if (Bom || NamedUtf8)
    throw EParserError("Invalid UTF-8 (byte " + std::to_string(static_cast<unsigned char>(Bytes[Invalid])) + ") at " +
                       PlaceIn(Bytes, Invalid));
  // Without a name, the default code page decodes text that is not valid UTF-8.
  CodePage = Named ? Named : &DefaultCodePage();
  return CodePage->ToUtf8(Bytes);
}

}  // namespace

TParser::TParser(TStream& Stream, std::string_view Encoding) {
  // Reading starts at the stream's current position. A negative remaining size is clamped to an
  // empty text.
  const int64_t Size = Stream.Size() - Stream.Position();
  std::string Bytes(size_t(std::max<int64_t>(Size, 0)), '\0');
  Stream.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
  FSource = DecodeText(std::move(Bytes), Encoding, FCodePage);
  // The first token is lexed here, so Token() is valid as soon as the parser exists.
  NextToken();
}

char32_t TParser::CharAt(size_t Pos, size_t* Length) const {
  size_t End = Pos;
  // Past the end, the result is 0 and Length is 0. Malformed sequences are replaced rather than
  // raising an error.
  const char32_t C = Pos < FSource.size() ? NextCodePoint(FSource, End, buReplace) : 0;
  if (Length) *Length = End - Pos;
  return C;
}

int TParser::ColumnOf(size_t Pos) const {
  // The cache is reset when it lies on an earlier line or past Pos. Counting then moves forward
  // only, so positions asked in increasing order cost one scan of the line.
  if (FColumnPos < FLineStart || FColumnPos > Pos) {
    FColumnPos = FLineStart;
    FColumnAt = 1;
  }
  for (; FColumnPos < Pos; ++FColumnPos) FColumnAt += (static_cast<unsigned char>(FSource[FColumnPos]) & 0xC0) != 0x80;
  return FColumnAt;
}

bool TParser::TokenSymbolIs(std::string_view Ident) const {
  // An escaped identifier such as &end never matches, so a reserved word can be used as a plain
  // name.
  return FToken == toIdent && !FEscaped && SameText(FText, Ident);
}

void TParser::Error(const std::string& What) const { Error(What, FLine, FColumn); }

void TParser::Error(const std::string& What, int Line, int Column) const {
  throw EParserError(What + " at line " + std::to_string(Line) + ", column " + std::to_string(Column));
}

// FCurLine is the line the lexer is on. Lexers refuse input on the token's own line, which has no
// line breaks.
void TParser::ErrorAt(const std::string& What, size_t Offset) const { Error(What, FCurLine, ColumnOf(Offset)); }

std::string TParser::TokenDescription() const {
  switch (FToken) {
    case toEOF: return "end of file";
    case toString: return "a string";
    case toSymbol: return "'" + FText + "'";
    default: return FText;
  }
}

void TParser::Expected(const std::string& What) const {
  Error(What + " expected but " + TokenDescription() + " found");
}

void TParser::CheckToken(TTokenType Type) {
  // Indexed by TTokenType, so this order must match the enum.
  static const char* const Names[] = {"end of file", "symbol", "identifier", "string", "integer", "real"};
  if (FToken != Type) Expected(Names[Type]);
}

void TParser::CheckSymbol(char C) {
  if (!IsSymbol(C)) Expected(std::string("'") + C + "'");
}

void TParser::Advance() {
  // Line tracking happens only here. FLineStart lets ColumnOf count from the start of the new
  // line.
  if (FSource[FPos] == '\n') {
    ++FCurLine;
    FLineStart = FPos + 1;
  }
  ++FPos;
}

void TParser::SkipBlanks() {
  while (FPos < FSource.size() &&
         (FSource[FPos] == ' ' || FSource[FPos] == '\t' || FSource[FPos] == '\r' || FSource[FPos] == '\n'))
    Advance();
}

void TParser::NextToken() {
  // The previous token's end is captured before the blanks are skipped. A fault such as a missing
  // value can then point just after it.
  FEndLine = FCurLine;
  FEndColumn = ColumnOf(FPos);
  SkipBlanks();
  FLine = FCurLine;
  FColumn = ColumnOf(FPos);
  FText.clear();
  FString.clear();
  FInt = 0;
  FFloat = 0;
  FFloatType = 0;
  FEscaped = false;
  if (FPos >= FSource.size()) {
    FToken = toEOF;
    return;
  }
  const char32_t C = CharAt(FPos);
  // '&' starts an escaped name only when a name follows. A '-' starts a number only when a digit
  // follows; otherwise both become symbols.
  if (IsIdentStart(C) || (C == '&' && IsIdentStart(CharAt(FPos + 1)))) LexIdent();
  else if (C == '\'' || C == '#') LexString();
  else if (C == '$' && HexValue(At(FPos + 1)) >= 0) LexHexInteger();
  else if (IsDigit(C) || (C == '-' && IsDigit(At(FPos + 1)))) LexNumber();
  else LexSymbol();
}

// A name; a leading '&' takes a reserved word as a plain name.
void TParser::LexIdent() {
  // The '&' is dropped from FText, and FEscaped keeps the fact that it was written.
  FEscaped = FSource[FPos] == '&';
  if (FEscaped) ++FPos;
  const size_t Length = IdentLength(std::string_view(FSource).substr(FPos));
  FText = FSource.substr(FPos, Length);
  FPos += Length;
  FToken = toIdent;
}

// Quoted runs and character codes written next to each other make one string.
void TParser::LexString() {
  // Adjacent pieces join into one string with no blanks between them: 'a'#13'b' is three pieces.
  while (At(FPos) == '\'' || At(FPos) == '#') {
    if (At(FPos) == '\'') LexQuotedRun();
    else LexCharCode();
  }
  FToken = toString;
}

// 'text', a doubled quote standing for one; it ends on its line.
void TParser::LexQuotedRun() {
  ++FPos;
  for (;;) {
    const char D = At(FPos);
    // At() returns 0 past the end, so the end of the text and a line break both end the string as
    // unterminated.
    if (FPos >= FSource.size() || D == '\n' || D == '\r') ErrorAt("Unterminated string", FPos);
    if (D == '\'' && At(FPos + 1) != '\'') break;
    size_t Length;
    FString.push_back({CharAt(FPos, &Length), false});
    // A doubled quote yields one quote piece and skips both bytes. Other characters skip their
    // whole UTF-8 length.
    FPos += D == '\'' ? 2 : Length;
  }
  ++FPos;
}

// #N or #$H: one character by its code.
void TParser::LexCharCode() {
  const size_t Start = FPos++;
  // Only a code that opens the string is checked as a possible colour. Codes after a quoted run or
  // another code are taken as character codes.
  if (FString.empty()) RefuseWebColour(Start);
  const bool Hex = At(FPos) == '$';
  if (Hex) ++FPos;
  const uint32_t Base = Hex ? 16 : 10;
  uint32_t Code = 0;
  int Digits = 0;
  for (int D; (D = Hex ? HexValue(At(FPos)) : IsDigit(At(FPos)) ? At(FPos) - '0' : -1) >= 0; ++FPos, ++Digits)
    if ((Code = Code * Base + uint32_t(D)) > 0x10FFFF) ErrorAt("Character code out of range", Start);
  if (Digits == 0) ErrorAt("Character code expected", Start);
  FString.push_back({Code, true});
}

// $FFFF: an integer in hexadecimal, at most 64 bits.
void TParser::LexHexInteger() {
  const size_t Start = FPos++;
  uint64_t V = 0;
  int Digits = 0;
  for (int H; (H = HexValue(At(FPos))) >= 0; ++FPos)
    if (++Digits > 16) ErrorAt("Number out of range", Start);
    else V = V * 16 + uint64_t(H);
  FText = FSource.substr(Start, FPos - Start);
  FInt = int64_t(V);
  FToken = toInteger;
  // A name character right after the digits, as in $1G, makes the whole thing an invalid number
  // rather than two tokens.
  if (IsIdentStart(CharAt(FPos))) ErrorAt("Invalid number", Start);
}

size_t TParser::SkipDigits(size_t Pos) const {
  while (IsDigit(At(Pos))) ++Pos;
  return Pos;
}

// A decimal integer, or a real when it has a fraction, an exponent or a type suffix.
void TParser::LexNumber() {
  const size_t Start = FPos;
  // The first character is a digit or the '-' that NextToken saw, and it is skipped before the
  // digit run.
  FPos = SkipDigits(FPos + 1);
  bool Real = false;
  // A '.' not followed by a digit ends the number, so "1." gives the integer 1 and then the symbol
  // '.'.
  if (At(FPos) == '.' && IsDigit(At(FPos + 1))) {
    Real = true;
    FPos = SkipDigits(FPos + 1);
  }
  const char Sign = At(FPos + 1);
  // The exponent is taken only with digits after it, or after a sign. A bare 'e' is left in place
  // and then fails as an invalid number.
  if ((At(FPos) == 'e' || At(FPos) == 'E') &&
      (IsDigit(Sign) || ((Sign == '+' || Sign == '-') && IsDigit(At(FPos + 2))))) {
    Real = true;
    FPos = SkipDigits(FPos + 2);
  }
  // FText is set before the suffix is read, so the suffix is not part of it: for 1.5s, FText is
  // 1.5 and FloatType is 's'.
  FText = FSource.substr(Start, FPos - Start);
  const char Suffix = LowerCaseChar(At(FPos));
  if ((Suffix == 's' || Suffix == 'c' || Suffix == 'd') && !IsIdentChar(CharAt(FPos + 1))) {
    FFloatType = Suffix;
    Real = true;
    ++FPos;
  }
  if (IsIdentStart(CharAt(FPos))) ErrorAt("Invalid number", Start);
  if (Real) {
    FFloat = ParseExtended(FText.c_str());
    if (std::isinf(FFloat)) ErrorAt("Number out of range", Start);
    FToken = toFloat;
  } else {
    errno = 0;
    // strtoll saturates and sets ERANGE, so 9223372036854775808 is refused while
    // -9223372036854775808 is accepted.
    FInt = std::strtoll(FText.c_str(), nullptr, 10);
    if (errno == ERANGE) ErrorAt("Number out of range", Start);
    FToken = toInteger;
  }
}

// A value written #rrggbb, as web pages write colours, alone: a colour was meant, which
// forms store as $00BBGGRR.
void TParser::RefuseWebColour(size_t Hash) const {
  constexpr size_t Digits = 6;
  for (size_t I = 1; I <= Digits; ++I)
    if (HexValue(At(Hash + I)) < 0) return;
  const char After = At(Hash + 1 + Digits);
  // Six hex digits followed by more name characters, a quote or another piece are not a lone
  // colour and are lexed as usual.
  if (IsIdentChar(CharAt(Hash + 1 + Digits)) || After == '\'' || After == '#') return;
  const std::string Web = FSource.substr(Hash + 1, Digits);
  std::string Stored = "$00";
  // The pairs are reversed into blue, green, red order: #FF8000 gives $000080FF.
  for (size_t Pair = Digits; Pair > 0; Pair -= 2) Stored += Web.substr(Pair - 2, 2);
  for (char& C : Stored) C = UpperCaseChar(C);
  ErrorAt("Colours are written $00BBGGRR in a form: #" + Web + " is " + Stored +
              "; #N is the code of a character in a string",
          Hash);
}

// Any other character, whole, however many bytes it takes. Comments and double quotes,
// which other formats have, are refused saying what this one takes.
void TParser::LexSymbol() {
  // Neither check consumes input, because ErrorAt throws.
  if (At(FPos) == '/' && At(FPos + 1) == '/')
    ErrorAt("Comments are not part of the form format: remove what '//' starts", FPos);
  if (At(FPos) == '"')
    ErrorAt("Strings are written in single quotes in a form: 'text', with '' for a quote inside it", FPos);
  size_t Length;
  // Only the length is needed here, so that a multi-byte character becomes one symbol.
  CharAt(FPos, &Length);
  FText = FSource.substr(FPos, Length);
  FPos += Length;
  FToken = toSymbol;
}

std::vector<uint8_t> TParser::HexToBinary() {
  CheckSymbol('{');
  std::vector<uint8_t> Bytes;
  int High = -1;
  for (;;) {
    // Blanks, line breaks included, may come between any digits. Even the two digits of one byte
    // may be split across lines.
    SkipBlanks();
    // The current token is '{', so FPos is already past it and raw characters are read from there.
    if (FPos >= FSource.size()) ErrorAt("Unterminated binary value", FPos);
    const char C = FSource[FPos];
    if (C == '}') {
      // High holds the first digit of a byte still waiting for its pair; when '}' comes it must be
      // empty.
      if (High >= 0) ErrorAt("Odd number of hexadecimal digits", FPos);
      ++FPos;
      break;
    }
    const int H = HexValue(C);
    if (H < 0) ErrorAt("Invalid binary value", FPos);
    ++FPos;
    if (High < 0) {
      High = H;
    } else {
      Bytes.push_back(uint8_t(High * 16 + H));
      High = -1;
    }
  }
  // This puts the token on what follows '}', as callers expect.
  NextToken();
  return Bytes;
}

}  // namespace vcl
