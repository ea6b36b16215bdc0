// Reading forms in the binary form format.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <cstring>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/core/Unicode.h>

#include "ExtendedReal.h"

namespace vcl {

static_assert(std::endian::native == std::endian::little, "forms are little-endian");

namespace {

bool IsIntegerType(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }
bool IsStringType(TValueType T) { return T == vaString || T == vaLString || T == vaWString || T == vaUTF8String; }

}  // namespace

std::string ValueTypeName(uint8_t Value) {
  static const char* const Names[] = {"vaNull",    "vaList",  "vaInt8",       "vaInt16",  "vaInt32",    "vaExtended",
                                      "vaString",  "vaIdent", "vaFalse",      "vaTrue",   "vaBinary",   "vaSet",
                                      "vaLString", "vaNil",   "vaCollection", "vaSingle", "vaCurrency", "vaDate",
                                      "vaWString", "vaInt64", "vaUTF8String"};
  if (Value <= vaLast) return Names[Value];
  return "unknown value type " + std::to_string(Value);
}

struct TReader::TFixup {
  TPersistent* Target;
  const TPropInfo* Prop;
  std::string Name;
  std::vector<std::string> ComponentPath;
  std::string PropName;
  int64_t Offset;
};

TReader::TReader(TStream& Stream) : FStream(Stream) {
  FPosition = Stream.Position();
  FEnd = Stream.Size();
}

TReader::~TReader() = default;

std::string TReader::PositionText(int64_t Offset) const {
  return FPositionText ? FPositionText(Offset) : "byte " + std::to_string(Offset);
}

void TReader::Error(const std::string& What) const { throw EReadError(What); }

// ---- Values by syntax ----------------------------------------------------------------------

void TReader::ReadBytes(void* Buffer, int64_t Count) {
  if (Count < 0 || Count > Remaining())
    Error("Unexpected end of data: " + std::to_string(Count) + " bytes needed, " + std::to_string(Remaining()) +
          " left");
  FStream.ReadBuffer(Buffer, Count);
  FPosition += Count;
}

uint8_t TReader::ReadByte() {
  uint8_t B;
  ReadBytes(&B, 1);
  return B;
}

uint8_t TReader::PeekByte() {
  const uint8_t B = ReadByte();
  FStream.Seek(-1, soCurrent);
  --FPosition;
  return B;
}

int32_t TReader::ReadCount(const char* What, int64_t UnitSize) {
  uint8_t B[4];
  ReadBytes(B, 4);
  const int32_t Count = GetLE<int32_t>(B);
  if (Count < 0) Error(std::string("Invalid ") + What + " " + std::to_string(Count));
  if (int64_t(Count) * UnitSize > Remaining())
    Error(std::string(What) + " of " + std::to_string(int64_t(Count) * UnitSize) + " bytes exceeds the " +
          std::to_string(Remaining()) + " bytes left");
  return Count;
}

void TReader::ReadSignature() {
  char S[4];
  ReadBytes(S, 4);
  if (std::memcmp(S, "TPF0", 4) != 0) Error("Invalid stream format: no TPF0 signature");
}

void TReader::ReadPrefix(TFilerFlags& Flags, int& ChildPos) {
  Flags = 0;
  ChildPos = 0;
  if ((PeekByte() & 0xF0) != 0xF0) return;
  const uint8_t B = ReadByte();
  if (B & 0x08) Error("Invalid filer flags " + std::to_string(B & 0x0F));
  Flags = B & 0x07;
  if (Flags & ffChildPos) {
    const int64_t V = ReadInteger();
    if (V < INT32_MIN || V > INT32_MAX) Error("Child position out of range");
    ChildPos = int(V);
  }
}

TValueType TReader::ReadValue() {
  const uint8_t B = ReadByte();
  if (B > vaLast) Error("Invalid value type " + std::to_string(B));
  return TValueType(B);
}

TValueType TReader::NextValue() {
  const uint8_t B = PeekByte();
  if (B > vaLast) Error("Invalid value type " + std::to_string(B));
  return TValueType(B);
}

// The end marker is a zero byte in front of what would otherwise be a name.
bool TReader::EndOfList() { return PeekByte() == 0; }

void TReader::ReadListEnd() { CheckValue(vaNull); }

void TReader::CheckValue(TValueType Expected) {
  const uint8_t B = ReadByte();
  if (B != Expected) Error("Expected " + ValueTypeName(Expected) + ", found " + ValueTypeName(B));
}

std::string TReader::ReadStr() {
  const uint8_t L = ReadByte();
  std::string S(L, '\0');
  ReadBytes(S.data(), L);
  return S;
}

int64_t TReader::ReadIntegerData(TValueType Type) {
  uint8_t B[8];
  switch (Type) {
    case vaInt8: ReadBytes(B, 1); return GetLE<int8_t>(B);
    case vaInt16: ReadBytes(B, 2); return GetLE<int16_t>(B);
    case vaInt32: ReadBytes(B, 4); return GetLE<int32_t>(B);
    case vaInt64: ReadBytes(B, 8); return GetLE<int64_t>(B);
    default: Error("Integer expected, found " + ValueTypeName(Type));
  }
}

long double TReader::ReadFloatData(TValueType Type) {
  uint8_t B[16] = {};
  switch (Type) {
    case vaExtended: ReadBytes(B, 10); return ExtendedFromFields({GetLE<uint64_t>(B), GetLE<uint16_t>(B + 8)});
    case vaSingle: ReadBytes(B, 4); return GetLE<float>(B);
    case vaDate: ReadBytes(B, 8); return GetLE<double>(B);
    case vaCurrency: ReadBytes(B, 8); return static_cast<long double>(GetLE<int64_t>(B));
    default: Error("Real expected, found " + ValueTypeName(Type));
  }
}

std::u16string TReader::ReadStringData(TValueType Type) {
  switch (Type) {
    case vaString: return Utf8ToUtf16(ReadStr());
    case vaLString:
    case vaUTF8String: {
      std::string S(size_t(ReadCount("string length", 1)), '\0');
      ReadBytes(S.data(), int64_t(S.size()));
      return Utf8ToUtf16(S);
    }
    case vaWString: {
      std::vector<uint8_t> B(size_t(ReadCount("wide string length", 2)) * 2);
      ReadBytes(B.data(), int64_t(B.size()));
      std::u16string U(B.size() / 2, u'\0');
      for (size_t I = 0; I < U.size(); ++I) U[I] = GetLE<char16_t>(&B[2 * I]);
      return U;
    }
    default: Error("String expected, found " + ValueTypeName(Type));
  }
}

std::vector<uint8_t> TReader::ReadBinaryData() {
  std::vector<uint8_t> B(size_t(ReadCount("binary data", 1)));
  ReadBytes(B.data(), int64_t(B.size()));
  return B;
}

std::vector<std::string> TReader::ReadSetData() {
  std::vector<std::string> Names;
  for (std::string S = ReadStr(); !S.empty(); S = ReadStr()) Names.push_back(std::move(S));
  return Names;
}

int64_t TReader::ReadInteger() { return ReadIntegerData(ReadValue()); }

void TReader::SkipValue() { SkipValueAt(0); }

void TReader::SkipValueAt(int Depth) {
  if (Depth > MaxFormNesting) Error("Values nested too deeply");
  switch (const TValueType T = ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: return;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: ReadIntegerData(T); return;
    case vaExtended:
    case vaSingle:
    case vaDate:
    case vaCurrency: ReadFloatData(T); return;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: ReadStringData(T); return;
    case vaIdent: ReadStr(); return;
    case vaBinary: ReadBinaryData(); return;
    case vaSet: ReadSetData(); return;
    case vaList:
      while (!EndOfList()) SkipValueAt(Depth + 1);
      ReadListEnd();
      return;
    case vaCollection:
      while (!EndOfList()) {
        if (IsIntegerType(NextValue())) ReadInteger();
        CheckValue(vaList);
        while (!EndOfList()) {
          ReadStr();
          SkipValueAt(Depth + 1);
        }
        ReadListEnd();
      }
      ReadListEnd();
      return;
  }
}

// ---- Components ----------------------------------------------------------------------------

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  TReadState State;
  State.Root = Root;
  FRead = &State;
  struct TEndOfRead {
    TReadState*& Current;
    ~TEndOfRead() { Current = nullptr; }
  } EndOfRead{FRead};
  try {
    FRead->ItemOffset = FPosition;
    ReadSignature();
    ReadComponent(nullptr, 0);
    if (Remaining() > 0) {
      FRead->ItemOffset = FPosition;
      Error(std::to_string(Remaining()) + " bytes follow the end of the form");
    }
    Finish();
  } catch (Exception& E) {
    E.SetContext(ErrorContext());
    Cleanup();
    throw;
  } catch (...) {
    Cleanup();
    throw;
  }
  return State.Root;
}

