// Writing forms in the binary form format.
#include <climits>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/core/ExtendedReal.h>
#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/core/Unicode.h>
#include <kalot/vcl/streaming/TextSyntax.h>

namespace vcl {

namespace {

// A 32-bit integer property holds unsigned values such as colours too; forms store it signed.
int64_t AsInt32(int64_t Value) { return int64_t(int32_t(uint32_t(uint64_t(Value)))); }

// The component in whose block a component is written: its parent control, when the root
// owns that parent too; the root otherwise.
TComponent* BlockOf(TComponent& Component, TComponent& Root) {
  // The parent counts only when the root also owns it. For example, a button on a panel that the
  // root owns goes in the panel's block. A button whose parent is the root itself, or whose parent
  // has another owner, goes in the root's block.
  if (TComponent* Parent = Component.GetParentComponent(); Parent && Parent != &Root && Parent->Owner() == &Root)
    return Parent;
  return &Root;
}

}  // namespace

// The writer keeps a reference to the stream and does not own it, so the stream must outlive the
// writer.
TWriter::TWriter(TStream& Stream) : FStream(Stream) {}
TWriter::~TWriter() = default;

int64_t TWriter::Position() const { return FStream.Position(); }

void TWriter::WriteBytes(const void* Buffer, int64_t Count) { FStream.WriteBuffer(Buffer, Count); }

// Each value goes through a buffer of exactly sizeof(T) bytes in little-endian order, so a
// char16_t takes 2 bytes and a double takes 8.
template <class T>
void TWriter::WriteLE(T Value) {
  uint8_t B[sizeof(T)];
  PutLE(B, Value);
  WriteBytes(B, sizeof B);
}

// Lengths are stored as 4 bytes. A negative count, or one above INT32_MAX, throws before anything
// is written instead of wrapping. For example, 3000000000 bytes throws.
void TWriter::WriteCount(int64_t Count) {
  if (Count < 0 || Count > INT32_MAX)
    throw EWriteError("Value too large for a form: " + std::to_string(Count) + " bytes");
  WriteLE(uint32_t(Count));
}

void TWriter::WriteSignature() { WriteBytes("TPF0", 4); }

void TWriter::WritePrefix(TFilerFlags Flags, int ChildPos) {
  // Plain components get no prefix byte at all.
  if (Flags == 0) return;
  // The high nibble 0xF0 marks the byte as a prefix and the low nibble carries the flag bits. For
  // example, Flags 0x02 gives 0xF2.
  const uint8_t B = uint8_t(0xF0 | (Flags & 0x0F));
  WriteBytes(&B, 1);
  // The child position follows as an ordinary encoded integer, with its own value type byte, and
  // only when that flag is set.
  if (Flags & ffChildPos) WriteInteger(ChildPos);
}

void TWriter::WriteValue(TValueType Value) {
  const uint8_t B = Value;
  WriteBytes(&B, 1);
}

// Short string: one length byte, then the UTF-8 bytes, with no value type byte. Property names,
// set elements and identifiers all use it.
void TWriter::WriteStr(std::string_view Value) {
  if (Value.size() > MaxNameBytes)
    throw EWriteError("Name too long for a form: " + std::string(Value.substr(0, 40)) + "... takes " +
                      std::to_string(Value.size()) + " bytes in UTF-8, at most " + std::to_string(MaxNameBytes));
  const uint8_t L = uint8_t(Value.size());
  WriteBytes(&L, 1);
  WriteBytes(Value.data(), int64_t(Value.size()));
}

void TWriter::WriteClassName(std::string_view Value) {
  // Class names have their own limit but share the short string encoding. The error message quotes
  // only the first 40 bytes.
  if (Value.size() > MaxClassNameBytes)
    throw EWriteError("Class name too long for a form: " + std::string(Value.substr(0, 40)) + "... takes " +
                      std::to_string(Value.size()) + " bytes in UTF-8, at most " + std::to_string(MaxClassNameBytes));
  WriteStr(Value);
}

void TWriter::WriteInteger(int64_t Value) {
  // The smallest signed width is chosen. For example, 100 gives vaInt8 and one byte, 200 gives
  // vaInt16 and C8 00, 70000 gives vaInt32, and 2^31 gives vaInt64 and 8 bytes.
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    WriteValue(vaInt8);
    WriteLE(int8_t(Value));
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    WriteValue(vaInt16);
    WriteLE(int16_t(Value));
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    WriteLE(int32_t(Value));
  } else {
    WriteValue(vaInt64);
    WriteLE(Value);
  }
}

