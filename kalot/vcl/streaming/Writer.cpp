// Writing forms in the binary form format.
#include <cctype>
#include <cfloat>
#include <climits>
#include <cstring>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/core/Unicode.h>

#include "ExtendedReal.h"

namespace vcl {

namespace {

// A 32-bit integer property holds unsigned values such as colours too; forms store it signed.
int64_t AsInt32(int64_t Value) { return int64_t(int32_t(uint32_t(uint64_t(Value)))); }

// The component in whose block a component is written: its parent control, when the root
// owns that parent too; the root otherwise.
TComponent* BlockOf(TComponent& Component, TComponent& Root) {
  if (TComponent* Parent = Component.GetParentComponent(); Parent && Parent != &Root && Parent->Owner() == &Root)
    return Parent;
  return &Root;
}

}  // namespace

TWriter::TWriter(TStream& Stream) : FStream(Stream) {}
TWriter::~TWriter() = default;

int64_t TWriter::Position() const { return FStream.Position(); }

void TWriter::WriteBytes(const void* Buffer, int64_t Count) { FStream.WriteBuffer(Buffer, Count); }

void TWriter::WriteCount(int64_t Count) {
  if (Count < 0 || Count > INT32_MAX)
    throw EWriteError("Value too large for a form: " + std::to_string(Count) + " bytes");
  uint8_t B[4];
  PutLE(B, uint32_t(Count));
  WriteBytes(B, 4);
}

void TWriter::WriteSignature() { WriteBytes("TPF0", 4); }

void TWriter::WritePrefix(TFilerFlags Flags, int ChildPos) {
  if (Flags == 0) return;
  const uint8_t B = uint8_t(0xF0 | (Flags & 0x0F));
  WriteBytes(&B, 1);
  if (Flags & ffChildPos) WriteInteger(ChildPos);
}

void TWriter::WriteValue(TValueType Value) {
  const uint8_t B = Value;
  WriteBytes(&B, 1);
}

void TWriter::WriteStr(std::string_view Value) {
  if (Value.size() > 255) throw EWriteError("Name too long for a form: " + std::string(Value.substr(0, 40)) + "...");
  const uint8_t L = uint8_t(Value.size());
  WriteBytes(&L, 1);
  WriteBytes(Value.data(), int64_t(Value.size()));
}

void TWriter::WriteInteger(int64_t Value) {
  uint8_t B[8];
  int N;
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    WriteValue(vaInt8);
    N = 1;
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    WriteValue(vaInt16);
    N = 2;
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    N = 4;
  } else {
    WriteValue(vaInt64);
    N = 8;
  }
  PutLE(B, Value);  // the low N bytes
  WriteBytes(B, N);
}

void TWriter::WriteIdent(std::string_view Ident) {
  if (SameText(Ident, "False")) return WriteValue(vaFalse);
  if (SameText(Ident, "True")) return WriteValue(vaTrue);
  if (SameText(Ident, "nil")) return WriteValue(vaNil);
  if (SameText(Ident, "Null")) return WriteValue(vaNull);
  WriteValue(vaIdent);
  WriteStr(Ident);
}

void TWriter::WriteString(std::string_view Utf8) {
  if (!IsAscii(Utf8)) return WriteUnits(Utf8ToUtf16(Utf8));
  if (Utf8.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Utf8);
  } else {
    WriteValue(vaLString);
    WriteCount(int64_t(Utf8.size()));
    WriteBytes(Utf8.data(), int64_t(Utf8.size()));
  }
}

void TWriter::WriteUnits(std::u16string_view Units) {
  if (IsAscii(Units)) return WriteString(std::string(Units.begin(), Units.end()));
  WriteValue(vaWString);
  WriteCount(int64_t(Units.size()));
  std::vector<uint8_t> Bytes(Units.size() * 2);
  for (size_t I = 0; I < Units.size(); ++I) PutLE(&Bytes[2 * I], Units[I]);
  WriteBytes(Bytes.data(), int64_t(Bytes.size()));
}

void TWriter::WriteFloat(long double Value) {
  const TExtendedFields Fields = ExtendedFields(Value);
  uint8_t B[10];
  PutLE(B, Fields.Significand);
  PutLE(B + 8, Fields.SignExponent);
  WriteValue(vaExtended);
  WriteBytes(B, 10);
}

void TWriter::WriteSingle(float Value) {
  uint8_t B[4];
  PutLE(B, Value);
  WriteValue(vaSingle);
  WriteBytes(B, 4);
}

void TWriter::WriteDate(double Value) {
  uint8_t B[8];
  PutLE(B, Value);
  WriteValue(vaDate);
  WriteBytes(B, 8);
}

void TWriter::WriteCurrency(int64_t Scaled) {
  uint8_t B[8];
  for (int I = 0; I < 8; ++I) B[I] = uint8_t(uint64_t(Scaled) >> (8 * I));
  WriteValue(vaCurrency);
  WriteBytes(B, 8);
}

void TWriter::WriteBinary(const std::vector<uint8_t>& Bytes) {
  WriteValue(vaBinary);
  WriteCount(int64_t(Bytes.size()));
  WriteBytes(Bytes.data(), int64_t(Bytes.size()));
}

void TWriter::WriteSet(const std::vector<std::string>& Names) {
  WriteValue(vaSet);
  for (const std::string& N : Names) WriteStr(N);
  WriteStr("");
}

