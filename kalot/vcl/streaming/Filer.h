#pragma once
// The binary form format (signature "TPF0") and the filers that read and write it. Readers and
// writers of forms call DefineProperties with a filer; a component declares there the data it
// streams besides its published properties.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kalot/vcl/core/Classes.h>

namespace vcl {

class TCodePage;

// The type byte in front of every stored value.
enum TValueType : uint8_t {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String
};
constexpr TValueType vaLast = vaUTF8String;
// "vaInt8" for vaInt8, for messages.
std::string ValueTypeName(uint8_t Value);

// The optional prefix byte of a component (0xF0 | flags).
enum TFilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
using TFilerFlags = uint8_t;

// The bytes a name takes at most in a binary form (names are stored in UTF-8 behind a length
// byte); a class name less, as a length byte from F0 on would read as the filer flags prefix.
constexpr size_t MaxNameBytes = 255;
constexpr size_t MaxClassNameBytes = 0xEF;

// How deep components, lists and collections may nest in a form.
constexpr int MaxFormNesting = 64;

class TFiler : public TObject {
public:
  using TStreamProc = std::function<void(TStream& Stream)>;
  // Binary data under Name: ReadData gets a stream holding exactly the stored bytes, WriteData
  // fills an empty stream. HasData false means there is nothing to write.
  virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;
};

// Reads forms. The low-level methods read single values by syntax (used by the text
// converter); ReadRootComponent reads a whole form into components.
class TReader : public TFiler {
public:
  explicit TReader(TStream& Stream);
  ~TReader() override;

  // Reads a form: into Root when given (its stored class name is not checked), otherwise into
  // a new root created from the class registry, which the caller then owns. Every component
  // created is owned by the root; all of them are in the loading state until the whole form
  // has been read, then each gets Loaded. A failure frees what the reader created (the new
  // root with everything, or the components created inside the given root) and raises an
  // exception naming the place, the component and the property.
  TComponent* ReadRootComponent(TComponent* Root);

  // Event names without a published method of that name in the root are kept (MethodName)
  // but bound to nothing, instead of failing: for tools that have no form class.
  bool KeepUnboundMethods() const { return FKeepUnboundMethods; }
  void SetKeepUnboundMethods(bool Value) { FKeepUnboundMethods = Value; }
  // The code page of 8-bit strings; without one, a string that is valid UTF-8 is read as
  // UTF-8 and any other in Windows-1252.
  void SetCodePage(const TCodePage* CodePage) { FCodePage = CodePage; }
  // How a stream offset is named in messages; "byte N" by default.
  void SetPositionText(std::function<std::string(int64_t Offset)> Describe) { FPositionText = std::move(Describe); }

  // What a lenient reader passes over instead of failing.
  enum TSkipKind {
    skProperty,  // a property its class does not publish: "TForm.OldCreateOrder"
    skIdentifier,  // a value's identifier the property does not know: "crHandPoint"
    skInheritedComponent,  // an inherited component not in the root, with all it holds: "Bevel2"
    skReference  // a reference to a component that is not there, left unset: "Edit1"
  };
  using TSkipEvent = std::function<void(TSkipKind Kind, const std::string& What)>;
  // With an OnSkip handler the reader is lenient, for previews of forms written for a richer
  // class library: what the kinds above name is skipped and reported to the handler, and the
  // rest of the form is read as usual. Without one (the default) each is an EReadError.
  void SetOnSkip(TSkipEvent OnSkip) { FOnSkip = std::move(OnSkip); }

  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

