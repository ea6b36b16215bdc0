// Reading forms in the binary form format.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cstring>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/core/Unicode.h>

namespace vcl {

// FromLE and the vaExtended copy take the stream's bytes as native memory, so these checks stop
// the build on hosts where that does not hold.
static_assert(std::endian::native == std::endian::little, "forms are little-endian");
static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10, "vaExtended needs the 80-bit extended format");

namespace {

bool IsIntegerType(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }
bool IsStringType(TValueType T) { return T == vaString || T == vaLString || T == vaWString || T == vaUTF8String; }

template <class T>
T FromLE(const uint8_t* B) {
  uint64_t V = 0;
  for (size_t I = 0; I < sizeof(T); ++I) V |= uint64_t(B[I]) << (8 * I);
  T Result;
  std::memcpy(&Result, &V, sizeof(T));  // little-endian host: the low bytes of V
  return Result;
}

}  // namespace

std::string ValueTypeName(uint8_t Value) {
  static const char* const Names[] = {"vaNull",  "vaList",   "vaInt8",       "vaInt16",  "vaInt32", "vaExtended",
                                      "vaString", "vaIdent", "vaFalse",      "vaTrue",   "vaBinary", "vaSet",
                                      "vaLString", "vaNil",  "vaCollection", "vaSingle", "vaCurrency", "vaDate",
                                      "vaWString", "vaInt64", "vaUTF8String"};
  // The table index is the value type, so it must follow the order of TValueType up to vaLast.
  if (Value <= vaLast) return Names[Value];
  return "unknown value type " + std::to_string(Value);
}

// A component reference that waits until the form is fully read. It holds the target and property,
// the referenced name, and the component path, property name and offset to restore the error
// context.
struct TReader::TFixup {
  TPersistent* Target;
  const TPropInfo* Prop;
  std::string Name;
  std::vector<std::string> ComponentPath;
  std::string PropName;
  int64_t Offset;
};

// Reading starts at the stream's current position, and FPosition and FEnd track progress without
// asking the stream again.
TReader::TReader(TStream& Stream) : FStream(Stream) {
  FPosition = Stream.Position();
  FEnd = Stream.Size();
}

TReader::~TReader() = default;

std::string TReader::PositionText(int64_t Offset) const {
  return FPositionText ? FPositionText(Offset) : "byte " + std::to_string(Offset);
}

// Every format error raises EReadError. Rethrow adds the place, component and property later.
void TReader::Error(const std::string& What) const { throw EReadError(What); }

// ---- Values by syntax ----------------------------------------------------------------------

void TReader::ReadBytes(void* Buffer, int64_t Count) {
  // Checking against Remaining first turns a short stream into an EReadError that reports how many
  // bytes were needed and how many were left.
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
  // Seeking back one byte undoes the read. At end of data PeekByte throws, just as ReadByte does.
  FStream.Seek(-1, soCurrent);
  --FPosition;
  return B;
}

