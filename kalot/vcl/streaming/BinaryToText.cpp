// Binary form to text form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/core/ExtendedReal.h>
#include <kalot/vcl/core/Unicode.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/Parser.h>
#include <kalot/vcl/streaming/TextForm.h>
#include <kalot/vcl/streaming/TextSyntax.h>

namespace vcl {

namespace {

using textsyntax::IsIdent;

// Names are written with a leading '&' where the parser would otherwise take them for one of
// its words: a property name starting with a word that ends or opens an object, and an
// identifier value spelled as one of the values that have a type byte of their own. Standard
// text writes the value words plainly (an identifier Null is read as the null value, as other
// readers do), except Null as an item of a list, where the null value would end the list.
std::string EscapedPropName(const std::string& Name) {
  return textsyntax::IsReservedPropertyWord(std::string_view(Name).substr(0, Name.find('.'))) ? "&" + Name : Name;
}
std::string EscapedIdentValue(const std::string& Ident, TTextFormSyntax Syntax, bool InList) {
  const std::optional<TValueType> Word = textsyntax::ValueWordType(Ident);
  const bool Plain = Syntax == tfStandard && Word && !(InList && *Word == vaNull);
  return textsyntax::IsReservedValueWord(Ident) && !Plain ? "&" + Ident : Ident;
}

// The shortest text that reads back as the same value (read as an extended, then narrowed
// to T, as the parser does; 21 digits identify every extended, so every single and double
// too). Plain decimal notation where that is short (250.0, 0.001, 1.5), an exponent only for
// very large or very small values. With KeepPoint a whole number keeps ".0", so that it
// reads as a real and not as an integer; a suffix after the number does that otherwise.
template <class T>
std::string RealText(T Value, bool KeepPoint) {
  constexpr int MaxDigits = 21;
  constexpr int PlainFrom = -5, PlainBelow = 15;  // decimal exponents written without exponent
  char Buf[64];
  for (int Digits = 1; Digits <= MaxDigits; ++Digits) {
    std::snprintf(Buf, sizeof Buf, "%.*Le", Digits - 1, static_cast<long double>(Value));
    if (static_cast<T>(ParseExtended(Buf)) == Value) break;
  }
  // Buf is "-d.ddde+XX": sign, digits and the decimal exponent of the first digit.
  const std::string_view S = Buf;
  const bool Negative = S[0] == '-';
  const size_t E = S.find('e');
  std::string Digits;
  for (char C : S.substr(Negative, E - Negative))
    if (C != '.') Digits += C;
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  const int Exponent = std::atoi(Buf + E + 1);
  std::string Text = Negative ? "-" : "";
  if (Exponent >= PlainFrom && Exponent < PlainBelow) {
    std::string Whole, Fraction;
    if (Exponent >= 0) {
      Digits.resize(std::max(Digits.size(), size_t(Exponent) + 1), '0');
      Whole = Digits.substr(0, size_t(Exponent) + 1);
      Fraction = Digits.substr(size_t(Exponent) + 1);
    } else {
      Whole = "0";
      Fraction = std::string(size_t(-Exponent - 1), '0') + Digits;
    }
    Text += Whole;
    if (!Fraction.empty()) Text += "." + Fraction;
    else if (KeepPoint) Text += ".0";
  } else {
    Text += Digits.substr(0, 1);
    if (Digits.size() > 1) Text += "." + Digits.substr(1);
    Text += std::string(Exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(Exponent));
  }
  return Text;
}

// A string's characters as the text writes them: quoted characters, and #N codes of the
// string's units (bytes, or UTF-16 units) for everything else.
using TPieces = std::vector<TStringPiece>;

// An 8-bit string: printable ASCII, and in a code page's text its printable characters,
// quoted; every other byte as #N.
TPieces BytePieces(std::string_view Bytes, const TCodePage* CodePage) {
  TPieces P;
  for (char B : Bytes) {
    const auto Byte = static_cast<unsigned char>(B);
    if (Byte < 0x80 && textsyntax::IsPrintable(Byte)) P.push_back({Byte, false});
    else if (Byte >= 0x80 && CodePage && CodePage->IsPrintable(Byte)) P.push_back({CodePage->Decode(Byte), false});
    else P.push_back({Byte, true});
  }
  return P;
}

// A string of characters (a wide string's lone surrogates among them): the printable ones
// that Quotable allows quoted, every other as #N codes, two UTF-16 units past U+FFFF.
template <class TQuotable>
TPieces CharPieces(std::u32string_view Chars, TQuotable&& Quotable) {
  TPieces P;
  for (char32_t C : Chars) {
    if (textsyntax::IsPrintable(C) && Quotable(C)) {
      P.push_back({C, false});
    } else if (C > 0xFFFF) {
      std::u16string Units;
      AppendUtf16(Units, C);
      for (char16_t U : Units) P.push_back({U, true});
    } else {
      P.push_back({C, true});
    }
  }
  return P;
}

// A wide string's characters: surrogate pairs joined, lone surrogates as they are.
std::u32string WideChars(std::u16string_view Units) {
  std::u32string Chars;
  for (size_t I = 0; I < Units.size(); ++I) {
    char32_t C = Units[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF)
      C = 0x10000 + ((C - 0xD800) << 10) + (Units[++I] - 0xDC00);
    Chars += C;
  }
  return Chars;
}

// A wide string in exact text: printable characters quoted (outside ASCII only when
// QuoteNonAscii), every other unit as #N, a lone surrogate too.
TPieces WidePieces(std::u16string_view Units, bool QuoteNonAscii) {
  return CharPieces(WideChars(Units), [QuoteNonAscii](char32_t C) { return C < 0x80 || QuoteNonAscii; });
}

// A UTF-8 string: its printable characters quoted as for a wide string, every other byte
// (invalid UTF-8 too) as #N.
TPieces Utf8Pieces(std::string_view Bytes, bool QuoteNonAscii) {
  TPieces P;
  for (size_t I = 0; I < Bytes.size();) {
    const size_t Start = I;
    const char32_t C = NextCodePoint(Bytes, I, buReplace);
    const bool Valid = C != 0xFFFD || Bytes.substr(Start, 3) == "\xEF\xBF\xBD";
    if (Valid && textsyntax::IsPrintable(C) && (C < 0x80 || QuoteNonAscii)) {
      P.push_back({C, false});
    } else {
      if (!Valid) I = Start + 1;
      for (size_t K = Start; K < I; ++K) P.push_back({static_cast<unsigned char>(Bytes[K]), true});
    }
  }
  return P;
}

// A UTF-8 string's characters as the reader gives them to a component: a byte that is not
// UTF-8 is the Latin-1 character of its value.
std::u32string Utf8Chars(std::string_view Bytes) {
  std::u32string Chars;
  for (size_t I = 0; I < Bytes.size();) Chars += NextCodePoint(Bytes, I, buLatin1);
  return Chars;
}

// An 8-bit string's characters in a code page.
std::u32string CodePageChars(std::string_view Bytes, const TCodePage& CodePage) {
  std::u32string Chars;
  for (char B : Bytes) Chars += CodePage.Decode(static_cast<unsigned char>(B));
  return Chars;
}

class TBinaryToText {
public:
  // CodePage is the text's (nullptr for UTF-8), StringCodePage the one 8-bit strings stand in.
  TBinaryToText(TStream& Input, const TCodePage* CodePage, const TCodePage& StringCodePage, TTextFormSyntax Syntax,
                TTextCharacters Characters)
      : R(Input),
        FCodePage(CodePage),
        FStringCodePage(StringCodePage),
        FSyntax(Syntax),
        FCharacters(Characters == tcCharacters) {}

