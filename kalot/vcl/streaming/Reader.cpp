// Reading forms in the binary form format.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/core/ExtendedReal.h>
#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/core/Unicode.h>

namespace vcl {

// Compilation fails on a big-endian target.
static_assert(std::endian::native == std::endian::little, "forms are little-endian");

namespace {

bool IsIntegerType(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }
bool IsStringType(TValueType T) { return T == vaString || T == vaLString || T == vaWString || T == vaUTF8String; }

// "a, b or c".
std::string OneOf(const std::vector<std::string>& Names) {
  std::string Text;
  // Separators go between the names, with " or " before the last: {a, b, c} gives "a, b or c". A
  // single name stands alone, and an empty list gives "".
  for (size_t I = 0; I < Names.size(); ++I) Text += (I == 0 ? "" : I + 1 == Names.size() ? " or " : ", ") + Names[I];
  return Text;
}

// What a property takes, for messages: "Integer", "alNone, alTop or alClient".
std::string Expects(const TPropInfo& Prop) {
  switch (Prop.Kind) {
    case tkInteger:
    // Used only in messages, as the expected half of Unexpected. Kinds not listed fall through to
    // "Value".
    case tkInt64: return Prop.Idents ? "Integer or a name of one" : "Integer";
    case tkEnumeration: return Prop.Enum ? OneOf(Prop.Enum->Names) : "Identifier";
    case tkSet: return Prop.Enum ? "Set of " + OneOf(Prop.Enum->Names) : "Set";
    case tkFloat: return "Number";
    case tkString: return "String";
    case tkComponent: return "Component name or nil";
    case tkMethod: return "Method name or nil";
    case tkClass: return "Its own properties by dotted names (" + Prop.Name + ".Name)";
    case tkIntegerList: return "List of integers";
  }
  return "Value";
}

}  // namespace

std::string ValueTypeName(uint8_t Value) {
  static const char* const Names[] = {"vaNull",    "vaList",  "vaInt8",       "vaInt16",  "vaInt32",    "vaExtended",
                                      "vaString",  "vaIdent", "vaFalse",      "vaTrue",   "vaBinary",   "vaSet",
                                      "vaLString", "vaNil",   "vaCollection", "vaSingle", "vaCurrency", "vaDate",
                                      "vaWString", "vaInt64", "vaUTF8String"};
  // The table is indexed by the byte value, so the names must follow the TValueType order up to
  // vaLast.
  if (Value <= vaLast) return Names[Value];
  return "unknown value type " + std::to_string(Value);
}

// A component reference saved until Finish, with the component path, property name and offset at
// which it was read. An unresolved name can then be reported where it was written.
struct TReader::TFixup {
  TPersistent* Target;
  const TPropInfo* Prop;
  std::string Name;
  std::vector<std::string> ComponentPath;
  std::string PropName;
  int64_t Offset;
};

TReader::TReader(TStream& Stream) : FStream(Stream) {
  // Offsets in messages count from the start of the stream, not from where reading began.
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
  // Lengths read from the data are checked against what is left before the stream is touched. A
  // truncated form or a false length gives an EReadError with both counts.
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
  // At the end of the data, ReadByte has already thrown, so there is always a byte to step back
  // over.
  FStream.Seek(-1, soCurrent);
  --FPosition;
  return B;
}

// The count is a little-endian signed 32-bit value. Negative counts are refused. Its byte size is
// computed in 64 bits and checked before any buffer is allocated: a wide string of count
// 2147483647 with 100 bytes left fails here.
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
  // A prefix is present only when the high four bits of the next byte are all set. Otherwise
  // nothing is consumed, and the flags and position stay 0.
  if ((PeekByte() & 0xF0) != 0xF0) return;
  const uint8_t B = ReadByte();
  if (B & 0x08) Error("Invalid filer flags " + std::to_string(B & 0x0F));
  // Bit 0x08 is refused, and the low three bits are the flags: 0xF2 gives flags 2.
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

// Like ReadValue, but the byte is left in place for the next read.
TValueType TReader::NextValue() {
  const uint8_t B = PeekByte();
  if (B > vaLast) Error("Invalid value type " + std::to_string(B));
  return TValueType(B);
}

// The end marker is a zero byte in front of what would otherwise be a name.
bool TReader::EndOfList() { return PeekByte() == 0; }

// A list ends with the vaNull byte.
void TReader::ReadListEnd() { CheckValue(vaNull); }

void TReader::CheckValue(TValueType Expected) {
  const uint8_t B = ReadByte();
  if (B != Expected) Error("Expected " + ValueTypeName(Expected) + ", found " + ValueTypeName(B));
}

std::string TReader::ReadStr() {
  // The length takes one byte, so such a string holds at most 255 bytes.
  const uint8_t L = ReadByte();
  std::string S(L, '\0');
  ReadBytes(S.data(), L);
  return S;
}

int64_t TReader::ReadIntegerData(TValueType Type) {
  uint8_t B[8];
  switch (Type) {
    // Each width is sign-extended to 64 bits: a vaInt8 byte FF reads as -1.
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
    case vaExtended: ReadBytes(B, ExtendedSize); return GetExtendedLE(B);
    case vaSingle: ReadBytes(B, 4); return GetLE<float>(B);
    case vaDate: ReadBytes(B, 8); return GetLE<double>(B);
    // Currency is returned as its stored integer, which is ten thousand times the value. Callers
    // divide it.
    case vaCurrency: ReadBytes(B, 8); return static_cast<long double>(GetLE<int64_t>(B));
    default: Error("Real expected, found " + ValueTypeName(Type));
  }
}

std::string TReader::ReadByteStringData(TValueType Type) {
  // A vaString carries a one-byte length. vaLString and vaUTF8String carry a 4-byte count. The
  // bytes come back undecoded.
  if (Type == vaString) return ReadStr();
  if (Type != vaLString && Type != vaUTF8String) Error("8-bit string expected, found " + ValueTypeName(Type));
  std::string S(size_t(ReadCount("string length", 1)), '\0');
  ReadBytes(S.data(), int64_t(S.size()));
  return S;
}

std::u16string TReader::ReadWideStringData() {
  // The count is in UTF-16 units of two bytes each.
  std::vector<uint8_t> B(size_t(ReadCount("wide string length", 2)) * 2);
  ReadBytes(B.data(), int64_t(B.size()));
  std::u16string U(B.size() / 2, u'\0');
  for (size_t I = 0; I < U.size(); ++I) U[I] = GetLE<char16_t>(&B[2 * I]);
  return U;
}

// An 8-bit string is read whole in one encoding: the code page set, else UTF-8 when it is
// valid UTF-8, else the designer's default code page.
std::u16string TReader::ReadStringData(TValueType Type) {
  switch (Type) {
    case vaWString: return ReadWideStringData();
    case vaUTF8String: return Utf8ToUtf16(ReadByteStringData(Type));
    case vaString:
    case vaLString: {
      const std::string S = ReadByteStringData(Type);
      // The encoding is decided per string, not per form. Without a code page set, a lone byte
      // above 0x7F is not valid UTF-8 and goes through the default code page.
      if (FCodePage) return Utf8ToUtf16(FCodePage->ToUtf8(S));
      if (InvalidUtf8At(S) == std::string::npos) return Utf8ToUtf16(S);
      return Utf8ToUtf16(DefaultCodePage().ToUtf8(S));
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
  // Element names run until an empty name, which is consumed as the end.
  for (std::string S = ReadStr(); !S.empty(); S = ReadStr()) Names.push_back(std::move(S));
  return Names;
}

int64_t TReader::ReadInteger() { return ReadIntegerData(ReadValue()); }

void TReader::SkipValue() { SkipValueAt(0); }

void TReader::SkipValueAt(int Depth) {
  // Depth limits the recursion through nested lists and collections.
  if (Depth > MaxFormNesting) Error("Values nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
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
      // Each collection item has an optional integer index, then a vaList, then name and value
      // pairs closed by vaNull; a final vaNull closes the collection.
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

// The item being read (a component's header, a property, a value) for messages: a fault
// while it is read is named at its first byte; once it has been read whole, the reader's
// position is named, where the next item starts.
class TReader::TItemScope {
public:
  // Each scope records the start of its item. The destructor moves ItemOffset on only when the
  // scope ends without a new exception, so a fault thrown inside keeps the offset of the innermost
  // item's first byte.
  explicit TItemScope(TReader& Reader) : FReader(Reader), FUnwinding(std::uncaught_exceptions()) {
    FReader.FRead->ItemOffset = FReader.FPosition;
  }
  ~TItemScope() {
    if (std::uncaught_exceptions() == FUnwinding) FReader.FRead->ItemOffset = FReader.FPosition;
  }
  TItemScope(const TItemScope&) = delete;
  TItemScope& operator=(const TItemScope&) = delete;

private:
  TReader& FReader;
  int FUnwinding;
};

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  TReadState State;
  State.Root = Root;
  // The read state lives on this call's stack. EndOfRead resets FRead on every exit, so
  // DefineBinaryProperty, called outside a read, finds no state and returns.
  FRead = &State;
  struct TEndOfRead {
    TReadState*& Current;
    ~TEndOfRead() { Current = nullptr; }
  } EndOfRead{FRead};
  try {
    {
      TItemScope Signature(*this);
      ReadSignature();
    }
    ReadComponent(nullptr, 0);
    // The trailing bytes are named at the first of them.
    if (Remaining() > 0) {
      TItemScope Trailing(*this);
      Error(std::to_string(Remaining()) + " bytes follow the end of the form");
    }
    Finish();
  } catch (Exception& E) {
    // The position, component and property are attached to the exception before the partial result
    // is undone. It is then rethrown with its own type.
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
  TComponent* C = ReadComponentHeader(Parent, Depth);
  // A null header is an inherited component that a lenient read skips; its body is passed over by
  // syntax.
  if (!C) {
    SkipComponentBody(Depth);
  } else {
    while (!EndOfList()) ReadProperty(*C);
    ReadListEnd();
    while (!EndOfList()) ReadComponent(C, Depth + 1);
    ReadListEnd();
  }
  // The header pushed this component's name, so the path is popped here on the way out of both
  // branches.
  FRead->ComponentPath.pop_back();
}

// The properties and the components inside a component whose header has been read, passed
// over by syntax.
void TReader::SkipComponentBody(int Depth) {
  if (Depth > MaxFormNesting)
    Error("Components nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");
  while (!EndOfList()) {
    ReadStr();
    SkipValue();
  }
  ReadListEnd();
  while (!EndOfList()) {
    TFilerFlags Flags;
    int ChildPos;
    ReadPrefix(Flags, ChildPos);
    ReadStr();
    ReadStr();
    // Only the filer prefix, class name and name of each child are read; nothing is created.
    SkipComponentBody(Depth + 1);
  }
  ReadListEnd();
}

bool TReader::Skipped(TSkipKind Kind, const std::string& What) const {
  // True only when a handler exists, after it has been told. Without one, the caller raises its
  // fault.
  if (!FOnSkip) return false;
  FOnSkip(Kind, What);
  return true;
}

// The component a header names: the root, an inherited one found by name, or a new one; it
// enters the loading state and gets its name and parent.
TComponent* TReader::ReadComponentHeader(TComponent* Parent, int Depth) {
  TItemScope Header(*this);
  // The header's offset is kept in Starts so that PlaceAt can later name faults in Finish at this
  // component.
  const int64_t Start = FRead->ItemOffset;
  FRead->PropName.clear();
  TFilerFlags Flags;
  int ChildPos;
  ReadPrefix(Flags, ChildPos);  // the child position only orders inherited forms; not used here
  const std::string ClassName = ReadStr();
  const std::string Name = ReadStr();
  // The name is pushed before the depth check, so that fault names this component.
  FRead->ComponentPath.push_back(Name.empty() ? "(unnamed " + ClassName + ")" : Name);
  if (Depth > MaxFormNesting)
    Error("Components nested too deeply: at most " + std::to_string(MaxFormNesting) + " levels");

  TComponent* C;
  if (!Parent) {
    if (!FRead->Root) {
      FRead->Root = CreateComponent(ClassName, nullptr);
      FRead->RootCreated = true;
    }
    C = FRead->Root;
  } else if (Flags & ffInherited) {
    // An inherited component must already belong to the root, with a class name that matches in
    // any case. Its name is left as it is.
    C = FRead->Root->FindComponent(Name);
    if (!C && Skipped(skInheritedComponent, Name)) return nullptr;
    if (!C)
      Error("Inherited component " + Name + " not found in " +
            (FRead->Root->Name().empty() ? "the root" : FRead->Root->Name()) + " (a " + FRead->Root->ClassName() +
            "): a form that inherits is read into a root that holds the components of its ancestor");
    if (!SameText(C->ClassName(), ClassName))
      Error("Inherited component " + Name + " is a " + C->ClassName() + ", not a " + ClassName);
  } else {
    // A new name may clash with neither the root nor any component it owns.
    if (!Name.empty() && (FRead->Root->FindComponent(Name) || SameText(FRead->Root->Name(), Name)))
      Error("A component named " + Name + " already exists");
    C = CreateComponent(ClassName, FRead->Root);
    // Created is recorded right away so Cleanup can free this component if a later step fails.
    FRead->Created.push_back(C);
    // The root is made the owner if creation did not do so, so FindComponent and Finish see the
    // component.
    if (C->Owner() != FRead->Root) FRead->Root->InsertComponent(C);
  }
  // The list check makes a component met twice enter the loading state once, and get Loaded called
  // once.
  if (std::find(FRead->Loaded.begin(), FRead->Loaded.end(), C) == FRead->Loaded.end()) {
    C->SetLoading(true);
    FRead->Loaded.push_back(C);
  }
  if (!Parent || !(Flags & ffInherited)) C->SetName(Name);
  if (Parent) C->SetParentComponent(Parent);
  FRead->Starts.emplace_back(C, Start);
  return C;
}

// A stored property: a published one, through owned objects for a dotted name, or one that
// the target defines itself.
void TReader::ReadProperty(TComponent& Instance) {
  TItemScope Property(*this);
  // For a dotted name each part before a dot must be a class property with a getter: "Font.Name"
  // moves to the object Font returns and looks up Name there.
  FRead->PropName = ReadStr();
  TPersistent* Target = &Instance;
  std::string_view Rest = FRead->PropName;
  for (size_t Dot = Rest.find('.'); Dot != std::string_view::npos; Dot = Rest.find('.')) {
    const TPropInfo* P = Target->ClassInfo().FindProp(Rest.substr(0, Dot));
    TPersistent* Inner = P && P->Kind == tkClass && P->GetObject ? P->GetObject(*Target) : nullptr;
    if (!Inner && Skipped(skProperty, Instance.ClassName() + "." + FRead->PropName)) return SkipValue();
    if (!Inner) NoSuchProperty(*Target, Rest.substr(0, Dot));
    Target = Inner;
    Rest = Rest.substr(Dot + 1);
  }
  if (const TPropInfo* P = Target->ClassInfo().FindProp(Rest)) {
    ReadPropValue(Instance, *Target, *P, FRead->PropName);
  } else {
    // DefinedName is the name offered to the target's DefineProperties. DefineBinaryProperty
    // clears it when it claims the name, so a name still set means nothing claimed it.
    FRead->DefinedName = Rest;
    Target->DefineProperties(*this);
    if (!FRead->DefinedName.empty()) {
      FRead->DefinedName.clear();
      if (Skipped(skProperty, Instance.ClassName() + "." + FRead->PropName)) return SkipValue();
      NoSuchProperty(*Target, Rest);
    }
  }
  // Cleared so later messages do not name this property.
  FRead->PropName.clear();
}

void TReader::NoSuchProperty(const TPersistent& Target, std::string_view Name) const {
  std::vector<std::string> Known;
  for (const TPropInfo* P : Target.ClassInfo().AllProps()) Known.push_back(P->Name);
  const std::string Closest = ClosestName(Name, Known);
  // Name is a part of the dotted name read: the suggestion is the whole name with it mended.
  const std::string& Path = FRead->PropName;
  // Name is a view into PropName, so the pointer difference is its offset. "Font.Nmae", with Name
  // as the closest known name, becomes "Font.Name".
  const size_t At = size_t(Name.data() - Path.data());
  const std::string Mended = Path.substr(0, At) + Closest + Path.substr(At + Name.size());
  Error("Property " + Path + " does not exist" + (Closest.empty() ? "" : ": did you mean " + Mended + "?"));
}

// The setter of a property, checked: a property without one is read-only.
template <class TSetter>
const TSetter& TReader::Setter(const TSetter& Set, const std::string& Path) const {
  // ReadReference checks before reading the name. The other kinds read and validate the value
  // first, so a value error is reported before a read-only one.
  if (!Set) Error("Property " + Path + " is read-only");
  return Set;
}

// A value of the property's kind, converted and set once it is known to be valid.
void TReader::ReadPropValue(TComponent& Instance, TPersistent& Target, const TPropInfo& Prop, const std::string& Path) {
  TItemScope Value(*this);
  const TValueType T = ReadValue();
  // Each kind is validated before its setter runs. A value that a lenient read skipped comes back
  // empty and leaves the property unchanged.
  switch (Prop.Kind) {
    case tkInteger:
    case tkInt64: {
      const std::optional<int64_t> V = ReadIntegerValue(T, Prop);
      if (V) Setter(Prop.SetOrd, Path)(Target, *V);
      return;
    }
    case tkEnumeration: {
      const std::optional<int64_t> V = ReadEnumValue(T, Prop);
      if (V) Setter(Prop.SetOrd, Path)(Target, *V);
      return;
    }
    case tkSet: {
      const int64_t V = ReadSetValue(T, Prop);
      return Setter(Prop.SetOrd, Path)(Target, V);
    }
    case tkFloat: {
      const long double V = ReadRealValue(T, Prop);
      return Setter(Prop.SetFloat, Path)(Target, V);
    }
    case tkString: {
      if (!IsStringType(T)) InvalidValue(T, Prop);
      const std::string V = Utf16ToUtf8(ReadStringData(T));
      return Setter(Prop.SetStr, Path)(Target, V);
    }
    case tkComponent: return ReadReference(T, Target, Prop, Path);
    case tkMethod: return ReadEvent(T, Instance, Target, Prop, Path);
    case tkIntegerList: {
      const std::vector<int> V = ReadIntegerList(T, Prop);
      return Setter(Prop.SetInts, Path)(Target, V);
    }
    // Never set directly: a class property arrives through dotted names.
    case tkClass: InvalidValue(T, Prop);  // an owned object is stored by its own properties (dotted names)
  }
}

// A list of 32-bit integers of any width; each takes at least two bytes, so the bytes left
// bound the list.
std::vector<int> TReader::ReadIntegerList(TValueType T, const TPropInfo& Prop) {
  if (T != vaList) InvalidValue(T, Prop);
  std::vector<int> Values;
  while (!EndOfList()) {
    const TValueType Item = ReadValue();
    if (!IsIntegerType(Item))
      Unexpected("Integer", DescribeValue(Item) + " as item " + std::to_string(Values.size() + 1) + " of the list");
    const int64_t V = ReadIntegerData(Item);
    // Any stored width is accepted, but the value must fit 32 bits signed.
    if (V < INT32_MIN || V > INT32_MAX) Unexpected("Integer of 32 bits", std::to_string(V) + ", which is out of range");
    Values.push_back(int(V));
  }
  ReadListEnd();
  return Values;
}

// An integer of any width, or an identifier the property names values with (a colour name);
// nothing for an identifier that a lenient read skips.
std::optional<int64_t> TReader::ReadIntegerValue(TValueType T, const TPropInfo& Prop) {
  if (IsIntegerType(T)) {
    const int64_t V = ReadIntegerData(T);
    // For a 32-bit property, values from -2147483648 to 4294967295 pass, so an unsigned 32-bit
    // value such as $FFFFFFFF is accepted. tkInt64 takes any value.
    if (Prop.Kind == tkInteger && (V < INT32_MIN || V > int64_t(UINT32_MAX)))
      Unexpected("Integer of 32 bits", std::to_string(V) + ", which is out of range");
    return V;
  }
  if (T != vaIdent || !Prop.Idents) InvalidValue(T, Prop);
  const std::string Ident = ReadStr();
  const std::optional<int64_t> V = Prop.Idents->FromIdent(Ident);
  if (!V && !Skipped(skIdentifier, Ident)) Unexpected(Expects(Prop), Ident);
  return V;
}

// An identifier of the enumeration; Booleans are stored as vaFalse and vaTrue.
std::optional<int64_t> TReader::ReadEnumValue(TValueType T, const TPropInfo& Prop) {
  if (T != vaIdent && T != vaFalse && T != vaTrue) InvalidValue(T, Prop);
  // vaTrue is looked up as the name "True" among the enumeration's names.
  const std::string Ident = T == vaIdent ? ReadStr() : T == vaTrue ? "True" : "False";
  const std::optional<int64_t> V = Prop.Enum ? Prop.Enum->ValueOf(Ident) : std::nullopt;
  if (!V && !Skipped(skIdentifier, Ident)) Unexpected(Expects(Prop), Ident);
  return V;
}

// The names of a set's elements, as bits of the enumeration's ordinals.
int64_t TReader::ReadSetValue(TValueType T, const TPropInfo& Prop) {
  if (T != vaSet || !Prop.Enum) InvalidValue(T, Prop);
  uint64_t Bits = 0;
  for (const std::string& Element : ReadSetData()) {
    const std::optional<int64_t> V = Prop.Enum->ValueOf(Element);
    // An ordinal of 64 or more has no bit in the 64-bit result. Such an element is treated like an
    // unknown name: elements with ordinals 0 and 2 give 5.
    if ((!V || *V >= 64) && Skipped(skIdentifier, Element)) continue;
    if (!V || *V >= 64) Unexpected(Expects(Prop), "the element " + Element);
    Bits |= uint64_t(1) << *V;
  }
  return int64_t(Bits);
}

// A real of any stored type, or an integer; currency is stored times 10000.
long double TReader::ReadRealValue(TValueType T, const TPropInfo& Prop) {
  if (IsIntegerType(T)) return static_cast<long double>(ReadIntegerData(T));
  if (T == vaExtended || T == vaSingle || T == vaDate) return ReadFloatData(T);
  // A stored currency of 125000 reads as 12.5.
  if (T == vaCurrency) return ReadFloatData(T) / 10000.0L;
  InvalidValue(T, Prop);
}

// nil, or the name of a component, resolved once the whole form is read: it may come later.
void TReader::ReadReference(TValueType T, TPersistent& Target, const TPropInfo& Prop, const std::string& Path) {
  Setter(Prop.SetComponent, Path);
  if (T == vaNil) Prop.SetComponent(Target, nullptr);
  else if (T == vaIdent)
    FRead->Fixups.push_back({&Target, &Prop, ReadStr(), FRead->ComponentPath, Path, FRead->ItemOffset});
  else InvalidValue(T, Prop);
}

// nil, or the name of a published method of the root, which is bound to the event; the name
// is kept with the component for writing.
void TReader::ReadEvent(TValueType T, TComponent& Instance, TPersistent& Target, const TPropInfo& Prop,
                        const std::string& Path) {
  if (T == vaNil) {
    // nil clears the handler where there is a setter, and clears the recorded method name.
    if (Prop.SetMethod) Prop.SetMethod(Target, {});
    Instance.SetMethodName(Path, "");
  } else if (T == vaIdent) {
    const std::string Method = ReadStr();
    const TMethodInfo* M = FRead->Root->ClassInfo().FindMethod(Method);
    // With KeepUnboundMethods set, an unknown method is not a fault: the name is recorded for
    // writing and no handler is bound.
    if (!M && !FKeepUnboundMethods) {
      std::vector<std::string> Known;
      // Suggestions come from the root's class and each of its parents in turn.
      for (const TClassInfo* C = &FRead->Root->ClassInfo(); C; C = C->Parent)
        for (const TMethodInfo& Each : C->Methods) Known.push_back(Each.Name);
      const std::string Closest = ClosestName(Method, Known);
      Error("Method " + Method + " not found in " + FRead->Root->ClassName() +
            (Closest.empty() ? "" : ": did you mean " + Closest + "?"));
    }
    // A method that exists but has another signature is refused even when unbound methods are
    // kept.
    if (M && M->Signature != Prop.Signature)
      Error("Method " + Method + " of " + FRead->Root->ClassName() + " is a " + M->Signature + ", but " + Path +
            " takes " + (Prop.Signature.empty() ? "a handler of another kind" : "a " + Prop.Signature));
    if (M && Prop.SetMethod) Prop.SetMethod(Target, M->Bind(FRead->Root));
    Instance.SetMethodName(Path, Method);
  } else {
    InvalidValue(T, Prop);
  }
}

void TReader::Unexpected(const std::string& Expected, const std::string& Found) const {
  // The message reads "<Expected> expected for <property>, found <Found>".
  Error(Expected + " expected for " + FRead->PropName + ", found " + Found);
}

void TReader::InvalidValue(TValueType Found, const TPropInfo& Prop) { Unexpected(Expects(Prop), DescribeValue(Found)); }

// The value whose type byte has just been read, as a person would name it: "a string 'x'",
// "the integer 5". Its bytes are read for that where they are there.
std::string TReader::DescribeValue(TValueType T) {
  constexpr size_t Shown = 40;  // bytes of a string shown
  // The value's bytes are read only to show it. If they run out, the EReadError is swallowed and
  // the type name is used.
  try {
    switch (T) {
      case vaNull: return "Null";
      case vaFalse: return "False";
      case vaTrue: return "True";
      case vaNil: return "nil";
      case vaIdent: return "the identifier " + ReadStr();
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: return "the integer " + std::to_string(ReadIntegerData(T));
      case vaExtended:
      case vaSingle:
      case vaDate:
      case vaCurrency: {
        char Text[64];
        std::snprintf(Text, sizeof Text, "%Lg", ReadFloatData(T) / (T == vaCurrency ? 10000.0L : 1.0L));
        return std::string("the number ") + Text;
      }
      case vaString:
      case vaLString:
      case vaWString:
      case vaUTF8String: {
        std::string S = Utf16ToUtf8(ReadStringData(T));
        if (S.size() > Shown) {
          size_t Cut = Shown;
          while (Cut > 0 && (static_cast<unsigned char>(S[Cut]) & 0xC0) == 0x80) --Cut;  // whole characters
          S = S.substr(0, Cut) + "...";
        }
        return "a string '" + S + "'";
      }
      case vaBinary: return "binary data";
      case vaSet: return "a set";
      case vaList: return "a list";
      case vaCollection: return "a collection";
    }
  } catch (const EReadError&) {
    // Cut short: the kind alone says enough.
  }
  return "a value of type " + ValueTypeName(T);
}

void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) {
  // Only the name ReadProperty offered is read; every other definition, and any call outside a
  // read, is ignored.
  if (!FRead || FRead->DefinedName.empty() || !SameText(Name, FRead->DefinedName)) return;
  // Clearing the name tells ReadProperty that the property was claimed.
  FRead->DefinedName.clear();
  TItemScope Value(*this);
  const TValueType T = ReadValue();
  if (T != vaBinary) Unexpected("Binary data", DescribeValue(T));
  TMemoryStream Data;
  Data.SetBytes(ReadBinaryData());
  // The data is read and checked even when there is no ReadData procedure.
  if (ReadData) ReadData(Data);
}

// References, fields and Loaded, once every component has been read.
void TReader::Finish() {
  std::vector<TComponent*> Targets;
  // Every name is resolved before any reference is set, so an unresolved one leaves all references
  // unset. The root's own name matches too.
  for (const TFixup& F : FRead->Fixups) {
    TComponent* C = SameText(FRead->Root->Name(), F.Name) ? FRead->Root : FRead->Root->FindComponent(F.Name);
    if (!C && Skipped(skReference, F.Name)) {
      // A null entry keeps Targets aligned with Fixups by index.
      Targets.push_back(nullptr);
      continue;
    }
    if (!C) {
      // The context of the fixup is restored, so the fault names the property and offset where the
      // name was read.
      FRead->ComponentPath = F.ComponentPath;
      FRead->PropName = F.PropName;
      FRead->ItemOffset = F.Offset;
      Error("Unresolved reference to " + F.Name);
    }
    Targets.push_back(C);
  }
  for (size_t I = 0; I < FRead->Fixups.size(); ++I)
    if (Targets[I]) FRead->Fixups[I].Prop->SetComponent(*FRead->Fixups[I].Target, Targets[I]);

  FRead->PropName.clear();
  for (int I = 0; I < FRead->Root->ComponentCount(); ++I) {
    TComponent* C = FRead->Root->Components(I);
    // Each named component owned by the root is bound to a published field of the root with the
    // same name, if there is one. BoundFields lets Cleanup undo this.
    const TFieldInfo* F = C->Name().empty() ? nullptr : FRead->Root->ClassInfo().FindField(C->Name());
    if (!F) continue;
    if (!F->Set(FRead->Root, C)) {
      PlaceAt(*C);
      Error("Field " + F->Name + " of " + FRead->Root->ClassName() + " cannot hold a " + C->ClassName());
    }
    FRead->BoundFields.push_back(F);
  }

  // Loaded runs in the order the headers were read. PlaceAt first, so a fault in Loaded is named
  // at that component's header.
  for (TComponent* C : FRead->Loaded) {
    PlaceAt(*C);
    C->Loaded();
    C->SetLoading(false);
  }
  FRead->ComponentPath.clear();
}

void TReader::PlaceAt(const TComponent& C) {
  FRead->ComponentPath = {C.Name()};
  // The last matching start is used, and the path is reduced to the component's own name.
  for (const auto& [Component, Start] : FRead->Starts)
    if (Component == &C) FRead->ItemOffset = Start;
}

// Leaves nothing half-loaded behind: fields cleared, created components freed, the others
// out of the loading state.
void TReader::Cleanup() {
  if (FRead->Root)
    for (const TFieldInfo* F : FRead->BoundFields) F->Set(FRead->Root, nullptr);
  if (FRead->RootCreated) {
    delete FRead->Root;
  } else {
    // Components that existed before this read only leave the loading state. Those created here
    // are deleted instead, latest first.
    for (TComponent* C : FRead->Loaded)
      if (std::find(FRead->Created.begin(), FRead->Created.end(), C) == FRead->Created.end()) C->SetLoading(false);
    for (auto It = FRead->Created.rbegin(); It != FRead->Created.rend(); ++It) delete *It;
  }
}

TErrorContext TReader::ErrorContext() const {
  // The position, the innermost component's name, and the property being read, which may be empty.
  return {PositionText(FRead->ItemOffset), FRead->ComponentPath.empty() ? "" : FRead->ComponentPath.back(),
          FRead->PropName};
}

}  // namespace vcl