void TReader::ReadComponent(TComponent* Parent, int Depth) {
  FRead->ItemOffset = FPosition;
  FRead->PropName.clear();
  TFilerFlags Flags;
  int ChildPos;
  ReadPrefix(Flags, ChildPos);  // the child position only orders inherited forms; not used here
  const std::string ClassName = ReadStr();
  const std::string Name = ReadStr();
  FRead->ComponentPath.push_back(Name.empty() ? "(unnamed " + ClassName + ")" : Name);
  if (Depth > MaxFormNesting) Error("Components nested too deeply");

  TComponent* C;
  if (!Parent) {
    if (!FRead->Root) {
      FRead->Root = CreateComponent(ClassName, nullptr);
      FRead->RootCreated = true;
    }
    C = FRead->Root;
  } else if (Flags & ffInherited) {
    C = FRead->Root->FindComponent(Name);
    if (!C) Error("Inherited component " + Name + " not found in " + FRead->Root->Name());
    if (!SameText(C->ClassName(), ClassName))
      Error("Inherited component " + Name + " is a " + C->ClassName() + ", not a " + ClassName);
  } else {
    if (!Name.empty() && (FRead->Root->FindComponent(Name) || SameText(FRead->Root->Name(), Name)))
      Error("A component named " + Name + " already exists");
    C = CreateComponent(ClassName, FRead->Root);
    FRead->Created.push_back(C);
    if (C->Owner() != FRead->Root) FRead->Root->InsertComponent(C);
  }
  if (std::find(FRead->Loaded.begin(), FRead->Loaded.end(), C) == FRead->Loaded.end()) {
    C->SetLoading(true);
    FRead->Loaded.push_back(C);
  }
  if (!(Flags & ffInherited)) C->SetName(Name);
  if (Parent) C->SetParentComponent(Parent);

  while (!EndOfList()) ReadProperty(*C);
  ReadListEnd();
  while (!EndOfList()) ReadComponent(C, Depth + 1);
  FRead->ItemOffset = FPosition;
  FRead->PropName.clear();
  ReadListEnd();
  FRead->ComponentPath.pop_back();
}

