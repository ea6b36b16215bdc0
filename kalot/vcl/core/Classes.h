#pragma once
// Objects, components with owners, streams and the tables of published properties that the
// form streaming works from.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/SysUtils.h>

namespace vcl {

class TObject;
class TPersistent;
class TComponent;
class TFiler;
class TStream;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---- Published properties ------------------------------------------------------------------

enum TTypeKind : uint8_t {
  tkInteger,  // 32-bit integer, optionally with identifiers for some values (colours)
  tkInt64,
  tkEnumeration,  // ordinal with a name per value; Boolean is one too (False, True)
  tkSet,  // bit set of an enumeration
  tkFloat,
  tkString,
  tkClass,  // an owned object whose own properties are streamed as dotted names
  tkComponent,  // a reference to another component, streamed by name
  tkMethod,  // an event, streamed as the name of a published method of the root
  tkIntegerList,  // 32-bit integers, streamed as a list value: (635 446)
};

// Names of an enumeration's values, ordinal = index.
struct TEnumInfo {
  std::vector<std::string> Names;
  std::optional<int64_t> ValueOf(std::string_view Name) const;  // case-insensitive
};

// Identifiers for some integer values, such as colour names.
struct TIdentMap {
  std::function<std::optional<std::string>(int64_t)> ToIdent;
  std::function<std::optional<int64_t>(std::string_view)> FromIdent;
};

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkInteger;
  const TEnumInfo* Enum = nullptr;  // tkEnumeration, and the elements of a tkSet
  const TIdentMap* Idents = nullptr;  // tkInteger values with names
  std::optional<int64_t> Default;  // declared default of an ordinal property
  // Accessors; only those of the property's kind are set.
  std::function<int64_t(const TPersistent&)> GetOrd;
  std::function<void(TPersistent&, int64_t)> SetOrd;
  std::function<long double(const TPersistent&)> GetFloat;
  std::function<void(TPersistent&, long double)> SetFloat;
  std::function<std::string(const TPersistent&)> GetStr;
  std::function<void(TPersistent&, const std::string&)> SetStr;
  std::function<TPersistent*(TPersistent&)> GetObject;  // tkClass
  std::function<TComponent*(const TPersistent&)> GetComponent;  // tkComponent
  std::function<void(TPersistent&, TComponent*)> SetComponent;  // tkComponent
  std::function<void(TPersistent&, const TNotifyEvent&)> SetMethod;  // tkMethod
  std::function<bool(const TPersistent&)> IsAssigned;  // tkMethod
  std::function<std::vector<int>(const TPersistent&)> GetInts;  // tkIntegerList
  std::function<void(TPersistent&, const std::vector<int>&)> SetInts;  // tkIntegerList
  std::string Signature;  // tkMethod: the type of handler the event takes, for messages
  // Whether the current value is written at all (unset: always, subject to the default).
  std::function<bool(const TPersistent&)> IsStored;

  TPropInfo StoredWhen(std::function<bool(const TPersistent&)> Stored) && {
    IsStored = std::move(Stored);
    return std::move(*this);
  }
};

// The type of the handlers of TNotifyEvent, which published methods are, for messages.
inline constexpr std::string_view NotifyEventSignature = "TNotifyEvent = void(TObject* Sender)";

// A published method of a form: binds the handler for one instance.
struct TMethodInfo {
  std::string Name;
  std::function<TNotifyEvent(TObject* Self)> Bind;
  std::string Signature{NotifyEventSignature};  // its handler type, for messages
};

// A published field of a form that the reader points at the component of the same name.
struct TFieldInfo {
  std::string Name;
  std::function<bool(TObject* Self, TComponent* Component)> Set;  // false: wrong class
};

struct TClassInfo {
  TClassInfo(std::string Name, const TClassInfo* ParentClass = nullptr, std::vector<TPropInfo> Properties = {},
             std::vector<TMethodInfo> PublishedMethods = {}, std::vector<TFieldInfo> PublishedFields = {})
      : ClassName(std::move(Name)),
        Parent(ParentClass),
        Props(std::move(Properties)),
        Methods(std::move(PublishedMethods)),
        Fields(std::move(PublishedFields)) {}

  std::string ClassName;
  const TClassInfo* Parent = nullptr;
  std::vector<TPropInfo> Props;  // this class's own published properties, in declared order
  std::vector<TMethodInfo> Methods;
  std::vector<TFieldInfo> Fields;

  bool InheritsFrom(const TClassInfo& Other) const;
  // Published properties of the whole chain, the base classes' first.
  std::vector<const TPropInfo*> AllProps() const;
  const TPropInfo* FindProp(std::string_view Name) const;  // case-insensitive
  const TMethodInfo* FindMethod(std::string_view Name) const;  // case-insensitive
  const TFieldInfo* FindField(std::string_view Name) const;  // case-insensitive
};

// In a class body: the class's table of published properties.
#define KALOT_DECLARE_CLASS_INFO(T)                  \
public:                                              \
  static const ::vcl::TClassInfo& StaticClassInfo(); \
  const ::vcl::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