void TWriter::WriteIdent(std::string_view Ident) {
  // A word that the text syntax maps to a value type is written as that type byte alone, with no
  // name after it.
  if (const std::optional<TValueType> Type = textsyntax::ValueWordType(Ident)) return WriteValue(*Type);
  WriteValue(vaIdent);
  WriteStr(Ident);
}

void TWriter::WriteString(std::string_view Utf8) {
  // Text that is all ASCII stays at one byte per character. Any other character makes the whole
  // string UTF-16. For example, "Ab" becomes vaString 2 'A' 'b', but "Abé" becomes vaWString with
  // 3 units.
  if (IsAscii(Utf8)) return WriteByteString(Utf8);
  WriteWideString(Utf8ToUtf16(Utf8));
}

void TWriter::WriteUnits(std::u16string_view Units) {
  // Each ASCII unit is below 0x80, so narrowing it to one byte loses nothing.
  if (IsAscii(Units)) return WriteByteString(std::string(Units.begin(), Units.end()));
  WriteWideString(Units);
}

void TWriter::WriteByteString(std::string_view Bytes) {
  // Up to 255 bytes fit the one-byte length of vaString. For example, 300 bytes become vaLString,
  // a 4-byte count of 300, then the bytes.
  if (Bytes.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Bytes);
  } else {
    WriteValue(vaLString);
    WriteCount(int64_t(Bytes.size()));
    WriteBytes(Bytes.data(), int64_t(Bytes.size()));
  }
}

void TWriter::WriteWideString(std::u16string_view Units) {
  WriteValue(vaWString);
  // The count is in UTF-16 units, not characters or bytes. A character outside the BMP counts 2
  // and takes 4 bytes.
  WriteCount(int64_t(Units.size()));
  for (char16_t Unit : Units) WriteLE(Unit);
}

// WriteString never chooses this encoding; it is written only when called directly.
void TWriter::WriteUtf8String(std::string_view Bytes) {
  WriteValue(vaUTF8String);
  WriteCount(int64_t(Bytes.size()));
  WriteBytes(Bytes.data(), int64_t(Bytes.size()));
}

void TWriter::WriteFloat(long double Value) {
  // The number is converted into an ExtendedSize-byte buffer before the type byte is written, so
  // the two go to the stream back to back.
  uint8_t B[ExtendedSize];
  PutExtendedLE(B, Value);
  WriteValue(vaExtended);
  WriteBytes(B, sizeof B);
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  WriteLE(Value);
}

void TWriter::WriteDate(double Value) {
  WriteValue(vaDate);
  WriteLE(Value);
}

// Scaled is stored unchanged as 8 bytes; any scaling is the caller's.
void TWriter::WriteCurrency(int64_t Scaled) {
  WriteValue(vaCurrency);
  WriteLE(Scaled);
}

void TWriter::WriteBinary(const std::vector<uint8_t>& Bytes) {
  WriteValue(vaBinary);
  WriteCount(int64_t(Bytes.size()));
  WriteBytes(Bytes.data(), int64_t(Bytes.size()));
}

void TWriter::WriteSet(const std::vector<std::string>& Names) {
  WriteValue(vaSet);
  for (const std::string& N : Names) WriteStr(N);
  // An empty short string, which is a single zero byte, ends the set. An empty set is therefore
  // vaSet followed by 0.
  WriteStr("");
}

// ---- Components ----------------------------------------------------------------------------

void TWriter::WriteRootComponent(TComponent& Root) {
  // FRoot holds the root while the tree is written. WriteComponent, BlockOf and WriteComponentProp
  // all read it.
  FRoot = &Root;
  WriteSignature();
  WriteComponent(Root);
  FRoot = nullptr;
}