  // ---- Values by syntax; every read is bounded by the bytes left in the stream ----
  int64_t Position() const { return FPosition; }
  int64_t Remaining() const { return FEnd - FPosition; }
  std::string PositionText(int64_t Offset) const;
  void ReadSignature();
  // The filer flags prefix, if there is one, with the child position it announces.
  void ReadPrefix(TFilerFlags& Flags, int& ChildPos);
  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList();
  void ReadListEnd();
  void CheckValue(TValueType Expected);
  uint8_t ReadByte();
  std::string ReadStr();  // a short string: length byte and bytes, no type byte
  // Payloads after the type byte, each for the value types named.
  int64_t ReadIntegerData(TValueType Type);  // vaInt8, vaInt16, vaInt32, vaInt64
  long double ReadFloatData(TValueType Type);  // vaExtended, vaSingle, vaDate; vaCurrency unscaled
  std::u16string ReadStringData(TValueType Type);  // vaString, vaLString, vaWString, vaUTF8String
  std::string ReadByteStringData(TValueType Type);  // vaString, vaLString, vaUTF8String: the bytes
  std::u16string ReadWideStringData();  // vaWString
  std::vector<uint8_t> ReadBinaryData();  // vaBinary
  std::vector<std::string> ReadSetData();  // vaSet
  // Whole values, type byte included.
  int64_t ReadInteger();
  void SkipValue();
  // Fails with EReadError at the current position.
  [[noreturn]] void Error(const std::string& What) const;

private:
  struct TFixup;
  void ReadBytes(void* Buffer, int64_t Count);
  uint8_t PeekByte();
  int32_t ReadCount(const char* What, int64_t UnitSize);
  void SkipValueAt(int Depth);
  class TItemScope;
  void ReadComponent(TComponent* Parent, int Depth);
  TComponent* ReadComponentHeader(TComponent* Parent, int Depth);
  void SkipComponentBody(int Depth);
  void ReadProperty(TComponent& Instance);
  // In a lenient read: reports What and returns true; otherwise false.
  bool Skipped(TSkipKind Kind, const std::string& What) const;
  void ReadPropValue(TComponent& Instance, TPersistent& Target, const TPropInfo& Prop, const std::string& Path);
  std::optional<int64_t> ReadIntegerValue(TValueType T, const TPropInfo& Prop);
  std::optional<int64_t> ReadEnumValue(TValueType T, const TPropInfo& Prop);
  int64_t ReadSetValue(TValueType T, const TPropInfo& Prop);
  long double ReadRealValue(TValueType T, const TPropInfo& Prop);
  std::vector<int> ReadIntegerList(TValueType T, const TPropInfo& Prop);
  void ReadReference(TValueType T, TPersistent& Target, const TPropInfo& Prop, const std::string& Path);
  void ReadEvent(TValueType T, TComponent& Instance, TPersistent& Target, const TPropInfo& Prop,
                 const std::string& Path);
  template <class TSetter>
  const TSetter& Setter(const TSetter& Set, const std::string& Path) const;
  // "<Expected> expected for <the property>, found <Found>".
  [[noreturn]] void Unexpected(const std::string& Expected, const std::string& Found) const;
  // A property name that Target does not have (a part of the stored name, viewed in place),
  // with the closest one it has.
  [[noreturn]] void NoSuchProperty(const TPersistent& Target, std::string_view Name) const;
  // The same with what Prop takes and a description of the value of type Found.
  [[noreturn]] void InvalidValue(TValueType Found, const TPropInfo& Prop);
  std::string DescribeValue(TValueType T);
  void Finish();
  // Names a component and the start of its block as the place of what follows.
  void PlaceAt(const TComponent& C);
  void Cleanup();
  TErrorContext ErrorContext() const;

  TStream& FStream;
  int64_t FPosition = 0, FEnd = 0;
  bool FKeepUnboundMethods = false;
  const TCodePage* FCodePage = nullptr;
  std::function<std::string(int64_t)> FPositionText;
  TSkipEvent FOnSkip;

