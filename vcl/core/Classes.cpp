/*
 * Implements the runtime class tables, component ownership, the class registry and byte streams.
 * Each TClassInfo links to its parent, so lookups of properties, methods and fields walk from the
 * most derived class upward and match names regardless of case. A TComponent holds its owned
 * components through unique_ptr; inserting, removing and destroying move that ownership so each
 * component has at most one owner. The registry maps a class name to a factory. Streams turn short
 * transfers into exceptions through ReadBuffer and WriteBuffer.
 */
#include <kalot/vcl/core/Classes.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vcl {

bool SameText(std::string_view A, std::string_view B) {
  // Sizes are compared first. After that, bytes are compared through tolower on unsigned char, so
  // "tForm" equals "TFORM".
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// ---- Class tables --------------------------------------------------------------------------

std::optional<int64_t> TEnumInfo::ValueOf(std::string_view Name) const {
  // The index of the first case-insensitive match; "bssizeable" gives 2 among the form border
  // styles.
  for (size_t I = 0; I < Names.size(); ++I)
    if (SameText(Names[I], Name)) return int64_t(I);
  return std::nullopt;
}

// Also true when Other is this class itself. Tables are compared by address, not by name.
bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

std::vector<const TPropInfo*> TClassInfo::AllProps() const {
  std::vector<const TClassInfo*> Chain;
  // The chain is reversed so base properties come first: a TForm lists Name and Tag before
  // BorderStyle.
  for (const TClassInfo* C = this; C; C = C->Parent) Chain.push_back(C);
  std::vector<const TPropInfo*> Result;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const TPropInfo& P : (*It)->Props) Result.push_back(&P);
  return Result;
}

const TPropInfo* TClassInfo::FindProp(std::string_view Name) const {
  // The most derived class is searched first, so a redeclared name hides the base one.
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const TPropInfo& P : C->Props)
      if (SameText(P.Name, Name)) return &P;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view Name) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const TMethodInfo& M : C->Methods)
      if (SameText(M.Name, Name)) return &M;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(std::string_view Name) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const TFieldInfo& F : C->Fields)
      if (SameText(F.Name, Name)) return &F;
  return nullptr;
}

namespace props {

const TEnumInfo& BooleanInfo() {
  static const TEnumInfo Info{{"False", "True"}};
  return Info;
}

TPropInfo UnboundEvent(std::string Name) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkMethod;
  // Reports the event as never assigned, whatever the object.
  P.IsAssigned = [](const TPersistent&) { return false; };
  return P;
}

}  // namespace props

// ---- Objects -------------------------------------------------------------------------------

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo Info{"TObject"};
  return Info;
}

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo Info{"TPersistent", &TObject::StaticClassInfo()};
  return Info;
}

void TPersistent::Assign(const TPersistent& Source) {
  // Every Assign that reaches the base throws, naming both classes.
  throw EConvertError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

const TClassInfo& TComponent::StaticClassInfo() {
  using namespace vcl::props;
  static const TClassInfo Info{"TComponent",
                               &TPersistent::StaticClassInfo(),
                               {String<TComponent>("Name", &TComponent::Name, &TComponent::SetName),
                                Integer<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag, 0)}};
  return Info;
}

TComponent::TComponent(TComponent* AOwner) {
  // The owner takes the pointer into a unique_ptr, so an owned component must be heap-allocated.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Owned components go last-created first; each one's destructor leaves our list itself.
  while (!FComponents.empty()) {
    // The entry leaves the list and FOwner is cleared before Last is destroyed at the end of the
    // block, so the child's destructor does not search this list.
    std::unique_ptr<TComponent> Last = std::move(FComponents.back());
    FComponents.pop_back();
    Last->FOwner = nullptr;
  }
  if (FOwner) {
    auto& List = FOwner->FComponents;
    auto It = std::find_if(List.begin(), List.end(), [this](auto& P) { return P.get() == this; });
    if (It != List.end()) {
      // Releasing rather than resetting the owner's unique_ptr keeps this object from being
      // deleted a second time while it is already being destroyed.
      It->release();
      List.erase(It);
    }
  }
}

void TComponent::SetName(const std::string& Value) { FName = Value; }

TComponent* TComponent::FindComponent(std::string_view Name) const {
  // An empty name never matches; only directly owned components are searched.
  if (Name.empty()) return nullptr;
  for (auto& C : FComponents)
    if (SameText(C->Name(), Name)) return C.get();
  return nullptr;
}

void TComponent::InsertComponent(TComponent* Component) {
  std::unique_ptr<TComponent> Held;
  // A component with an owner has its unique_ptr moved out; an unowned one is adopted as a raw
  // pointer. Inserting into the current owner moves the component to the end of the list.
  if (Component->FOwner) Held = Component->FOwner->RemoveComponent(Component);
  else Held.reset(Component);
  Component->FOwner = this;
  FComponents.push_back(std::move(Held));
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* Component) {
  auto It = std::find_if(FComponents.begin(), FComponents.end(), [Component](auto& P) { return P.get() == Component; });
  // Returns null and leaves FOwner untouched when the component is not owned here.
  if (It == FComponents.end()) return nullptr;
  std::unique_ptr<TComponent> Result = std::move(*It);
  FComponents.erase(It);
  Component->FOwner = nullptr;
  return Result;
}

