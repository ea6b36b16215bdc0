// Text form to binary form.
#include <algorithm>
#include <cmath>
#include <limits>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/Parser.h>
#include <kalot/vcl/streaming/TextForm.h>

namespace vcl {

namespace {

class TTextToBinary {
public:
  TTextToBinary(TStream& Input, TStream& Output, TTextSourceMap* Map) : P(Input), W(Output), FMap(Map) {}

  void Convert() {
    W.WriteSignature();
    ConvertObject(0);
    P.CheckToken(toEOF);
  }

private:
  void Mark() {
    if (FMap) FMap->push_back({W.Position(), P.Line(), P.Column()});
  }
  bool AtObject() const {
    return P.TokenSymbolIs("object") || P.TokenSymbolIs("inherited") || P.TokenSymbolIs("inline");
  }
  std::string Short(std::string S) {
    if (S.size() > 255) P.Error("Name longer than 255 characters");
    return S;
  }
  std::string DottedIdent() {
    P.CheckToken(toIdent);
    std::string S = P.TokenText();
    P.NextToken();
    while (P.IsSymbol('.')) {
      P.NextToken();
      P.CheckToken(toIdent);
      S += "." + P.TokenText();
      P.NextToken();
    }
    return Short(S);
  }

  void ConvertObject(int Depth) {
    if (Depth > MaxFormNesting)
      P.Error("Objects nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
    Mark();
    TFilerFlags Flags = 0;
    if (P.TokenSymbolIs("inherited")) Flags = ffInherited;
    else if (P.TokenSymbolIs("inline")) Flags = ffInline;
    else if (!P.TokenSymbolIs("object")) P.Expected("'object'");
    P.NextToken();
    P.CheckToken(toIdent);
    std::string Name = Short(P.TokenText()), ClassName;
    P.NextToken();
    if (P.IsSymbol(':')) {
      P.NextToken();
      P.CheckToken(toIdent);
      ClassName = Short(P.TokenText());
      P.NextToken();
    } else {
      ClassName = std::move(Name);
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
    W.WriteStr(ClassName);
    W.WriteStr(Name);
    while (!P.TokenSymbolIs("end") && !AtObject()) ConvertProperty(0);
    W.WriteListEnd();
    while (!P.TokenSymbolIs("end")) {
      if (!AtObject()) P.Expected("'end'");
      ConvertObject(Depth + 1);
    }
    W.WriteListEnd();
    P.NextToken();
  }

  void ConvertProperty(int Depth) {
    Mark();
    if (P.Token() != toIdent) P.Expected("Property name");
    W.WriteStr(DottedIdent());
    P.CheckSymbol('=');
    P.NextToken();
    ConvertValue(Depth);
  }

  void ConvertValue(int Depth, bool InList = false) {
    if (Depth > MaxFormNesting)
      P.Error("Values nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
    Mark();
    switch (P.Token()) {
      case toInteger:
        W.WriteInteger(P.TokenInt());
        P.NextToken();
        return;
      case toFloat: {
        const long double V = P.TokenFloat();
        switch (P.FloatType()) {
          case 's': W.WriteSingle(Narrowed<float>(V, "single")); break;
          case 'd': W.WriteDate(Narrowed<double>(V, "date")); break;
          case 'c': W.WriteCurrency(Currency(V)); break;
          default: W.WriteFloat(V);
        }
        P.NextToken();
        return;
      }
      case toString: {
        std::u16string S = P.TokenString();
        P.NextToken();
        while (P.IsSymbol('+')) {
          P.NextToken();
          P.CheckToken(toString);
          S += P.TokenString();
          P.NextToken();
        }
        W.WriteUnits(S);
        return;
      }
      case toIdent: {
        const int Line = P.Line(), Column = P.Column();
        const bool Escaped = P.TokenEscaped();
        const std::string Ident = DottedIdent();
        if (Escaped) {
          W.WriteValue(vaIdent);
          W.WriteStr(Ident);
          return;
        }
        if (InList && SameText(Ident, "Null"))
          P.Error("Null cannot be an item of a list: its value type ends the list in the binary form", Line, Column);
        W.WriteIdent(Ident);
        return;
      }
      default: break;
    }
    if (P.IsSymbol('[')) {
      std::vector<std::string> Names;
      P.NextToken();
      while (!P.IsSymbol(']')) {
        P.CheckToken(toIdent);
        Names.push_back(Short(P.TokenText()));
        P.NextToken();
        if (!P.IsSymbol(',')) break;
        P.NextToken();
      }
      P.CheckSymbol(']');
      P.NextToken();
      W.WriteSet(Names);
    } else if (P.IsSymbol('(')) {
      P.NextToken();
      W.WriteListBegin();
      while (!P.IsSymbol(')')) ConvertValue(Depth + 1, true);
      P.NextToken();
      W.WriteListEnd();
    } else if (P.IsSymbol('{')) {
      W.WriteBinary(P.HexToBinary());
    } else if (P.IsSymbol('<')) {
      P.NextToken();
      W.WriteValue(vaCollection);
      while (!P.IsSymbol('>')) {
        if (!P.TokenSymbolIs("item")) P.Expected("'item'");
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
        while (!P.TokenSymbolIs("end")) ConvertProperty(Depth + 1);
        W.WriteListEnd();
        P.NextToken();
      }
      P.NextToken();
      W.WriteListEnd();
    } else {
      P.Error("Invalid property value: " + P.TokenDescription());
    }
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
};

}  // namespace

void ObjectTextToBinary(TStream& Input, TStream& Output, TTextSourceMap* Map) {
  TTextToBinary(Input, Output, Map).Convert();
}

std::string TextPositionOf(const TTextSourceMap& Map, int64_t Offset) {
  auto It =
      std::upper_bound(Map.begin(), Map.end(), Offset, [](int64_t O, const TTextPosition& P) { return O < P.Offset; });
  if (It == Map.begin()) return "line 1, column 1";
  --It;
  return "line " + std::to_string(It->Line) + ", column " + std::to_string(It->Column);
}

}  // namespace vcl
