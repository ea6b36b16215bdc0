// Text form to binary form.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/core/Unicode.h>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/Parser.h>
#include <kalot/vcl/streaming/TextForm.h>
#include <kalot/vcl/streaming/TextSyntax.h>

namespace vcl {

namespace {

class TTextToBinary {
public:
  TTextToBinary(TStream& Input, TStream& Output, TTextSourceMap* Map, std::string_view Encoding, TTextFormSyntax Syntax)
      : P(Input, Encoding), W(Output), FMap(Map), FSyntax(Syntax) {}

  void Convert() {
    W.WriteSignature();
    ConvertObject(0);
    P.CheckToken(toEOF);
  }

private:
  void Mark() {
    if (FMap) FMap->push_back({W.Position(), P.Line(), P.Column()});
  }
  bool AtObject() const { return P.Token() == toIdent && !P.TokenEscaped() && textsyntax::IsObjectWord(P.TokenText()); }
  bool AtEnd() const { return P.Token() == toIdent && !P.TokenEscaped() && textsyntax::IsEndWord(P.TokenText()); }
  // A name that the binary form holds, What it names for the message, at its place.
  std::string Short(std::string S, const char* What, int Line, int Column, size_t Limit = MaxNameBytes) const {
    if (S.size() > Limit)
      P.Error(std::string(What) + " too long for a binary form: " + std::to_string(S.size()) +
                  " bytes in UTF-8, at most " + std::to_string(Limit),
              Line, Column);
    return S;
  }
  std::string Short(std::string S, const char* What, size_t Limit = MaxNameBytes) const {
    return Short(std::move(S), What, P.Line(), P.Column(), Limit);
  }
  std::string DottedIdent(const char* What) {
    P.CheckToken(toIdent);
    const int Line = P.Line(), Column = P.Column();
    std::string S = P.TokenText();
    P.NextToken();
    while (P.IsSymbol('.')) {
      P.NextToken();
      P.CheckToken(toIdent);
      S += "." + P.TokenText();
      P.NextToken();
    }
    return Short(S, What, Line, Column);
  }