// ---- Components ----------------------------------------------------------------------------

void TWriter::WriteRootComponent(TComponent& Root) {
  FRoot = &Root;
  WriteSignature();
  WriteComponent(Root);
  FRoot = nullptr;
}

void TWriter::WriteComponent(TComponent& Component) {
  int Depth = 0;
  for (TComponent* B = &Component; B != FRoot; B = BlockOf(*B, *FRoot)) ++Depth;
  if (Depth > MaxFormNesting) throw EWriteError("Components nested too deeply at " + Component.Name());
  WriteStr(Component.ClassName());
  WriteStr(Component.Name());
  WriteProperties(Component, Component, "", 0);
  WriteListEnd();
  for (int I = 0; I < FRoot->ComponentCount(); ++I) {
    TComponent* Child = FRoot->Components(I);
    if (BlockOf(*Child, *FRoot) == &Component) WriteComponent(*Child);
  }
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent& Instance, TComponent& Component, const std::string& Prefix, int Depth) {
  if (Depth > MaxFormNesting) throw EWriteError("Properties nested too deeply at " + Component.Name() + "." + Prefix);
  for (const TPropInfo* P : Instance.ClassInfo().AllProps()) {
    // The name is in the component's header.
    if (&Instance == &Component && SameText(P->Name, "Name")) continue;
    WriteProperty(Instance, Component, *P, Prefix + P->Name, Depth);
  }
  const std::string Saved = FPropPath;
  FPropPath = Prefix;
  Instance.DefineProperties(*this);
  FPropPath = Saved;
}

void TWriter::WriteProperty(TPersistent& Instance, TComponent& Component, const TPropInfo& Prop,
                            const std::string& Path, int Depth) {
  const auto Fail = [&](const std::string& What) {
    throw EWriteError(What + " (component " + Component.Name() + ", property " + Path + ")");
  };
  if (Prop.IsStored && !Prop.IsStored(Instance)) return;
  switch (Prop.Kind) {
    case tkInteger: {
      if (!Prop.GetOrd) return;
      const int64_t Raw = Prop.GetOrd(Instance);
      const int64_t V = AsInt32(Raw);
      if (Prop.Default && AsInt32(*Prop.Default) == V) return;
      WriteStr(Path);
      if (Prop.Idents)
        if (std::optional<std::string> Ident = Prop.Idents->ToIdent(Raw)) {
          WriteValue(vaIdent);
          WriteStr(*Ident);
          return;
        }
      WriteInteger(V);
      return;
    }
    case tkInt64: {
      if (!Prop.GetOrd) return;
      const int64_t V = Prop.GetOrd(Instance);
      if (Prop.Default && *Prop.Default == V) return;
      WriteStr(Path);
      WriteInteger(V);
      return;
    }
    case tkEnumeration: {
      if (!Prop.GetOrd || !Prop.Enum) return;
      const int64_t V = Prop.GetOrd(Instance);
      if (Prop.Default && *Prop.Default == V) return;
      if (V < 0 || V >= int64_t(Prop.Enum->Names.size())) Fail("Value " + std::to_string(V) + " has no name");
      WriteStr(Path);
      WriteIdent(Prop.Enum->Names[size_t(V)]);
      return;
    }
    case tkSet: {
      if (!Prop.GetOrd || !Prop.Enum) return;
      const uint64_t V = uint64_t(Prop.GetOrd(Instance));
      if (Prop.Default && uint64_t(*Prop.Default) == V) return;
      std::vector<std::string> Names;
      for (unsigned Bit = 0; Bit < 64; ++Bit) {
        if (!(V & (uint64_t(1) << Bit))) continue;
        if (Bit >= Prop.Enum->Names.size()) Fail("Set element " + std::to_string(Bit) + " has no name");
        Names.push_back(Prop.Enum->Names[Bit]);
      }
      WriteStr(Path);
      WriteSet(Names);
      return;
    }
    case tkFloat:
      if (!Prop.GetFloat) return;
      WriteStr(Path);
      WriteFloat(Prop.GetFloat(Instance));
      return;
    case tkString: {
      if (!Prop.GetStr) return;
      const std::string S = Prop.GetStr(Instance);
      if (S.empty()) return;
      WriteStr(Path);
      WriteString(S);
      return;
    }
    case tkClass:
      if (!Prop.GetObject) return;
      if (TPersistent* Object = Prop.GetObject(Instance)) WriteProperties(*Object, Component, Path + ".", Depth + 1);
      return;
    case tkComponent: {
      if (!Prop.GetComponent) return;
      TComponent* C = Prop.GetComponent(Instance);
      if (!C || C->Name().empty()) return;
      std::string Ref = C->Name();
      if (C != FRoot && C->Owner() != FRoot && C->Owner() && !C->Owner()->Name().empty())
        Ref = C->Owner()->Name() + "." + Ref;
      WriteStr(Path);
      WriteValue(vaIdent);
      WriteStr(Ref);
      return;
    }
    case tkMethod: {
      const std::string Method = Component.MethodName(Path);
      if (Method.empty()) return;
      WriteStr(Path);
      WriteValue(vaIdent);
      WriteStr(Method);
      return;
    }
  }
}

void TWriter::DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  TMemoryStream Data;
  WriteData(Data);
  WriteStr(FPropPath + Name);
  WriteBinary(Data.Bytes());
}

}  // namespace vcl