void TReader::ReadProperty(TComponent& Instance) {
  FRead->ItemOffset = FPosition;
  FRead->PropName = ReadStr();
  TPersistent* Target = &Instance;
  std::string_view Rest = FRead->PropName;
  for (size_t Dot = Rest.find('.'); Dot != std::string_view::npos; Dot = Rest.find('.')) {
    const TPropInfo* P = Target->ClassInfo().FindProp(Rest.substr(0, Dot));
    if (!P || P->Kind != tkClass || !P->GetObject || !(Target = P->GetObject(*Target)))
      Error("Property " + FRead->PropName + " does not exist");
    Rest = Rest.substr(Dot + 1);
  }
  if (const TPropInfo* P = Target->ClassInfo().FindProp(Rest)) {
    ReadPropValue(Instance, *Target, *P, FRead->PropName);
  } else {
    FRead->DefinedName = Rest;
    Target->DefineProperties(*this);
    if (!FRead->DefinedName.empty()) {
      FRead->DefinedName.clear();
      Error("Property " + FRead->PropName + " does not exist");
    }
  }
  FRead->PropName.clear();
  FRead->ItemOffset = FPosition;
}

void TReader::ReadPropValue(TComponent& Instance, TPersistent& Target, const TPropInfo& Prop, const std::string& Path) {
  FRead->ItemOffset = FPosition;
  const TValueType T = ReadValue();
  switch (Prop.Kind) {
    case tkInteger:
    case tkInt64: {
      int64_t V = 0;
      if (IsIntegerType(T)) {
        V = ReadIntegerData(T);
        if (Prop.Kind == tkInteger && (V < INT32_MIN || V > int64_t(UINT32_MAX)))
          InvalidValue(T, std::to_string(V) + " is out of range");
      } else if (T == vaIdent && Prop.Idents) {
        const std::string Ident = ReadStr();
        const std::optional<int64_t> Value = Prop.Idents->FromIdent(Ident);
        if (!Value) InvalidValue(T, "unknown identifier " + Ident);
        V = *Value;
      } else {
        InvalidValue(T, "");
      }
      if (!Prop.SetOrd) ReadOnlyProperty(Path);
      Prop.SetOrd(Target, V);
      return;
    }
    case tkEnumeration: {
      if (T != vaIdent && T != vaFalse && T != vaTrue) InvalidValue(T, "");
      const std::string Ident = T == vaIdent ? ReadStr() : T == vaTrue ? "True" : "False";
      const std::optional<int64_t> V = Prop.Enum ? Prop.Enum->ValueOf(Ident) : std::nullopt;
      if (!V) InvalidValue(T, "unknown identifier " + Ident);
      if (!Prop.SetOrd) ReadOnlyProperty(Path);
      Prop.SetOrd(Target, *V);
      return;
    }
    case tkSet: {
      if (T != vaSet || !Prop.Enum) InvalidValue(T, "");
      uint64_t Bits = 0;
      for (const std::string& Element : ReadSetData()) {
        const std::optional<int64_t> V = Prop.Enum->ValueOf(Element);
        if (!V || *V >= 64) InvalidValue(T, "unknown set element " + Element);
        Bits |= uint64_t(1) << *V;
      }
      if (!Prop.SetOrd) ReadOnlyProperty(Path);
      Prop.SetOrd(Target, int64_t(Bits));
      return;
    }
    case tkFloat: {
      long double V = 0.0L;
      if (IsIntegerType(T)) V = static_cast<long double>(ReadIntegerData(T));
      else if (T == vaExtended || T == vaSingle || T == vaDate) V = ReadFloatData(T);
      else if (T == vaCurrency) V = ReadFloatData(T) / 10000.0L;
      else InvalidValue(T, "");
      if (!Prop.SetFloat) ReadOnlyProperty(Path);
      Prop.SetFloat(Target, V);
      return;
    }
    case tkString: {
      if (!IsStringType(T)) InvalidValue(T, "");
      const std::string S = Utf16ToUtf8(ReadStringData(T));
      if (!Prop.SetStr) ReadOnlyProperty(Path);
      Prop.SetStr(Target, S);
      return;
    }
    case tkComponent: {
      if (!Prop.SetComponent) ReadOnlyProperty(Path);
      if (T == vaNil) {
        Prop.SetComponent(Target, nullptr);
      } else if (T == vaIdent) {
        // Resolved once the whole form is read: the component may come later.
        FRead->Fixups.push_back({&Target, &Prop, ReadStr(), FRead->ComponentPath, Path, FRead->ItemOffset});
      } else {
        InvalidValue(T, "");
      }
      return;
    }
    case tkMethod: {
      if (T == vaNil) {
        if (Prop.SetMethod) Prop.SetMethod(Target, {});
        Instance.SetMethodName(Path, "");
      } else if (T == vaIdent) {
        const std::string Method = ReadStr();
        const TMethodInfo* M = FRead->Root->ClassInfo().FindMethod(Method);
        if (!M && !FKeepUnboundMethods) Error("Method " + Method + " not found in " + FRead->Root->ClassName());
        if (M && Prop.SetMethod) Prop.SetMethod(Target, M->Bind(FRead->Root));
        Instance.SetMethodName(Path, Method);
      } else {
        InvalidValue(T, "");
      }
      return;
    }
    case tkClass: InvalidValue(T, "");  // an owned object is stored by its own properties (dotted names)
  }
}