void TWriter::WriteComponent(TComponent& Component) {
  int Depth = 0;
  // Depth is the number of block steps up to the root. The root is 0, a panel owned by the root is
  // 1, and a button on that panel is 2. The check throws before any byte of this component is
  // written.
  for (TComponent* B = &Component; B != FRoot; B = BlockOf(*B, *FRoot)) ++Depth;
  if (Depth > MaxFormNesting)
    throw EWriteError("Components nested too deeply at " + Component.Name() + ": at most " +
                      std::to_string(MaxFormNesting) + " levels");
  // Layout: class name, name, properties, end marker, then the child components, then a second end
  // marker.
  WriteClassName(Component.ClassName());
  WriteStr(Component.Name());
  WriteProperties(Component, Component, "", 0);
  WriteListEnd();
  // Only components that the root owns are written. Each one appears inside the component that
  // BlockOf names, in the root's component order. The whole list is scanned again for every
  // component.
  for (int I = 0; I < FRoot->ComponentCount(); ++I) {
    TComponent* Child = FRoot->Components(I);
    if (BlockOf(*Child, *FRoot) == &Component) WriteComponent(*Child);
  }
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent& Instance, TComponent& Component, const std::string& Prefix, int Depth) {
  // Depth counts nested object properties, not components. For example, "Font." is 1.
  if (Depth > MaxFormNesting)
    throw EWriteError("Properties nested too deeply at " + Component.Name() + "." + Prefix + ": at most " +
                      std::to_string(MaxFormNesting) + " levels");
  for (const TPropInfo* P : Instance.ClassInfo().AllProps()) {
    // The name is in the component's header.
    if (&Instance == &Component && SameText(P->Name, "Name")) continue;
    WriteProperty(Instance, Component, *P, Prefix + P->Name, Depth);
  }
  // DefineBinaryProperty prefixes names with FPropPath. The path is set for this object's
  // DefineProperties and restored afterwards, so that nested objects and the outer object each
  // write under their own path.
  const std::string Saved = FPropPath;
  FPropPath = Prefix;
  Instance.DefineProperties(*this);
  FPropPath = Saved;
}

// One published property, unless it is not stored or holds its default; an owned object by
// its own properties under dotted names.
void TWriter::WriteProperty(TPersistent& Instance, TComponent& Component, const TPropInfo& Prop,
                            const std::string& Path, int Depth) {
  // A property without an IsStored test is always considered.
  if (Prop.IsStored && !Prop.IsStored(Instance)) return;
  const TStoredProp P{Instance, Component, Prop, Path};
  switch (Prop.Kind) {
    case tkInteger: return WriteIntegerProp(P);
    case tkInt64: return WriteInt64Prop(P);
    case tkEnumeration: return WriteEnumProp(P);
    case tkSet: return WriteSetProp(P);
    case tkFloat: return WriteFloatProp(P);
    case tkString: return WriteStringProp(P);
    case tkComponent: return WriteComponentProp(P);
    case tkMethod: return WriteMethodProp(P);
    case tkIntegerList: return WriteIntegerListProp(P);
    case tkClass:
      // A missing getter or a null object writes nothing. Otherwise each of the object's
      // properties gets a dotted name such as "Font.Color", one level deeper.
      if (TPersistent* Object = Prop.GetObject ? Prop.GetObject(Instance) : nullptr)
        WriteProperties(*Object, Component, Path + ".", Depth + 1);
      return;
  }
}

void TWriter::TStoredProp::Fail(const std::string& What) const {
  // For example, "Value 5 has no name (component Button1, property Kind)".
  throw EWriteError(What + " (component " + Component.Name() + ", property " + Path + ")");
}

// A 32-bit integer, by its identifier where it has one (a colour name).
void TWriter::WriteIntegerProp(const TStoredProp& P) {
  if (!P.Prop.GetOrd) return;
  const int64_t Raw = P.Prop.GetOrd(P.Instance);
  // Values are compared as 32-bit numbers. A getter returning 4294967295 gives V = -1, which
  // matches a default of -1 or of 4294967295.
  const int64_t V = AsInt32(Raw);
  if (P.Prop.Default && AsInt32(*P.Prop.Default) == V) return;
  WriteStr(P.Path);
  // The identifier lookup uses the value as the getter returned it, before folding. With a name,
  // the property becomes vaIdent and the name instead of a number.
  const std::optional<std::string> Ident = P.Prop.Idents ? P.Prop.Idents->ToIdent(Raw) : std::nullopt;
  if (!Ident) return WriteInteger(V);
  WriteValue(vaIdent);
  WriteStr(*Ident);
}

void TWriter::WriteInt64Prop(const TStoredProp& P) {
  if (!P.Prop.GetOrd) return;
  const int64_t V = P.Prop.GetOrd(P.Instance);
  // 64-bit values are compared without folding.
  if (P.Prop.Default && *P.Prop.Default == V) return;
  WriteStr(P.Path);
  WriteInteger(V);
}