  // Everything one ReadRootComponent works with: it lives for the duration of the read.
  struct TReadState {
    TComponent* Root = nullptr;
    bool RootCreated = false;
    std::vector<TComponent*> Created;  // creation order
    std::vector<TComponent*> Loaded;  // every component that is in the loading state
    std::vector<TFixup> Fixups;
    std::vector<const TFieldInfo*> BoundFields;
    std::vector<std::string> ComponentPath;  // names of the components being read, outermost first
    std::string PropName;  // the stored property being read, dotted
    std::string DefinedName;  // the defined property looked for, until found
    int64_t ItemOffset = 0;  // start of the item being read
    std::vector<std::pair<const TComponent*, int64_t>> Starts;  // where each component's block starts
  };
  TReadState* FRead = nullptr;  // during ReadRootComponent
};

// Writes forms. The low-level methods write single values (used by the text converter);
// WriteRootComponent writes a component with everything it owns as a form.
class TWriter : public TFiler {
public:
  explicit TWriter(TStream& Stream);
  ~TWriter() override;

  // The signature, then Root with its published and defined properties, then the components
  // that Root owns in creation order, each control inside the block of its parent when that
  // parent is owned by Root too.
  void WriteRootComponent(TComponent& Root);

  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

  // ---- Values by syntax ----
  int64_t Position() const;
  void WriteSignature();
  void WritePrefix(TFilerFlags Flags, int ChildPos);
  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteStr(std::string_view Value);  // a short string; EWriteError beyond MaxNameBytes
  void WriteClassName(std::string_view Value);  // the same; EWriteError beyond MaxClassNameBytes
  // The smallest of vaInt8, vaInt16, vaInt32, vaInt64 that holds the value.
  void WriteInteger(int64_t Value);
  // vaFalse, vaTrue, vaNil, vaNull for those names (any case), vaIdent otherwise.
  void WriteIdent(std::string_view Ident);
  // ASCII as vaString (up to 255 bytes) or vaLString; anything else as vaWString. Bytes that
  // are not UTF-8 are taken as Latin-1 characters.
  void WriteString(std::string_view Utf8);
  void WriteUnits(std::u16string_view Units);  // the same choice for UTF-16 units
  // Strings of a given kind: 8-bit as vaString (up to 255 bytes) or vaLString, wide as
  // vaWString, UTF-8 as vaUTF8String; the bytes or units as they are.
  void WriteByteString(std::string_view Bytes);
  void WriteWideString(std::u16string_view Units);
  void WriteUtf8String(std::string_view Bytes);
  void WriteFloat(long double Value);  // vaExtended
  void WriteSingle(float Value);
  void WriteDate(double Value);
  void WriteCurrency(int64_t Scaled);  // value times 10000
  void WriteBinary(const std::vector<uint8_t>& Bytes);
  void WriteSet(const std::vector<std::string>& Names);

private:
  // A published property being written: where its value comes from and its stored name.
  struct TStoredProp {
    TPersistent& Instance;
    TComponent& Component;
    const TPropInfo& Prop;
    const std::string& Path;
    [[noreturn]] void Fail(const std::string& What) const;
  };
  void WriteBytes(const void* Buffer, int64_t Count);
  template <class T>
  void WriteLE(T Value);
  void WriteCount(int64_t Count);
  void WriteComponent(TComponent& Component);
  void WriteProperties(TPersistent& Instance, TComponent& Component, const std::string& Prefix, int Depth);
  void WriteProperty(TPersistent& Instance, TComponent& Component, const TPropInfo& Prop, const std::string& Path,
                     int Depth);
  void WriteIntegerProp(const TStoredProp& P);
  void WriteInt64Prop(const TStoredProp& P);
  void WriteEnumProp(const TStoredProp& P);
  void WriteSetProp(const TStoredProp& P);
  void WriteFloatProp(const TStoredProp& P);
  void WriteStringProp(const TStoredProp& P);
  void WriteComponentProp(const TStoredProp& P);
  void WriteMethodProp(const TStoredProp& P);
  void WriteIntegerListProp(const TStoredProp& P);

  TStream& FStream;
  TComponent* FRoot = nullptr;
  std::string FPropPath;  // prefix of the names of defined properties ("Font.")
};

}  // namespace vcl
