#include <kalot/vcl/streaming/Parser.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <kalot/vcl/core/Unicode.h>

#include "ExtendedReal.h"

namespace vcl {

namespace {

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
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
  if (FToken != toIdent || FEscaped || FText.size() != Ident.size()) return false;
  for (size_t I = 0; I < Ident.size(); ++I)
    if (std::tolower(static_cast<unsigned char>(FText[I])) != std::tolower(static_cast<unsigned char>(Ident[I])))
      return false;
  return true;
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
  const size_t Start = FPos;
  const char C = FSource[FPos];
  const auto At = [&](size_t I) { return I < FSource.size() ? FSource[I] : '\0'; };

  if (IsLetter(C) || (C == '&' && IsLetter(At(FPos + 1)))) {
    FEscaped = C == '&';
    if (FEscaped) ++FPos;
    const size_t NameStart = FPos;
    while (IsLetter(At(FPos)) || IsDigit(At(FPos))) ++FPos;
    FText = FSource.substr(NameStart, FPos - NameStart);
    FToken = toIdent;
    return;
  }

  if (C == '\'' || C == '#') {
    while (At(FPos) == '\'' || At(FPos) == '#') {
      if (At(FPos) == '\'') {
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
      } else {
        const size_t CodeStart = FPos++;
        uint32_t Code = 0;
        int Digits = 0;
        if (At(FPos) == '$') {
          ++FPos;
          for (int H; (H = HexValue(At(FPos))) >= 0; ++FPos, ++Digits)
            if ((Code = Code * 16 + uint32_t(H)) > 0x10FFFF) ErrorAt("Character code out of range", CodeStart);
        } else {
          for (; IsDigit(At(FPos)); ++FPos, ++Digits)
            if ((Code = Code * 10 + uint32_t(At(FPos) - '0')) > 0x10FFFF)
              ErrorAt("Character code out of range", CodeStart);
        }
        if (Digits == 0) ErrorAt("Character code expected", CodeStart);
        AppendUtf16(FString, Code);
      }
    }
    FToken = toString;
    return;
  }

  if (C == '$' && HexValue(At(FPos + 1)) >= 0) {
    ++FPos;
    uint64_t V = 0;
    int Digits = 0;
    for (int H; (H = HexValue(At(FPos))) >= 0; ++FPos)
      if (++Digits > 16) ErrorAt("Number out of range", Start);
      else V = V * 16 + uint64_t(H);
    FText = FSource.substr(Start, FPos - Start);
    FInt = int64_t(V);
    FToken = toInteger;
    if (IsLetter(At(FPos))) ErrorAt("Invalid number", Start);
    return;
  }

  if (IsDigit(C) || (C == '-' && IsDigit(At(FPos + 1)))) {
    ++FPos;
    while (IsDigit(At(FPos))) ++FPos;
    bool Real = false;
    if (At(FPos) == '.' && IsDigit(At(FPos + 1))) {
      Real = true;
      ++FPos;
      while (IsDigit(At(FPos))) ++FPos;
    }
    if ((At(FPos) == 'e' || At(FPos) == 'E') &&
        (IsDigit(At(FPos + 1)) || ((At(FPos + 1) == '+' || At(FPos + 1) == '-') && IsDigit(At(FPos + 2))))) {
      Real = true;
      FPos += 2;
      while (IsDigit(At(FPos))) ++FPos;
    }
    FText = FSource.substr(Start, FPos - Start);
    const char Suffix = char(std::tolower(static_cast<unsigned char>(At(FPos))));
    if ((Suffix == 's' || Suffix == 'c' || Suffix == 'd') && !IsLetter(At(FPos + 1)) && !IsDigit(At(FPos + 1))) {
      FFloatType = Suffix;
      Real = true;
      ++FPos;
    }
    if (IsLetter(At(FPos))) ErrorAt("Invalid number", Start);
    if (Real) {
      FFloat = ParseExtended(FText.c_str());
      if (std::isinf(FFloat)) ErrorAt("Number out of range", Start);
      FToken = toFloat;
    } else {
      errno = 0;
      FInt = std::strtoll(FText.c_str(), nullptr, 10);
      if (errno == ERANGE) ErrorAt("Number out of range", Start);
      FToken = toInteger;
    }
    return;
  }

  ++FPos;
  FText.assign(1, C);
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