  void ConvertObject(int Depth) {
    if (Depth > MaxFormNesting)
      P.Error("Objects nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
    Mark();
    if (!AtObject()) P.Expected("'object'");
    const int Line = P.Line(), Column = P.Column();
    TFilerFlags Flags = textsyntax::ObjectWordFlags(P.TokenText());
    P.NextToken();
    P.CheckToken(toIdent);
    const int NameLine = P.Line(), NameColumn = P.Column();
    std::string Name = Short(P.TokenText(), "Name"), ClassName;
    P.NextToken();
    if (P.IsSymbol(':')) {
      P.NextToken();
      P.CheckToken(toIdent);
      ClassName = Short(P.TokenText(), "Class name", MaxClassNameBytes);
      P.NextToken();
    } else {
      ClassName = Short(std::move(Name), "Class name", NameLine, NameColumn, MaxClassNameBytes);
      Name.clear();
    }
    int ChildPos = 0;
    if (P.IsSymbol('[')) {
      P.NextToken();
      P.CheckToken(toInteger);
      if (P.TokenInt() < INT32_MIN || P.TokenInt() > INT32_MAX) P.Error("Child position out of range");
      ChildPos = int(P.TokenInt());
      Flags |= ffChildPos;
      P.NextToken();
      P.CheckSymbol(']');
      P.NextToken();
    }
    W.WritePrefix(Flags, ChildPos);
    W.WriteClassName(ClassName);
    W.WriteStr(Name);
    FOpen.push_back({Name.empty() ? ClassName : Name + ": " + ClassName, Line, Column});
    while (!AtEnd() && !AtObject()) {
      if (P.Token() == toEOF) MissingEnd();
      ConvertProperty(0);
    }
    W.WriteListEnd();
    while (!AtEnd()) {
      if (P.Token() == toEOF) MissingEnd();
      if (!AtObject()) P.Expected("'end'");
      ConvertObject(Depth + 1);
    }
    W.WriteListEnd();
    // An 'end' left of its object's start was most likely meant for an outer object: this one
    // is the first that lacks its own.
    if (P.Column() < Column && !FUnclosed) FUnclosed = FOpen.back();
    FOpen.pop_back();
    P.NextToken();
  }

  // The file ends inside an object, named at the end of the file with the object whose 'end'
  // is most likely missing.
  [[noreturn]] void MissingEnd() const {
    const TOpenObject& O = FUnclosed ? *FUnclosed : FOpen.back();
    P.Error("The file ends inside object " + O.Title + " (line " + std::to_string(O.Line) + ", column " +
            std::to_string(O.Column) + "), which has no 'end'");
  }

  void ConvertProperty(int Depth) {
    Mark();
    if (P.Token() != toIdent) P.Expected("Property name");
    const std::string Name = DottedIdent("Property name");
    W.WriteStr(Name);
    P.CheckSymbol('=');
    P.NextToken();
    FAssigned = {Name, P.EndLine(), P.EndColumn()};
    if (P.Token() == toEOF || AtEnd() || AtObject()) MissingValue();
    ConvertValue(Depth);
  }

  // A property without a value ("Left =" at the end of a line, then the next property or the
  // end of the block) is named where the value is missing, not where the parser gives up.
  [[noreturn]] void MissingValue() const {
    P.Error("Value expected for " + FAssigned.Name, FAssigned.Line, FAssigned.Column);
  }

  void ConvertValue(int Depth, bool InList = false) {
    if (Depth > MaxFormNesting)
      P.Error("Values nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
    Mark();
    switch (P.Token()) {
      case toInteger: return ConvertInteger();
      case toFloat: return ConvertReal();
      case toString: return ConvertString();
      case toIdent: return ConvertIdent(InList);
      default: break;
    }
    if (P.IsSymbol('[')) ConvertSet();
    else if (P.IsSymbol('(')) ConvertList(Depth);
    else if (P.IsSymbol('{')) W.WriteBinary(P.HexToBinary());
    else if (P.IsSymbol('<')) ConvertCollection(Depth);
    else P.Error("Invalid property value: " + P.TokenDescription());
  }

  void ConvertInteger() {
    W.WriteInteger(P.TokenInt());
    P.NextToken();
  }

  // The suffix chooses the binary type: none extended, 's' single, 'd' date, 'c' currency.
  void ConvertReal() {
    const long double V = P.TokenFloat();
    switch (P.FloatType()) {
      case 's': W.WriteSingle(Narrowed<float>(V, "single")); break;
      case 'd': W.WriteDate(Narrowed<double>(V, "date")); break;
      case 'c': W.WriteCurrency(Currency(V)); break;
      default: W.WriteFloat(V);
    }
    P.NextToken();
  }

  // Strings joined by '+' make one value, of the kind its characters give (an 8-bit string
  // where they fit in bytes, a wide one otherwise; see IsByteString), or of the kind a cast
  // gives.
  void ConvertString(std::optional<TValueType> Cast = std::nullopt) {
    const int Line = P.Line(), Column = P.Column();
    std::vector<TStringPiece> S = P.TokenString();
    P.NextToken();
    while (P.IsSymbol('+')) {
      P.NextToken();
      P.CheckToken(toString);
      S.insert(S.end(), P.TokenString().begin(), P.TokenString().end());
      P.NextToken();
    }
    switch (Cast ? *Cast : textsyntax::IsByteString(S, P.CodePage(), FSyntax) ? vaString : vaWString) {
      case vaWString: return W.WriteWideString(WideUnits(S));
      case vaUTF8String: return W.WriteUtf8String(Utf8Bytes(S, Line, Column));
      default: return W.WriteByteString(Bytes(S));
    }
  }

  // #N codes are bytes (ASCII, unless the syntax is exact); characters are the bytes of the
  // text's code page.
  std::string Bytes(const std::vector<TStringPiece>& S) {
    std::string B;
    for (const TStringPiece& C : S) B += char(C.Code ? C.Value : *textsyntax::ByteOfChar(C.Value, P.CodePage()));
    return B;
  }

  // #N codes are UTF-16 units, or a character past U+FFFF; characters take one or two units.
  static std::u16string WideUnits(const std::vector<TStringPiece>& S) {
    std::u16string U;
    for (const TStringPiece& C : S) AppendUtf16(U, C.Value);
    return U;
  }

  // #N codes are bytes; characters are their UTF-8 bytes.
  std::string Utf8Bytes(const std::vector<TStringPiece>& S, int Line, int Column) {
    std::string B;
    for (const TStringPiece& C : S) {
      if (C.Code && C.Value > 0xFF)
        P.Error("#" + std::to_string(C.Value) + " is not a byte: a UTF8String holds bytes", Line, Column);
      if (C.Code) B += char(C.Value);
      else AppendUtf8(B, C.Value);
    }
    return B;
  }

  // WideString(...) or UTF8String(...): a string of that kind, with the token on '('.
  void ConvertStringCast(TValueType Kind) {
    P.NextToken();
    P.CheckToken(toString);
    ConvertString(Kind);
    P.CheckSymbol(')');
    P.NextToken();
  }

  // An identifier, dotted for a reference into another component; True, False, nil and Null
  // have value types of their own unless written with '&'.
  void ConvertIdent(bool InList) {
    const int Line = P.Line(), Column = P.Column();
    const bool Escaped = P.TokenEscaped();
    const std::string Ident = DottedIdent("Identifier");
    if (Escaped) {
      W.WriteValue(vaIdent);
      W.WriteStr(Ident);
      return;
    }
    if (const std::optional<TValueType> Cast = textsyntax::StringCastType(Ident); Cast && P.IsSymbol('('))
      return ConvertStringCast(*Cast);
    if (!InList && P.IsSymbol('=')) MissingValue();  // the name of the next property
    if (InList && textsyntax::ValueWordType(Ident) == vaNull)
      P.Error("Null cannot be an item of a list: its value type ends the list in the binary form", Line, Column);
    W.WriteIdent(Ident);
  }

  // [a, b]: the names of a set's elements.
  void ConvertSet() {
    std::vector<std::string> Names;
    P.NextToken();
    while (!P.IsSymbol(']')) {
      P.CheckToken(toIdent);
      Names.push_back(Short(P.TokenText(), "Identifier"));
      P.NextToken();
      if (!P.IsSymbol(',')) break;
      P.NextToken();
    }
    P.CheckSymbol(']');
    P.NextToken();
    W.WriteSet(Names);
  }

  // (a b c): values of any type.
  void ConvertList(int Depth) {
    P.NextToken();
    W.WriteListBegin();
    while (!P.IsSymbol(')')) ConvertValue(Depth + 1, true);
    P.NextToken();
    W.WriteListEnd();
  }

  // <item [N] properties end ...>: a collection of items, each with an optional index.
  void ConvertCollection(int Depth) {
    P.NextToken();
    W.WriteValue(vaCollection);
    while (!P.IsSymbol('>')) {
      if (!P.TokenSymbolIs(textsyntax::ItemWord)) P.Expected("'item'");
      P.NextToken();
      if (P.IsSymbol('[')) {
        P.NextToken();
        P.CheckToken(toInteger);
        W.WriteInteger(P.TokenInt());
        P.NextToken();
        P.CheckSymbol(']');
        P.NextToken();
      }
      W.WriteListBegin();
      while (!AtEnd()) ConvertProperty(Depth + 1);
      W.WriteListEnd();
      P.NextToken();
    }
    P.NextToken();
    W.WriteListEnd();
  }

  // A real of the current token in a narrower type; refused when it would round to infinity
  // (from half an ulp above the largest finite value on).
  template <class T>
  T Narrowed(long double Value, const char* TypeName) {
    using TLimits = std::numeric_limits<T>;
    const long double Overflow = std::ldexp(2.0L - std::ldexp(1.0L, -TLimits::digits), TLimits::max_exponent - 1);
    if (!(std::fabs(Value) < Overflow)) P.Error(std::string("Number out of range for a ") + TypeName);
    return static_cast<T>(Value);
  }

  // The scaled currency integer, rounded half away from zero as written.
  int64_t Currency(long double Value) {
    const long double Rounded = std::roundl(Value);
    if (!(Rounded >= -0x1p63L && Rounded < 0x1p63L)) P.Error("Currency value out of range");
    return static_cast<int64_t>(Rounded);
  }

  TParser P;
  TWriter W;
  TTextSourceMap* FMap;
  TTextFormSyntax FSyntax;
  // The objects being read, outermost first, and the first object closed by an 'end' left of
  // its own start, which most likely lacks its 'end'.
  struct TOpenObject {
    std::string Title;
    int Line, Column;
  };
  std::vector<TOpenObject> FOpen;
  std::optional<TOpenObject> FUnclosed;
  // The property whose value is being read, and where its '=' ends.
  struct TAssigned {
    std::string Name;
    int Line = 1, Column = 1;
  } FAssigned;
};

}  // namespace

void ObjectTextToBinary(TStream& Input, TStream& Output, TTextSourceMap* Map, std::string_view Encoding,
                        TTextFormSyntax Syntax) {
  TTextToBinary(Input, Output, Map, Encoding, Syntax).Convert();
}

std::string TextPositionOf(const TTextSourceMap& Map, int64_t Offset) {
  auto It =
      std::upper_bound(Map.begin(), Map.end(), Offset, [](int64_t O, const TTextPosition& P) { return O < P.Offset; });
  if (It == Map.begin()) return "line 1, column 1";
  --It;
  return "line " + std::to_string(It->Line) + ", column " + std::to_string(It->Column);
}

}  // namespace vcl