void TWriter::WriteEnumProp(const TStoredProp& P) {
  if (!P.Prop.GetOrd || !P.Prop.Enum) return;
  const int64_t V = P.Prop.GetOrd(P.Instance);
  if (P.Prop.Default && *P.Prop.Default == V) return;
  // An ordinal outside the name list throws through Fail instead of indexing past it.
  if (V < 0 || V >= int64_t(P.Prop.Enum->Names.size())) P.Fail("Value " + std::to_string(V) + " has no name");
  WriteStr(P.Path);
  // This goes through WriteIdent, so a name that is also a value word is written as that value
  // type byte.
  WriteIdent(P.Prop.Enum->Names[size_t(V)]);
}

// The names of the elements present, in the order of the enumeration.
void TWriter::WriteSetProp(const TStoredProp& P) {
  if (!P.Prop.GetOrd || !P.Prop.Enum) return;
  // The default is compared as the same bit pattern.
  const uint64_t V = uint64_t(P.Prop.GetOrd(P.Instance));
  if (P.Prop.Default && uint64_t(*P.Prop.Default) == V) return;
  std::vector<std::string> Names;
  // Bits are scanned from low to high, so names come out in enumeration order. For example, V = 5
  // sets bits 0 and 2, giving Names[0] and Names[2].
  for (unsigned Bit = 0; Bit < 64; ++Bit) {
    if (!(V & (uint64_t(1) << Bit))) continue;
    // A set bit past the last name throws rather than being dropped.
    if (Bit >= P.Prop.Enum->Names.size()) P.Fail("Set element " + std::to_string(Bit) + " has no name");
    Names.push_back(P.Prop.Enum->Names[Bit]);
  }
  WriteStr(P.Path);
  WriteSet(Names);
}

void TWriter::WriteFloatProp(const TStoredProp& P) {
  // There is no default check here: every stored float is written.
  if (!P.Prop.GetFloat) return;
  WriteStr(P.Path);
  WriteFloat(P.Prop.GetFloat(P.Instance));
}

// An empty string is not stored.
void TWriter::WriteStringProp(const TStoredProp& P) {
  if (!P.Prop.GetStr) return;
  const std::string S = P.Prop.GetStr(P.Instance);
  // An empty string is skipped whatever the default is.
  if (S.empty()) return;
  WriteStr(P.Path);
  WriteString(S);
}

// A reference by name, qualified by its owner's name when the root does not own it.
void TWriter::WriteComponentProp(const TStoredProp& P) {
  if (!P.Prop.GetComponent) return;
  const TComponent* C = P.Prop.GetComponent(P.Instance);
  // A null reference, or a component with no name, writes nothing.
  if (!C || C->Name().empty()) return;
  std::string Ref = C->Name();
  // The root, and components the root owns, are written by bare name. A component with another
  // named owner becomes "Owner.Name", for example "Other.Table1". If the owner is missing or
  // unnamed, the bare name is used.
  if (C != FRoot && C->Owner() != FRoot && C->Owner() && !C->Owner()->Name().empty())
    Ref = C->Owner()->Name() + "." + Ref;
  WriteStr(P.Path);
  WriteValue(vaIdent);
  WriteStr(Ref);
}

// An event by the name of the method it was read with.
void TWriter::WriteMethodProp(const TStoredProp& P) {
  // The method name is looked up on the component by the property path; the property's own getter
  // is not used.
  const std::string Method = P.Component.MethodName(P.Path);
  if (Method.empty()) return;
  WriteStr(P.Path);
  WriteValue(vaIdent);
  WriteStr(Method);
}

// Each integer in its smallest encoding; an empty list is not stored.
void TWriter::WriteIntegerListProp(const TStoredProp& P) {
  if (!P.Prop.GetInts) return;
  const std::vector<int> Values = P.Prop.GetInts(P.Instance);
  if (Values.empty()) return;
  WriteStr(P.Path);
  // The values go between list markers, and each value carries its own type byte.
  WriteListBegin();
  for (int V : Values) WriteInteger(V);
  WriteListEnd();
}

void TWriter::DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  // The reading callback is ignored. With no data or no writer, not even the name is written.
  if (!HasData || !WriteData) return;
  TMemoryStream Data;
  // The data is first written in full to memory, because its length has to come before it.
  WriteData(Data);
  // The name is prefixed with the dotted path of the object being written, for example
  // "Font.Data".
  WriteStr(FPropPath + Name);
  WriteBinary(Data.Bytes());
}

}  // namespace vcl