int32_t TReader::ReadCount(const char* What, int64_t UnitSize) {
  uint8_t B[4];
  ReadBytes(B, 4);
  const int32_t Count = FromLE<int32_t>(B);
  if (Count < 0) Error(std::string("Invalid ") + What + " " + std::to_string(Count));
  // Checked before the caller allocates anything. For example, a count of 1,000,000 wide
  // characters with 100 bytes left fails, so a bad length never causes a huge allocation, and the
  // int64 product cannot overflow.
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
  // A byte whose high nibble is 0xF is a flags prefix. Any other byte means there is no prefix,
  // and nothing is consumed.
  if ((PeekByte() & 0xF0) != 0xF0) return;
  const uint8_t B = ReadByte();
  // Bit 3 is reserved: 0xF8 is rejected. Only the low three bits become flags.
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

// A one-byte length, so at most 255 bytes, returned without any decoding.
std::string TReader::ReadStr() {
  const uint8_t L = ReadByte();
  std::string S(L, '\0');
  ReadBytes(S.data(), L);
  return S;
}

int64_t TReader::ReadIntegerData(TValueType Type) {
  uint8_t B[8];
  switch (Type) {
    case vaInt8: ReadBytes(B, 1); return FromLE<int8_t>(B);
    case vaInt16: ReadBytes(B, 2); return FromLE<int16_t>(B);
    case vaInt32: ReadBytes(B, 4); return FromLE<int32_t>(B);
    case vaInt64: ReadBytes(B, 8); return FromLE<int64_t>(B);
    default: Error("Integer expected, found " + ValueTypeName(Type));
  }
}

long double TReader::ReadFloatData(TValueType Type) {
  uint8_t B[16] = {};
  switch (Type) {
    case vaExtended: {
      // Ten bytes go into a zeroed 16-byte buffer, so the padding bytes of a wider long double
      // read as zero.
      ReadBytes(B, 10);
      long double V;
      std::memcpy(&V, B, sizeof V);
      return V;
    }
    case vaSingle: ReadBytes(B, 4); return FromLE<float>(B);
    case vaDate: ReadBytes(B, 8); return FromLE<double>(B);
    // Currency comes back as its raw integer. ReadPropValue divides it by 10000.
    case vaCurrency: ReadBytes(B, 8); return static_cast<long double>(FromLE<int64_t>(B));
    default: Error("Real expected, found " + ValueTypeName(Type));
  }
}

std::u16string TReader::ReadStringData(TValueType Type) {
  switch (Type) {
    // Short strings go through Utf8ToUtf16, so bytes that are not valid UTF-8 survive as Latin-1
    // characters.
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
      // Wide strings are stored as little-endian 16-bit units.
      for (size_t I = 0; I < U.size(); ++I) U[I] = char16_t(B[2 * I] | (B[2 * I + 1] << 8));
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
  // Each element is a short string, and an empty one ends the set.
  for (std::string S = ReadStr(); !S.empty(); S = ReadStr()) Names.push_back(std::move(S));
  return Names;
}

int64_t TReader::ReadInteger() { return ReadIntegerData(ReadValue()); }

std::string TReader::ReadString() {
  const TValueType T = ReadValue();
  if (!IsStringType(T)) Error("String expected, found " + ValueTypeName(T));
  return Utf16ToUtf8(ReadStringData(T));
}

std::string TReader::ReadIdent() {
  // The keyword value types read as their fixed spellings.
  switch (const TValueType T = ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: Error("Identifier expected, found " + ValueTypeName(T));
  }
}

void TReader::SkipValue() { SkipValueAt(0); }

void TReader::SkipValueAt(int Depth) {
  // Depth limits the recursion, so deeply nested lists cannot exhaust the stack.
  if (Depth > MaxFormNesting) Error("Values nested too deeply");
  switch (const TValueType T = ReadValue()) {
    case vaNull: case vaFalse: case vaTrue: case vaNil: return;
    case vaInt8: case vaInt16: case vaInt32: case vaInt64: ReadIntegerData(T); return;
    case vaExtended: case vaSingle: case vaDate: case vaCurrency: ReadFloatData(T); return;
    case vaString: case vaLString: case vaWString: case vaUTF8String: ReadStringData(T); return;
    case vaIdent: ReadStr(); return;
    case vaBinary: ReadBinaryData(); return;
    case vaSet: ReadSetData(); return;
    case vaList:
      while (!EndOfList()) SkipValueAt(Depth + 1);
      ReadListEnd();
      return;
    case vaCollection:
      // Each collection item may start with an integer index, then holds a list of name and value
      // pairs ending in a zero. A final zero ends the collection.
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
  FRoot = Root;
  FRootCreated = false;
  FCreated.clear();
  FLoaded.clear();
  FFixups.clear();
  FBoundFields.clear();
  FComponentPath.clear();
  FPropName.clear();
  FDefinedName.clear();
  // A null Root makes the form's own class create the root. Any failure frees what was built and
  // throws again with the context added.
  try {
    FItemOffset = FPosition;
    ReadSignature();
    ReadComponent(nullptr, 0);
    // Trailing bytes are an error, reported at the offset where they start.
    if (Remaining() > 0) {
      FItemOffset = FPosition;
      Error(std::to_string(Remaining()) + " bytes follow the end of the form");
    }
    Finish();
  } catch (const std::exception& E) {
    Cleanup();
    Rethrow(E);
  }
  // On success the caller owns the root, and the reader forgets its lists so that a later Cleanup
  // cannot touch them.
  TComponent* Result = FRoot;
  FRoot = nullptr;
  FCreated.clear();
  FLoaded.clear();
  FFixups.clear();
  FBoundFields.clear();
  return Result;
}

void TReader::ReadComponent(TComponent* Parent, int Depth) {
  FItemOffset = FPosition;
  FPropName.clear();
  TFilerFlags Flags;
  int ChildPos;
  ReadPrefix(Flags, ChildPos);  // the child position only orders inherited forms; not used here
  const std::string ClassName = ReadStr();
  const std::string Name = ReadStr();
  // The name is pushed before the nesting check so that errors name this component. Unnamed ones
  // get a label built from the class name.
  FComponentPath.push_back(Name.empty() ? "(unnamed " + ClassName + ")" : Name);
  if (Depth > MaxFormNesting) Error("Components nested too deeply");

  TComponent* C;
  if (!Parent) {
    if (!FRoot) {
      FRoot = CreateComponent(ClassName, nullptr);
      FRootCreated = true;
    }
    C = FRoot;
  } else if (Flags & ffInherited) {
    C = FRoot->FindComponent(Name);
    if (!C) Error("Inherited component " + Name + " not found in " + FRoot->Name());
    if (!SameText(C->ClassName(), ClassName))
      Error("Inherited component " + Name + " is a " + C->ClassName() + ", not a " + ClassName);
  } else {
    // Duplicates are checked against the root and its components. An empty name may repeat.
    if (!Name.empty() && (FRoot->FindComponent(Name) || SameText(FRoot->Name(), Name)))
      Error("A component named " + Name + " already exists");
    C = CreateComponent(ClassName, FRoot);
    FCreated.push_back(C);
    // If creating the component did not make the root its owner, it is inserted here so the root
    // can find and free it.
    if (C->Owner() != FRoot) FRoot->InsertComponent(C);
  }
  // A component read twice, as inherited ones can be, is put into the loading state only once.
  if (std::find(FLoaded.begin(), FLoaded.end(), C) == FLoaded.end()) {
    C->SetLoading(true);
    FLoaded.push_back(C);
  }
  if (!(Flags & ffInherited)) C->SetName(Name);
  if (Parent) C->SetParentComponent(Parent);

  while (!EndOfList()) ReadProperty(*C);
  ReadListEnd();
  while (!EndOfList()) ReadComponent(C, Depth + 1);
  FItemOffset = FPosition;
  FPropName.clear();
  ReadListEnd();
  FComponentPath.pop_back();
}

void TReader::ReadProperty(TComponent& Instance) {
  FItemOffset = FPosition;
  FPropName = ReadStr();
  TPersistent* Target = &Instance;
  std::string_view Rest = FPropName;
  // Dotted names walk through class-typed properties: "Font.Color" fetches the Font object and
  // then sets its Color.
  for (size_t Dot = Rest.find('.'); Dot != std::string_view::npos; Dot = Rest.find('.')) {
    const TPropInfo* P = Target->ClassInfo().FindProp(Rest.substr(0, Dot));
    if (!P || P->Kind != tkClass || !P->GetObject || !(Target = P->GetObject(*Target)))
      Error("Property " + FPropName + " does not exist");
    Rest = Rest.substr(Dot + 1);
  }
  if (const TPropInfo* P = Target->ClassInfo().FindProp(Rest)) {
    ReadPropValue(Instance, *Target, *P, FPropName);
  } else {
    // An unknown name is offered to DefineProperties. DefineBinaryProperty clears FDefinedName
    // when it takes the value, so a name still set means nobody claimed it.
    FDefinedName = Rest;
    Target->DefineProperties(*this);
    if (!FDefinedName.empty()) {
      FDefinedName.clear();
      Error("Property " + FPropName + " does not exist");
    }
  }
  FPropName.clear();
  FItemOffset = FPosition;
}

void TReader::ReadPropValue(TComponent& Instance, TPersistent& Target, const TPropInfo& Prop, const std::string& Path) {
  FItemOffset = FPosition;
  const TValueType T = ReadValue();
  const auto Invalid = [&](const std::string& Detail) {
    Error("Invalid property value" + (Detail.empty() ? ", found " + ValueTypeName(T) : ": " + Detail));
  };
  const auto ReadOnly = [&] { Error("Property " + Path + " is read-only"); };
  switch (Prop.Kind) {
    case tkInteger:
    case tkInt64: {
      int64_t V = 0;
      if (IsIntegerType(T)) {
        V = ReadIntegerData(T);
        // A tkInteger accepts INT32_MIN to UINT32_MAX, so signed and unsigned 32-bit values both
        // fit.
        if (Prop.Kind == tkInteger && (V < INT32_MIN || V > int64_t(UINT32_MAX)))
          Invalid(std::to_string(V) + " is out of range");
      } else if (T == vaIdent && Prop.Idents) {
        const std::string Ident = ReadStr();
        const std::optional<int64_t> Value = Prop.Idents->FromIdent(Ident);
        if (!Value) Invalid("unknown identifier " + Ident);
        // Invalid always throws through Error, so reaching this line means Value holds a result.
        V = *Value;
      } else {
        Invalid("");
      }
      // The value is read and checked before the missing setter is reported.
      if (!Prop.SetOrd) ReadOnly();
      Prop.SetOrd(Target, V);
      return;
    }
    case tkEnumeration: {
      if (T != vaIdent && T != vaFalse && T != vaTrue) Invalid("");
      const std::string Ident = T == vaIdent ? ReadStr() : T == vaTrue ? "True" : "False";
      const std::optional<int64_t> V = Prop.Enum ? Prop.Enum->ValueOf(Ident) : std::nullopt;
      if (!V) Invalid("unknown identifier " + Ident);
      if (!Prop.SetOrd) ReadOnly();
      Prop.SetOrd(Target, *V);
      return;
    }
    case tkSet: {
      if (T != vaSet || !Prop.Enum) Invalid("");
      uint64_t Bits = 0;
      for (const std::string& Element : ReadSetData()) {
        const std::optional<int64_t> V = Prop.Enum->ValueOf(Element);
        // Elements with an ordinal of 64 or more cannot fit the 64-bit mask and are rejected.
        if (!V || *V >= 64) Invalid("unknown set element " + Element);
        Bits |= uint64_t(1) << *V;
      }
      if (!Prop.SetOrd) ReadOnly();
      Prop.SetOrd(Target, int64_t(Bits));
      return;
    }
    case tkFloat: {
      long double V = 0.0L;
      if (IsIntegerType(T)) V = static_cast<long double>(ReadIntegerData(T));
      else if (T == vaExtended || T == vaSingle || T == vaDate) V = ReadFloatData(T);
      else if (T == vaCurrency) V = ReadFloatData(T) / 10000.0L;
      else Invalid("");
      if (!Prop.SetFloat) ReadOnly();
      Prop.SetFloat(Target, V);
      return;
    }
    case tkString: {
      if (!IsStringType(T)) Invalid("");
      const std::string S = Utf16ToUtf8(ReadStringData(T));
      if (!Prop.SetStr) ReadOnly();
      Prop.SetStr(Target, S);
      return;
    }
    case tkComponent: {
      if (!Prop.SetComponent) ReadOnly();
      if (T == vaNil) {
        Prop.SetComponent(Target, nullptr);
      } else if (T == vaIdent) {
        // Resolved once the whole form is read: the component may come later.
        FFixups.push_back({&Target, &Prop, ReadStr(), FComponentPath, Path, FItemOffset});
      } else {
        Invalid("");
      }
      return;
    }
    case tkMethod: {
      if (T == vaNil) {
        if (Prop.SetMethod) Prop.SetMethod(Target, {});
        Instance.SetMethodName(Path, "");
      } else if (T == vaIdent) {
        const std::string Method = ReadStr();
        // Handlers are looked up on the root's class. With FKeepUnboundMethods, an unknown name is
        // only recorded on the instance.
        const TMethodInfo* M = FRoot->ClassInfo().FindMethod(Method);
        if (!M && !FKeepUnboundMethods) Error("Method " + Method + " not found in " + FRoot->ClassName());
        if (M && Prop.SetMethod) Prop.SetMethod(Target, M->Bind(FRoot));
        Instance.SetMethodName(Path, Method);
      } else {
        Invalid("");
      }
      return;
    }
    case tkClass:
      Invalid("");  // an owned object is stored by its own properties (dotted names)
  }
}

void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) {
  // Only acts when the definition names the property being read. The write procedure is not used
  // here.
  if (FDefinedName.empty() || !SameText(Name, FDefinedName)) return;
  FDefinedName.clear();
  FItemOffset = FPosition;
  const TValueType T = ReadValue();
  if (T != vaBinary) Error("Invalid property value: binary data expected, found " + ValueTypeName(T));
  TMemoryStream Data;
  Data.SetBytes(ReadBinaryData());
  if (ReadData) ReadData(Data);
}

// References, fields and Loaded, once every component has been read.
void TReader::Finish() {
  // Every name is resolved before any reference is set, so an unresolved one leaves no reference
  // half-assigned. The saved context points the error at the property that made the reference.
  std::vector<TComponent*> Targets;
  for (const TFixup& F : FFixups) {
    TComponent* C = SameText(FRoot->Name(), F.Name) ? FRoot : FRoot->FindComponent(F.Name);
    if (!C) {
      FComponentPath = F.ComponentPath;
      FPropName = F.PropName;
      FItemOffset = F.Offset;
      Error("Unresolved reference to " + F.Name);
    }
    Targets.push_back(C);
  }
  for (size_t I = 0; I < FFixups.size(); ++I) FFixups[I].Prop->SetComponent(*FFixups[I].Target, Targets[I]);

  FPropName.clear();
  for (int I = 0; I < FRoot->ComponentCount(); ++I) {
    TComponent* C = FRoot->Components(I);
    const TFieldInfo* F = C->Name().empty() ? nullptr : FRoot->ClassInfo().FindField(C->Name());
    if (!F) continue;
    if (!F->Set(FRoot, C)) {
      FComponentPath = {C->Name()};
      Error("Field " + F->Name + " of " + FRoot->ClassName() + " cannot hold a " + C->ClassName());
    }
    // Bound fields are recorded so Cleanup can set them back to null if a later step throws.
    FBoundFields.push_back(F);
  }

  // Loaded runs in the order the components were read, and each then leaves the loading state.
  for (TComponent* C : FLoaded) {
    FComponentPath = {C->Name()};
    C->Loaded();
    C->SetLoading(false);
  }
  FComponentPath.clear();
}

// Leaves nothing half-loaded behind: fields cleared, created components freed, the others
// out of the loading state.
void TReader::Cleanup() {
  // Fields are cleared first, while FRoot still points to a live root.
  if (FRoot)
    for (const TFieldInfo* F : FBoundFields) F->Set(FRoot, nullptr);
  if (FRootCreated) {
    delete FRoot;
  } else {
    // Components that already existed before reading only leave the loading state. The reader's
    // own components are deleted newest first.
    for (TComponent* C : FLoaded)
      if (std::find(FCreated.begin(), FCreated.end(), C) == FCreated.end()) C->SetLoading(false);
    for (auto It = FCreated.rbegin(); It != FCreated.rend(); ++It) delete *It;
  }
  FRoot = nullptr;
  FRootCreated = false;
  FCreated.clear();
  FLoaded.clear();
  FFixups.clear();
  FBoundFields.clear();
  FDefinedName.clear();
}

// The same kind of exception, its message completed with the place, component and property.
void TReader::Rethrow(const std::exception& E) {
  // FItemOffset, the component path and the property name give the place of the failure.
  std::string Msg = std::string(E.what()) + " (at " + PositionText(FItemOffset);
  if (!FComponentPath.empty()) Msg += ", component " + FComponentPath.back();
  if (!FPropName.empty()) Msg += ", property " + FPropName;
  Msg += ")";
  FComponentPath.clear();
  FPropName.clear();
  // EClassNotFound is tested before its base EReadError, so the derived type survives.
  if (dynamic_cast<const EClassNotFound*>(&E)) throw EClassNotFound(Msg);
  if (dynamic_cast<const EReadError*>(&E)) throw EReadError(Msg);
  if (dynamic_cast<const EInvalidGraphic*>(&E)) throw EInvalidGraphic(Msg);
  if (dynamic_cast<const EConvertError*>(&E)) throw EConvertError(Msg);
  if (dynamic_cast<const EStreamError*>(&E)) throw EStreamError(Msg);
  if (dynamic_cast<const EInvalidOperation*>(&E)) throw EInvalidOperation(Msg);
  if (dynamic_cast<const EParserError*>(&E)) throw EParserError(Msg);
  if (dynamic_cast<const EWriteError*>(&E)) throw EWriteError(Msg);
  if (dynamic_cast<const Exception*>(&E)) throw Exception(Msg);
  // Any other exception is thrown again unchanged. This works because Rethrow is only called from
  // inside a catch handler.
  throw;
}

}  // namespace vcl
