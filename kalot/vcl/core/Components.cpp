// Objects, persistent objects and components with their ownership.
#include <kalot/vcl/core/Classes.h>

#include <algorithm>

namespace vcl {

// Each class info names its parent's info (TComponent to TPersistent to TObject); the
// function-local static is built once, at the first call.
const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo Info{"TObject"};
  return Info;
}

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo Info{"TPersistent", &TObject::StaticClassInfo()};
  return Info;
}

void TPersistent::Assign(const TPersistent& Source) {
  // This version refuses every Source and names both classes in the message, so a class that has
  // no Assign of its own cannot be copied into.
  throw EConvertError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

const TClassInfo& TComponent::StaticClassInfo() {
  using namespace vcl::props;
  // Name and Tag are the properties declared at this level, read and written through the given
  // accessors; Tag's extra argument is 0.
  static const TClassInfo Info{"TComponent",
                               &TPersistent::StaticClassInfo(),
                               {String<TComponent>("Name", &TComponent::Name, &TComponent::SetName),
                                Integer<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag, 0)}};
  return Info;
}

TComponent::TComponent(TComponent* AOwner) {
  // InsertComponent wraps this in a unique_ptr in the owner's list, so from here on the owner
  // deletes this component.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Owned components go last-created first; each one's destructor leaves our list itself.
  while (!FComponents.empty()) {
    // Moving the last entry out and popping it before it dies keeps the list consistent; Last
    // deletes the child at the end of each pass.
    std::unique_ptr<TComponent> Last = std::move(FComponents.back());
    FComponents.pop_back();
    // With FOwner cleared, the child's own destructor skips the owner search below, because its
    // entry has already been popped.
    Last->FOwner = nullptr;
  }
  // Reached when a component is destroyed other than by its owner's loop; its entry in the owner's
  // list must go.
  if (FOwner) {
    auto& List = FOwner->FComponents;
    auto It = std::find_if(List.begin(), List.end(), [this](auto& P) { return P.get() == this; });
    if (It != List.end()) {
      // release() first, so that erasing the entry does not delete again the object that is
      // already being destroyed.
      It->release();
      List.erase(It);
    }
  }
}

// Stores Value as given; when two siblings share a name, FindComponent returns the one inserted
// first.
void TComponent::SetName(const std::string& Value) { FName = Value; }

TComponent* TComponent::FindComponent(std::string_view Name) const {
  // An empty name never matches, not even a child that has no name.
  if (Name.empty()) return nullptr;
  for (auto& C : FComponents)
    if (SameText(C->Name(), Name)) return C.get();
  return nullptr;
}

void TComponent::InsertComponent(TComponent* Component) {
  std::unique_ptr<TComponent> Held;
  // A component owned elsewhere is taken out of the old owner's list with its unique_ptr; an
  // unowned one is adopted from the raw pointer. Inserting into the same owner moves it to the
  // end.
  if (Component->FOwner) Held = Component->FOwner->RemoveComponent(Component);
  else Held.reset(Component);
  Component->FOwner = this;
  FComponents.push_back(std::move(Held));
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* Component) {
  auto It = std::find_if(FComponents.begin(), FComponents.end(), [Component](auto& P) { return P.get() == Component; });
  // nullptr when Component is not a child here; otherwise the caller receives ownership.
  if (It == FComponents.end()) return nullptr;
  std::unique_ptr<TComponent> Result = std::move(*It);
  FComponents.erase(It);
  Component->FOwner = nullptr;
  return Result;
}

void TComponent::Loaded() {}

std::string TComponent::MethodName(std::string_view Property) const {
  // A linear list of property and method pairs compared case-insensitively; an empty string means
  // no method is set.
  for (auto& [P, M] : FMethodNames)
    if (SameText(P, Property)) return M;
  return {};
}

void TComponent::SetMethodName(std::string_view Property, const std::string& Method) {
  for (auto& [P, M] : FMethodNames)
    if (SameText(P, Property)) {
      // An existing entry keeps its stored property spelling and only its method changes; an
      // unknown property is appended.
      M = Method;
      return;
    }
  FMethodNames.emplace_back(std::string(Property), Method);
}

}  // namespace vcl
