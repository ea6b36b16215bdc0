// Binary form to text form.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "ExtendedReal.h"

namespace vcl {

namespace {

bool IsIdent(std::string_view S, bool Dotted) {
  bool Start = true;
  for (char C : S) {
    const bool Letter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
    const bool Digit = C >= '0' && C <= '9';
    if (C == '.' && Dotted && !Start) {
      Start = true;
    } else if (Letter || (Digit && !Start)) {
      Start = false;
    } else {
      return false;
    }
  }
  return !Start;
}

// Names are written with a leading '&' where the parser would otherwise take them for one of
// its words: a property name starting with a word that ends or opens an object, and an
// identifier value spelled as one of the values that have a type byte of their own.
bool IsAny(std::string_view Word, std::initializer_list<std::string_view> Words) {
  return std::any_of(Words.begin(), Words.end(), [Word](std::string_view W) { return SameText(Word, W); });
}
std::string EscapedPropName(const std::string& Name) {
  const std::string_view First = std::string_view(Name).substr(0, Name.find('.'));
  return IsAny(First, {"end", "object", "inherited", "inline"}) ? "&" + Name : Name;
}
std::string EscapedIdentValue(const std::string& Ident) {
  return IsAny(Ident, {"True", "False", "nil", "Null"}) ? "&" + Ident : Ident;
}

// The shortest text that reads back as the same value, with a '.' or exponent so that it
// reads as a real. The text is read as an extended and then narrowed to T, as the parser does;
// 21 digits identify every extended, and so every single and double too.
template <class T>
std::string RealText(T Value) {
  constexpr int MaxDigits = 21;
  char Buf[64];
  for (int Digits = 1; Digits <= MaxDigits; ++Digits) {
    std::snprintf(Buf, sizeof Buf, "%.*Lg", Digits, static_cast<long double>(Value));
    if (static_cast<T>(ParseExtended(Buf)) == Value) break;
  }
  std::string S = Buf;
  if (S.find_first_of(".e") == std::string::npos) S += ".0";
  return S;
}

class TBinaryToText {
public:
  TBinaryToText(TStream& Input) : R(Input) {}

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
    if (Depth > MaxFormNesting) R.Error("Components nested too deeply");
    TFilerFlags Flags;
    int ChildPos;
    R.ReadPrefix(Flags, ChildPos);
    if ((Flags & ffInherited) && (Flags & ffInline)) R.Error("A component both inherited and inline has no text form");
    const std::string ClassName = R.ReadStr();
    const std::string Name = R.ReadStr();
    Path.push_back(Name.empty() ? "(unnamed " + ClassName + ")" : Name);
    Indent();
    Text += (Flags & ffInherited) ? "inherited " : (Flags & ffInline) ? "inline " : "object ";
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
    Text += "end\n";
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

  void ConvertValue(int Depth) {
    Offset = R.Position();
    if (Depth > MaxFormNesting) R.Error("Values nested too deeply");
    switch (const TValueType T = R.ReadValue()) {
      case vaNull: Text += "Null"; return;
      case vaFalse: Text += "False"; return;
      case vaTrue: Text += "True"; return;
      case vaNil: Text += "nil"; return;
      case vaIdent: Text += EscapedIdentValue(Ident(R.ReadStr(), true)); return;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: Text += std::to_string(R.ReadIntegerData(T)); return;
      case vaExtended: Text += Real(R.ReadFloatData(T)); return;
      case vaSingle: Text += Real(static_cast<float>(R.ReadFloatData(T))) + "s"; return;
      case vaDate: Text += Real(static_cast<double>(R.ReadFloatData(T))) + "d"; return;
      case vaCurrency: Text += std::to_string(static_cast<int64_t>(R.ReadFloatData(T))) + "c"; return;
      case vaString:
      case vaLString:
      case vaWString:
      case vaUTF8String: WriteString(R.ReadStringData(T)); return;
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
          ConvertValue(Depth + 1);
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
          Text += "item";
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
          Text += "end";
        }
        R.ReadListEnd();
        --Nesting;
        Text += '>';
        return;
    }
  }

  template <class T>
  std::string Real(T Value) {
    if (!std::isfinite(Value)) R.Error("Real value that the text format cannot hold");
    return RealText(Value);
  }

  // Printable ASCII in quoted runs, everything else as #N, lines of at most 64 characters.
  void WriteString(const std::u16string& S) {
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
      const auto Printable = [](char16_t C) { return C >= 32 && C < 127; };
      if (Printable(S[I])) {
        Text += '\'';
        for (; I < S.size() && Printable(S[I]) && I - LineStart < LineLength; ++I) {
          if (S[I] == u'\'') Text += '\'';
          Text += char(S[I]);
        }
        Text += '\'';
      } else {
        Text += '#' + std::to_string(unsigned(S[I++]));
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
  std::string Text;
  int Nesting = 0;
  std::vector<std::string> Path;
  std::string Prop;
  int64_t Offset = 0;
};

}  // namespace

void ObjectBinaryToText(TStream& Input, TStream& Output) {
  const std::string Text = TBinaryToText(Input).Convert();
  Output.WriteBuffer(Text.data(), int64_t(Text.size()));
}

TStreamOriginalFormat TestStreamFormat(TStream& Stream) {
  const int64_t Start = Stream.Position();
  char Buf[32] = {};
  const int64_t N = Stream.Read(Buf, sizeof Buf);
  Stream.SetPosition(Start);
  const std::string_view S(Buf, size_t(std::max<int64_t>(N, 0)));
  if (S.starts_with("TPF0")) return sofBinary;
  size_t I = S.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (I < S.size() && (S[I] == ' ' || S[I] == '\t' || S[I] == '\r' || S[I] == '\n')) ++I;
  std::string Word;
  while (I < S.size() && std::isalpha(static_cast<unsigned char>(S[I])))
    Word += char(std::tolower(static_cast<unsigned char>(S[I++])));
  if (Word == "object" || Word == "inherited" || Word == "inline") return sofText;
  return sofUnknown;
}

}  // namespace vcl