// ---- Objects -------------------------------------------------------------------------------

class TObject {
public:
  virtual ~TObject() = default;
  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const std::string& ClassName() const { return ClassInfo().ClassName; }
  bool InheritsFrom(const TClassInfo& Class) const { return ClassInfo().InheritsFrom(Class); }
};

class TPersistent : public TObject {
  KALOT_DECLARE_CLASS_INFO(TPersistent)
public:
  // Copies the settings of another object of a compatible class; raises EConvertError otherwise.
  virtual void Assign(const TPersistent& Source);
  // Data that is streamed besides the published properties.
  virtual void DefineProperties(TFiler& Filer);
};

class TComponent : public TPersistent {
  KALOT_DECLARE_CLASS_INFO(TComponent)
public:
  // The owner, if any, takes ownership and frees the component with itself.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return int(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(size_t(Index)).get(); }
  TComponent* FindComponent(std::string_view Name) const;  // case-insensitive
  // Moves a component into this owner's list (from its previous owner's, if any).
  void InsertComponent(TComponent* Component);
  // Takes a component out of this owner's list; the caller becomes responsible for it.
  std::unique_ptr<TComponent> RemoveComponent(TComponent* Component);

  // Form streaming: whether the component is being read (until Loaded has been called).
  bool IsLoading() const { return FLoading; }
  void SetLoading(bool Value) { FLoading = Value; }
  // Called once the whole form has been read, just before the loading state ends.
  virtual void Loaded();
  // Form streaming: the component in whose block this one is written (a control's parent),
  // and how the reader puts a component read inside another's block there. A plain component
  // has no parent.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* /*Value*/) {}

  // Names of the published methods bound to event properties, kept so that a form can be
  // written back; empty when the event was assigned in code or not at all.
  std::string MethodName(std::string_view Property) const;
  void SetMethodName(std::string_view Property, const std::string& Method);

private:
  std::string FName;
  int FTag = 0;
  TComponent* FOwner = nullptr;
  std::vector<std::unique_ptr<TComponent>> FComponents;
  bool FLoading = false;
  std::vector<std::pair<std::string, std::string>> FMethodNames;
};

// ---- Class registry ------------------------------------------------------------------------

using TComponentFactory = std::function<TComponent*(TComponent* Owner)>;
// Registers a class under its name (case-insensitive); the same class again takes the new
// factory. Another class under a name already registered raises EInvalidOperation: forms
// name classes by name alone.
void RegisterClass(const TClassInfo& Class, TComponentFactory Factory);
template <class T>
void RegisterClass() {
  RegisterClass(T::StaticClassInfo(), [](TComponent* Owner) -> TComponent* { return new T(Owner); });
}
// Registers T as the program starts. Each class of the library declares one in its header, as
// an inline variable, so that a program that includes the header (or links the class) reads
// forms naming the class without registering anything itself.
template <class T>
struct TClassRegistration {
  TClassRegistration() { RegisterClass<T>(); }
};
const TClassInfo* FindClass(std::string_view ClassName);  // nullptr when unknown
// Every registered class, in the order registered.
std::vector<const TClassInfo*> RegisteredClasses();
// Raises EClassNotFound for a class that nothing registered, with the closest registered name
// or the call that registers it.
TComponent* CreateComponent(std::string_view ClassName, TComponent* Owner);

// ---- Builders for property tables ----------------------------------------------------------

namespace props {

template <class T>
const T& As(const TPersistent& O) {
  return static_cast<const T&>(O);
}
template <class T>
T& As(TPersistent& O) {
  return static_cast<T&>(O);
}

template <class T, class G, class S>
TPropInfo Ordinal(std::string Name, TTypeKind Kind, G Get, S Set, std::optional<int64_t> Default = {},
                  const TEnumInfo* Enum = nullptr, const TIdentMap* Idents = nullptr) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = Kind;
  P.Enum = Enum;
  P.Idents = Idents;
  P.Default = Default;
  P.GetOrd = [Get](const TPersistent& O) { return int64_t((As<T>(O).*Get)()); };
  P.SetOrd = [Set](TPersistent& O, int64_t V) {
    using Arg = decltype((As<T>(O).*Get)());
    (As<T>(O).*Set)(static_cast<std::remove_cvref_t<Arg>>(V));
  };
  return P;
}