void TReader::InvalidValue(TValueType Found, const std::string& Detail) const {
  Error("Invalid property value" + (Detail.empty() ? ", found " + ValueTypeName(Found) : ": " + Detail));
}

void TReader::ReadOnlyProperty(const std::string& Path) const { Error("Property " + Path + " is read-only"); }

void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) {
  if (!FRead || FRead->DefinedName.empty() || !SameText(Name, FRead->DefinedName)) return;
  FRead->DefinedName.clear();
  FRead->ItemOffset = FPosition;
  const TValueType T = ReadValue();
  if (T != vaBinary) Error("Invalid property value: binary data expected, found " + ValueTypeName(T));
  TMemoryStream Data;
  Data.SetBytes(ReadBinaryData());
  if (ReadData) ReadData(Data);
}

// References, fields and Loaded, once every component has been read.
void TReader::Finish() {
  std::vector<TComponent*> Targets;
  for (const TFixup& F : FRead->Fixups) {
    TComponent* C = SameText(FRead->Root->Name(), F.Name) ? FRead->Root : FRead->Root->FindComponent(F.Name);
    if (!C) {
      FRead->ComponentPath = F.ComponentPath;
      FRead->PropName = F.PropName;
      FRead->ItemOffset = F.Offset;
      Error("Unresolved reference to " + F.Name);
    }
    Targets.push_back(C);
  }
  for (size_t I = 0; I < FRead->Fixups.size(); ++I)
    FRead->Fixups[I].Prop->SetComponent(*FRead->Fixups[I].Target, Targets[I]);

  FRead->PropName.clear();
  for (int I = 0; I < FRead->Root->ComponentCount(); ++I) {
    TComponent* C = FRead->Root->Components(I);
    const TFieldInfo* F = C->Name().empty() ? nullptr : FRead->Root->ClassInfo().FindField(C->Name());
    if (!F) continue;
    if (!F->Set(FRead->Root, C)) {
      FRead->ComponentPath = {C->Name()};
      Error("Field " + F->Name + " of " + FRead->Root->ClassName() + " cannot hold a " + C->ClassName());
    }
    FRead->BoundFields.push_back(F);
  }

  for (TComponent* C : FRead->Loaded) {
    FRead->ComponentPath = {C->Name()};
    C->Loaded();
    C->SetLoading(false);
  }
  FRead->ComponentPath.clear();
}

// Leaves nothing half-loaded behind: fields cleared, created components freed, the others
// out of the loading state.
void TReader::Cleanup() {
  if (FRead->Root)
    for (const TFieldInfo* F : FRead->BoundFields) F->Set(FRead->Root, nullptr);
  if (FRead->RootCreated) {
    delete FRead->Root;
  } else {
    for (TComponent* C : FRead->Loaded)
      if (std::find(FRead->Created.begin(), FRead->Created.end(), C) == FRead->Created.end()) C->SetLoading(false);
    for (auto It = FRead->Created.rbegin(); It != FRead->Created.rend(); ++It) delete *It;
  }
}

TErrorContext TReader::ErrorContext() const {
  return {PositionText(FRead->ItemOffset), FRead->ComponentPath.empty() ? "" : FRead->ComponentPath.back(),
          FRead->PropName};
}

}  // namespace vcl