  std::string Convert() {
    try {
      Offset = R.Position();
      R.ReadSignature();
      ConvertObject(0);
      if (R.Remaining() > 0) {
        Offset = R.Position();
        R.Error(std::to_string(R.Remaining()) + " bytes follow the end of the form");
      }
    } catch (Exception& E) {
      E.SetContext({R.PositionText(Offset), Path.empty() ? "" : Path.back(), Prop});
      throw;
    }
    return Text;
  }

private:
  void Indent() { Text.append(size_t(2 * Nesting), ' '); }
  void NewLine() {
    Text += '\n';
    Indent();
  }
  std::string Ident(std::string S, bool Dotted) {
    if (!IsIdent(S, Dotted)) R.Error("Invalid identifier '" + S + "'");
    return S;
  }

  void ConvertObject(int Depth) {
    Offset = R.Position();
    Prop.clear();
    if (Depth > MaxFormNesting)
      R.Error("Components nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
    TFilerFlags Flags;
    int ChildPos;
    R.ReadPrefix(Flags, ChildPos);
    if ((Flags & ffInherited) && (Flags & ffInline)) R.Error("A component both inherited and inline has no text form");
    const std::string ClassName = R.ReadStr();
    const std::string Name = R.ReadStr();
    Path.push_back(Name.empty() ? "(unnamed " + ClassName + ")" : Name);
    Indent();
    Text += std::string(textsyntax::ObjectWord(Flags)) + " ";
    if (!Name.empty()) Text += Ident(Name, false) + ": ";
    Text += Ident(ClassName, false);
    if (Flags & ffChildPos) Text += " [" + std::to_string(ChildPos) + "]";
    Text += '\n';
    ++Nesting;
    while (!R.EndOfList()) ConvertProperty(0);
    R.ReadListEnd();
    while (!R.EndOfList()) ConvertObject(Depth + 1);
    Offset = R.Position();
    Prop.clear();
    R.ReadListEnd();
    --Nesting;
    Indent();
    Text += std::string(textsyntax::EndWord) + "\n";
    Path.pop_back();
  }

  void ConvertProperty(int Depth) {
    Offset = R.Position();
    Prop = Ident(R.ReadStr(), true);
    Indent();
    Text += EscapedPropName(Prop) + " = ";
    ConvertValue(Depth);
    Text += '\n';
    Prop.clear();
    Offset = R.Position();
  }

  void ConvertValue(int Depth, bool InList = false) {
    Offset = R.Position();
    if (Depth > MaxFormNesting)
      R.Error("Values nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
    switch (const TValueType T = R.ReadValue()) {
      case vaNull: Text += "Null"; return;
      case vaFalse: Text += "False"; return;
      case vaTrue: Text += "True"; return;
      case vaNil: Text += "nil"; return;
      case vaIdent: Text += EscapedIdentValue(Ident(R.ReadStr(), true), FSyntax, InList); return;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: Text += std::to_string(R.ReadIntegerData(T)); return;
      case vaExtended: Text += Real(R.ReadFloatData(T), true); return;
      case vaSingle: Text += Real(static_cast<float>(R.ReadFloatData(T)), false) + "s"; return;
      case vaDate: Text += Real(static_cast<double>(R.ReadFloatData(T)), false) + "d"; return;
      case vaCurrency: Text += std::to_string(static_cast<int64_t>(R.ReadFloatData(T))) + "c"; return;
      case vaString:
      case vaLString:
        if (FSyntax == tfExact)
          return WriteString(BytePieces(R.ReadByteStringData(T), FCharacters ? FCodePage : nullptr));
        return WriteString(StandardPieces(CodePageChars(R.ReadByteStringData(T), FStringCodePage)));
      case vaWString:
        if (FSyntax == tfExact) return WriteCastString(vaWString, WidePieces(R.ReadWideStringData(), QuoteNonAscii()));
        return WriteString(StandardPieces(WideChars(R.ReadWideStringData())));
      case vaUTF8String:
        if (FSyntax == tfExact)
          return WriteCastString(vaUTF8String, Utf8Pieces(R.ReadByteStringData(T), QuoteNonAscii()));
        return WriteString(StandardPieces(Utf8Chars(R.ReadByteStringData(T))));
      case vaBinary: WriteBinary(R.ReadBinaryData()); return;
      case vaSet: {
        Text += '[';
        const std::vector<std::string> Names = R.ReadSetData();
        for (size_t I = 0; I < Names.size(); ++I) Text += (I ? ", " : "") + Ident(Names[I], false);
        Text += ']';
        return;
      }
      case vaList:
        Text += '(';
        ++Nesting;
        while (!R.EndOfList()) {
          NewLine();
          ConvertValue(Depth + 1, true);
        }
        R.ReadListEnd();
        --Nesting;
        Text += ')';
        return;
      case vaCollection:
        Text += '<';
        ++Nesting;
        while (!R.EndOfList()) {
          NewLine();
          Text += textsyntax::ItemWord;
          if (const TValueType O = R.NextValue(); O == vaInt8 || O == vaInt16 || O == vaInt32 || O == vaInt64)
            Text += " [" + std::to_string(R.ReadInteger()) + "]";
          Text += '\n';
          R.CheckValue(vaList);
          ++Nesting;
          const std::string Outer = Prop;
          while (!R.EndOfList()) ConvertProperty(Depth + 1);
          Prop = Outer;
          R.ReadListEnd();
          --Nesting;
          Indent();
          Text += textsyntax::EndWord;
        }
        R.ReadListEnd();
        --Nesting;
        Text += '>';
        return;
    }
  }

  template <class T>
  std::string Real(T Value, bool KeepPoint) {
    if (!std::isfinite(Value)) R.Error("Real value that the text format cannot hold");
    return RealText(Value, KeepPoint);
  }

  // Standard text: the printable ASCII characters quoted, and with FCharacters those that
  // the text's encoding holds, so that the text reads back to the same characters, whatever
  // kind of string they come from.
  TPieces StandardPieces(std::u32string_view Chars) const {
    return CharPieces(Chars,
                      [this](char32_t C) { return C < 0x80 || (FCharacters && (!FCodePage || FCodePage->Encode(C))); });
  }
  // Exact text quotes wide and UTF-8 characters outside ASCII in Unicode text only.
  bool QuoteNonAscii() const { return FCharacters && !FCodePage; }

  // Exact text: a wide or UTF-8 string, in a cast where its characters alone would read back
  // as another kind; a UTF-8 string always.
  void WriteCastString(TValueType Kind, const TPieces& S) {
    if (Kind == vaWString && !textsyntax::IsByteString(S, FCodePage, tfExact)) return WriteString(S);
    Text += textsyntax::StringCastWord(Kind);
    Text += '(';
    WriteString(S);
    Text += ')';
  }

  // Quoted runs and #N codes, lines of at most 64 characters.
  void WriteString(const TPieces& S) {
    constexpr size_t LineLength = 64;
    if (S.empty()) {
      Text += "''";
      return;
    }
    const bool Long = S.size() > LineLength;
    if (Long) {
      if (!Text.empty() && Text.back() == ' ') Text.pop_back();
      ++Nesting;
      NewLine();
    }
    size_t LineStart = 0;
    for (size_t I = 0; I < S.size();) {
      if (!S[I].Code) {
        Text += '\'';
        for (; I < S.size() && !S[I].Code && I - LineStart < LineLength; ++I) {
          if (S[I].Value == U'\'') Text += '\'';
          AppendUtf8(Text, S[I].Value);
        }
        Text += '\'';
      } else {
        Text += '#' + std::to_string(unsigned(S[I++].Value));
      }
      if (I - LineStart >= LineLength && I < S.size()) {
        Text += " +";
        NewLine();
        LineStart = I;
      }
    }
    if (Long) --Nesting;
  }

  void WriteBinary(const std::vector<uint8_t>& Bytes) {
    static const char Hex[] = "0123456789ABCDEF";
    Text += '{';
    ++Nesting;
    for (size_t I = 0; I < Bytes.size(); ++I) {
      if (I % 32 == 0) NewLine();
      Text += Hex[Bytes[I] >> 4];
      Text += Hex[Bytes[I] & 15];
    }
    --Nesting;
    Text += '}';
  }

  TReader R;
  const TCodePage* FCodePage;  // of the text written; nullptr for UTF-8
  const TCodePage& FStringCodePage;
  TTextFormSyntax FSyntax;
  bool FCharacters;  // characters outside ASCII quoted where the text can hold them
  std::string Text;
  int Nesting = 0;
  std::vector<std::string> Path;
  std::string Prop;
  int64_t Offset = 0;
};

}  // namespace

void ObjectBinaryToText(TStream& Input, TStream& Output, std::string_view Encoding, TTextFormSyntax Syntax,
                        TTextCharacters Characters) {
  const TCodePage* CodePage = EncodingCodePage(Encoding);
  const TCodePage& StringCodePage = CodePage ? *CodePage : DefaultCodePage();
  const int64_t Start = Input.Position();
  std::string Text = TBinaryToText(Input, CodePage, StringCodePage, Syntax, Characters).Convert();
  if (CodePage) {
    std::optional<std::string> Encoded = CodePage->FromUtf8(Text);
    if (!Encoded) throw EConvertError("The form holds names that " + CodePage->Name() + " cannot write");
    // Text that happens to be valid UTF-8 would be read as UTF-8: written as UTF-8 instead,
    // with the characters of 8-bit strings (their bytes as codes in exact text), it reads
    // back the same.
    if (InvalidUtf8At(*Encoded) == std::string::npos && !IsAscii(*Encoded)) {
      Input.SetPosition(Start);
      Encoded = TBinaryToText(Input, nullptr, StringCodePage, Syntax, Characters).Convert();
    }
    Text = std::move(*Encoded);
  }
  Output.WriteBuffer(Text.data(), int64_t(Text.size()));
}

}  // namespace vcl