template <class T, class G, class S>
TPropInfo Integer(std::string Name, G Get, S Set, std::optional<int64_t> Default = {},
                  const TIdentMap* Idents = nullptr) {
  return Ordinal<T>(std::move(Name), tkInteger, Get, Set, Default, nullptr, Idents);
}
template <class T, class G, class S>
TPropInfo Enumeration(std::string Name, const TEnumInfo& Enum, G Get, S Set, std::optional<int64_t> Default = {}) {
  return Ordinal<T>(std::move(Name), tkEnumeration, Get, Set, Default, &Enum);
}
const TEnumInfo& BooleanInfo();
template <class T, class G, class S>
TPropInfo Boolean(std::string Name, G Get, S Set, std::optional<bool> Default = {}) {
  std::optional<int64_t> D;
  if (Default) D = *Default ? 1 : 0;
  return Ordinal<T>(std::move(Name), tkEnumeration, Get, Set, D, &BooleanInfo());
}
template <class T, class G, class S>
TPropInfo Set(std::string Name, const TEnumInfo& Elements, G Get, S Set) {
  return Ordinal<T>(std::move(Name), tkSet, Get, Set, {}, &Elements);
}
template <class T, class G, class S>
TPropInfo String(std::string Name, G Get, S Set) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkString;
  P.GetStr = [Get](const TPersistent& O) { return std::string((As<T>(O).*Get)()); };
  P.SetStr = [Set](TPersistent& O, const std::string& V) { (As<T>(O).*Set)(V); };
  return P;
}
// An owned sub-object such as a font: Get returns a reference to it.
template <class T, class G>
TPropInfo Object(std::string Name, G Get) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkClass;
  P.GetObject = [Get](TPersistent& O) -> TPersistent* { return &(As<T>(O).*Get)(); };
  return P;
}
// An event kept in a TNotifyEvent field.
template <class T>
TPropInfo Event(std::string Name, TNotifyEvent T::*Field) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkMethod;
  P.SetMethod = [Field](TPersistent& O, const TNotifyEvent& E) { As<T>(O).*Field = E; };
  P.IsAssigned = [Field](const TPersistent& O) { return bool(As<T>(O).*Field); };
  P.Signature = NotifyEventSignature;
  return P;
}
// An event of another signature, given for messages ("TMouseEvent = void(...)"): its name is
// streamed, but a form method, being a TNotifyEvent, is refused for it.
TPropInfo UnboundEvent(std::string Name, std::string Signature = {});

template <class T, class G, class S>
TPropInfo Int64(std::string Name, G Get, S Set, std::optional<int64_t> Default = {}) {
  return Ordinal<T>(std::move(Name), tkInt64, Get, Set, Default);
}
template <class T, class G, class S>
TPropInfo Float(std::string Name, G Get, S Set) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkFloat;
  P.GetFloat = [Get](const TPersistent& O) { return static_cast<long double>((As<T>(O).*Get)()); };
  P.SetFloat = [Set](TPersistent& O, long double V) {
    using Arg = std::remove_cvref_t<decltype((As<T>(O).*Get)())>;
    (As<T>(O).*Set)(static_cast<Arg>(V));
  };
  return P;
}
// A list of integers, kept as a std::vector<int>; an empty list is not stored.
template <class T, class G, class S>
TPropInfo IntegerList(std::string Name, G Get, S Set) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkIntegerList;
  P.GetInts = [Get](const TPersistent& O) { return std::vector<int>((As<T>(O).*Get)()); };
  P.SetInts = [Set](TPersistent& O, const std::vector<int>& V) { (As<T>(O).*Set)(V); };
  return P;
}
// A reference to another component, streamed by its name.
template <class T, class G, class S>
TPropInfo Component(std::string Name, G Get, S Set) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkComponent;
  P.GetComponent = [Get](const TPersistent& O) -> TComponent* { return (As<T>(O).*Get)(); };
  P.SetComponent = [Set](TPersistent& O, TComponent* C) { (As<T>(O).*Set)(C); };
  return P;
}
// A published method of a form class, bound by name to event properties.
template <class T>
TMethodInfo Method(std::string Name, void (T::*Handler)(TObject* Sender)) {
  return {std::move(Name), [Handler](TObject* Self) -> TNotifyEvent {
            T* Form = static_cast<T*>(Self);
            return [Form, Handler](TObject* Sender) { (Form->*Handler)(Sender); };
          }};
}
// A published field of a form class, pointed at the component of the same name; a
// component of another class is refused, nullptr clears the field.
template <class T, class C>
TFieldInfo Field(std::string Name, C* T::*Member) {
  return {std::move(Name), [Member](TObject* Self, TComponent* Component) {
            C* Typed = dynamic_cast<C*>(Component);
            if (Component && !Typed) return false;
            static_cast<T*>(Self)->*Member = Typed;
            return true;
          }};
}

}  // namespace props

// ---- Streams -------------------------------------------------------------------------------

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
  // Reads up to Count bytes; returns how many were read.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  int64_t Size();
  int64_t Remaining() { return Size() - Position(); }
  // Exactly Count bytes, or EReadError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
};

class TMemoryStream : public TStream {
public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  void SetBytes(std::vector<uint8_t> Bytes) {
    FBytes = std::move(Bytes);
    FPosition = 0;
  }
  void Clear() {
    FBytes.clear();
    FPosition = 0;
  }
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

private:
  std::vector<uint8_t> FBytes;
  int64_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmCreate };

class TFileStream : public TStream {
public:
  // EStreamError naming the file when it cannot be opened.
  TFileStream(const std::string& FileName, TFileMode Mode);
  ~TFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
  std::FILE* FFile = nullptr;
  std::string FFileName;
};

}  // namespace vcl