void TComponent::Loaded() {}

std::string TComponent::MethodName(std::string_view Property) const {
  for (auto& [P, M] : FMethodNames)
    if (SameText(P, Property)) return M;
  return {};
}

void TComponent::SetMethodName(std::string_view Property, const std::string& Method) {
  for (auto& [P, M] : FMethodNames)
    if (SameText(P, Property)) {
      M = Method;
      return;
    }
  // An existing entry is overwritten in place; a new property is appended.
  FMethodNames.emplace_back(std::string(Property), Method);
}

// ---- Class registry ------------------------------------------------------------------------

namespace {

struct TRegisteredClass {
  const TClassInfo* Class;
  TComponentFactory Factory;
};

std::vector<TRegisteredClass>& Registry() {
  static std::vector<TRegisteredClass> Classes;
  return Classes;
}

const TRegisteredClass* FindRegistered(std::string_view ClassName) {
  for (auto& R : Registry())
    if (SameText(R.Class->ClassName, ClassName)) return &R;
  return nullptr;
}

}  // namespace

void RegisterClass(const TClassInfo& Class, TComponentFactory Factory) {
  // Registering the same table again, matched by address, replaces its factory. Lookups by name
  // return the first match.
  for (auto& R : Registry())
    if (R.Class == &Class) {
      R.Factory = std::move(Factory);
      return;
    }
  Registry().push_back({&Class, std::move(Factory)});
}

const TClassInfo* FindClass(std::string_view ClassName) {
  const TRegisteredClass* R = FindRegistered(ClassName);
  return R ? R->Class : nullptr;
}

TComponent* CreateComponent(std::string_view ClassName, TComponent* Owner) {
  const TRegisteredClass* R = FindRegistered(ClassName);
  if (!R) throw EClassNotFound("Class " + std::string(ClassName) + " not found");
  return R->Factory(Owner);
}

// ---- Streams -------------------------------------------------------------------------------

int64_t TStream::Size() {
  // Seeks to the end and back, leaving the position as it was.
  int64_t Here = Seek(0, soCurrent);
  int64_t End = Seek(0, soEnd);
  Seek(Here, soBeginning);
  return End;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A negative count or a short transfer throws instead of returning partial data.
  if (Count < 0 || Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  // Copies what remains, clamped to the range 0..Count; with 10 bytes at position 8 and Count 5,
  // two bytes are copied. At or past the end nothing is copied.
  int64_t N = std::clamp<int64_t>(int64_t(FBytes.size()) - FPosition, 0, std::max<int64_t>(Count, 0));
  if (N > 0) std::memcpy(Buffer, FBytes.data() + FPosition, size_t(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Writing beyond the end grows the buffer and zero-fills any gap; position 12 of a 10-byte
  // stream with Count 4 gives 16 bytes.
  if (FPosition + Count > int64_t(FBytes.size())) FBytes.resize(size_t(FPosition + Count));
  std::memcpy(FBytes.data() + FPosition, Buffer, size_t(Count));
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : int64_t(FBytes.size());
  int64_t Target = Base + Offset;
  // Seeking past the end is allowed; only a negative target throws.
  if (Target < 0) throw EStreamError("Seek before the start of a stream");
  FPosition = Target;
  return FPosition;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead);
  std::vector<uint8_t> Bytes(size_t(File.Size()));
  File.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
  SetBytes(std::move(Bytes));
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  TFileStream File(FileName, fmCreate);
  File.WriteBuffer(FBytes.data(), int64_t(FBytes.size()));
}

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
  // fmCreate truncates or creates the file; every other mode opens it read-only.
  FFile = std::fopen(FileName.c_str(), Mode == fmCreate ? "wb" : "rb");
  if (!FFile)
    throw EStreamError(std::string(Mode == fmCreate ? "Cannot create file " : "Cannot open file ") + FileName + ": " +
                       std::strerror(errno));
  // Unbuffered writes report a full disk at the write that fails, not at a close whose
  // error a destructor could only swallow.
  if (Mode == fmCreate) std::setvbuf(FFile, nullptr, _IONBF, 0);
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Near the end of the file fread returns fewer bytes, which ReadBuffer reports as an error.
  return int64_t(std::fread(Buffer, 1, size_t(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t N = int64_t(std::fwrite(Buffer, 1, size_t(Count), FFile));
  // A short write throws here already, carrying the file name and errno text.
  if (N != Count) throw EWriteError("Cannot write file " + FFileName + ": " + std::strerror(errno));
  return N;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  if (std::fseek(FFile, long(Offset), Whence) != 0) throw EStreamError("Cannot seek in file " + FFileName);
  // The result is the new absolute position.
  return int64_t(std::ftell(FFile));
}

}  // namespace vcl
