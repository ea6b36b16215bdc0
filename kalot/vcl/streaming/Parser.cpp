#include <kalot/vcl/streaming/Parser.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <kalot/vcl/core/Unicode.h>
#include <kalot/vcl/streaming/TextSyntax.h>

namespace vcl {

namespace {

using textsyntax::IdentLength;
bool IsIdentStart(char C) { return textsyntax::IsIdentStart(static_cast<unsigned char>(C)); }
bool IsIdentChar(char C) { return textsyntax::IsIdentChar(static_cast<unsigned char>(C)); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

}  // namespace

TParser::TParser(TStream& Stream) {
  const int64_t Size = Stream.Size() - Stream.Position();
  FSource.resize(size_t(std::max<int64_t>(Size, 0)));
  Stream.ReadBuffer(FSource.data(), int64_t(FSource.size()));
  if (FSource.starts_with("\xEF\xBB\xBF")) FPos = FLineStart = 3;
  NextToken();
}

bool TParser::TokenSymbolIs(std::string_view Ident) const {
  return FToken == toIdent && !FEscaped && SameText(FText, Ident);
}

void TParser::Error(const std::string& What) const { Error(What, FLine, FColumn); }

void TParser::Error(const std::string& What, int Line, int Column) const {
  throw EParserError(What + " at line " + std::to_string(Line) + ", column " + std::to_string(Column));
}

void TParser::ErrorAt(const std::string& What, size_t Offset) const {
  Error(What, FCurLine, int(Offset - FLineStart + 1));
}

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
  static const char* const Names[] = {"end of file", "symbol", "identifier", "string", "integer", "real"};
  if (FToken != Type) Expected(Names[Type]);
}

void TParser::CheckSymbol(char C) {
  if (!IsSymbol(C)) Expected(std::string("'") + C + "'");
}

void TParser::Advance() {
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
  SkipBlanks();
  FLine = FCurLine;
  FColumn = int(FPos - FLineStart + 1);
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
  const char C = FSource[FPos];
  if (IsIdentStart(C) || (C == '&' && IsIdentStart(At(FPos + 1)))) LexIdent();
  else if (C == '\'' || C == '#') LexString();
  else if (C == '$' && HexValue(At(FPos + 1)) >= 0) LexHexInteger();
  else if (IsDigit(C) || (C == '-' && IsDigit(At(FPos + 1)))) LexNumber();
  else LexSymbol();
}

// A name; a leading '&' takes a reserved word as a plain name.
void TParser::LexIdent() {
  FEscaped = FSource[FPos] == '&';
  if (FEscaped) ++FPos;
  const size_t Length = IdentLength(std::string_view(FSource).substr(FPos));
  FText = FSource.substr(FPos, Length);
  FPos += Length;
  FToken = toIdent;
}

// Quoted runs and character codes written next to each other make one string.
void TParser::LexString() {
  while (At(FPos) == '\'' || At(FPos) == '#') {
    if (At(FPos) == '\'') LexQuotedRun();
    else LexCharCode();
  }
  FToken = toString;
}

// 'text', a doubled quote standing for one; it ends on its line.
void TParser::LexQuotedRun() {
  std::string Run;
  ++FPos;
  for (;;) {
    const char D = At(FPos);
    if (FPos >= FSource.size() || D == '\n' || D == '\r') ErrorAt("Unterminated string", FPos);
    ++FPos;
    if (D != '\'') {
      Run.push_back(D);
    } else if (At(FPos) == '\'') {
      Run.push_back('\'');
      ++FPos;
    } else {
      break;
    }
  }
  FString += Utf8ToUtf16(Run);
}

// #N or #$H: one character by its code.
void TParser::LexCharCode() {
  const size_t Start = FPos++;
  const bool Hex = At(FPos) == '$';
  if (Hex) ++FPos;
  const uint32_t Base = Hex ? 16 : 10;
  uint32_t Code = 0;
  int Digits = 0;
  for (int D; (D = Hex ? HexValue(At(FPos)) : IsDigit(At(FPos)) ? At(FPos) - '0' : -1) >= 0; ++FPos, ++Digits)
    if ((Code = Code * Base + uint32_t(D)) > 0x10FFFF) ErrorAt("Character code out of range", Start);
  if (Digits == 0) ErrorAt("Character code expected", Start);
  AppendUtf16(FString, Code);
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
  if (IsIdentStart(At(FPos))) ErrorAt("Invalid number", Start);
}

size_t TParser::SkipDigits(size_t Pos) const {
  while (IsDigit(At(Pos))) ++Pos;
  return Pos;
}

// A decimal integer, or a real when it has a fraction, an exponent or a type suffix.
void TParser::LexNumber() {
  const size_t Start = FPos;
  FPos = SkipDigits(FPos + 1);
  bool Real = false;
  if (At(FPos) == '.' && IsDigit(At(FPos + 1))) {
    Real = true;
    FPos = SkipDigits(FPos + 1);
  }
  const char Sign = At(FPos + 1);
  if ((At(FPos) == 'e' || At(FPos) == 'E') &&
      (IsDigit(Sign) || ((Sign == '+' || Sign == '-') && IsDigit(At(FPos + 2))))) {
    Real = true;
    FPos = SkipDigits(FPos + 2);
  }
  FText = FSource.substr(Start, FPos - Start);
  const char Suffix = LowerCaseChar(At(FPos));
  if ((Suffix == 's' || Suffix == 'c' || Suffix == 'd') && !IsIdentChar(At(FPos + 1))) {
    FFloatType = Suffix;
    Real = true;
    ++FPos;
  }
  if (IsIdentStart(At(FPos))) ErrorAt("Invalid number", Start);
  if (Real) {
    FFloat = std::strtold(FText.c_str(), nullptr);
    if (std::isinf(FFloat)) ErrorAt("Number out of range", Start);
    FToken = toFloat;
  } else {
    errno = 0;
    FInt = std::strtoll(FText.c_str(), nullptr, 10);
    if (errno == ERANGE) ErrorAt("Number out of range", Start);
    FToken = toInteger;
  }
}

void TParser::LexSymbol() {
  FText.assign(1, FSource[FPos++]);
  FToken = toSymbol;
}

std::vector<uint8_t> TParser::HexToBinary() {
  CheckSymbol('{');
  std::vector<uint8_t> Bytes;
  int High = -1;
  for (;;) {
    SkipBlanks();
    if (FPos >= FSource.size()) ErrorAt("Unterminated binary value", FPos);
    const char C = FSource[FPos];
    if (C == '}') {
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
  NextToken();
  return Bytes;
}

}  // namespace vcl
