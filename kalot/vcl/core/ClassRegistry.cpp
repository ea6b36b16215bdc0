// The registry of component classes by name.
#include <kalot/vcl/core/Classes.h>

#include <algorithm>

namespace vcl {

namespace {

// Holds a pointer to a class table; the table itself must outlive the registry.
struct TRegisteredClass {
  const TClassInfo* Class;
  TComponentFactory Factory;
};

// A function-local static is built on first use, so registrations that run from static
// initializers in other files find the registry ready.
std::vector<TRegisteredClass>& Registry() {
  static std::vector<TRegisteredClass> Classes;
  return Classes;
}

// Returns the first entry whose name matches without regard to case.
TRegisteredClass* FindRegistered(std::string_view ClassName) {
  for (auto& R : Registry())
    if (SameText(R.Class->ClassName, ClassName)) return &R;
  return nullptr;
}

}  // namespace

// A class registered again gets the new factory; another class under a registered name is
// refused, as forms name classes by name alone.
void RegisterClass(const TClassInfo& Class, TComponentFactory Factory) {
  if (TRegisteredClass* R = FindRegistered(Class.ClassName)) {
    // Identity is the address of the class table, so a second table that carries the same name
    // counts as another class.
    if (R->Class != &Class)
      throw EInvalidOperation("Class " + Class.ClassName + " cannot be registered: another class of the name " +
                              R->Class->ClassName +
                              " is registered already, and forms name classes by name alone; rename one of them");
    R->Factory = std::move(Factory);
    return;
  }
  // Entries are appended, which keeps the order that RegisteredClasses reports.
  Registry().push_back({&Class, std::move(Factory)});
}

const TClassInfo* FindClass(std::string_view ClassName) {
  const TRegisteredClass* R = FindRegistered(ClassName);
  return R ? R->Class : nullptr;
}

std::vector<const TClassInfo*> RegisteredClasses() {
  std::vector<const TClassInfo*> Classes;
  for (const TRegisteredClass& R : Registry()) Classes.push_back(R.Class);
  return Classes;
}

TComponent* CreateComponent(std::string_view ClassName, TComponent* Owner) {
  const TRegisteredClass* R = FindRegistered(ClassName);
  if (!R) {
    std::vector<std::string> Known;
    for (const TRegisteredClass& C : Registry()) Known.push_back(C.Class->ClassName);
    // The suggestion comes only from registered names, within the edit limit that ClosestName
    // sets.
    const std::string Closest = ClosestName(ClassName, Known);
    const std::string Name(ClassName);
    throw EClassNotFound("Class " + Name + " not found: " +
                         (Closest.empty() ? "a program registers its own classes with vcl::RegisterClass<" + Name +
                                                ">() before it reads a form that names them"
                                          : "did you mean " + Closest + "?"));
  }
  // The factory made by RegisterClass<T> returns new T(Owner), so a non-null Owner takes the new
  // component into its own list.
  return R->Factory(Owner);
}

}  // namespace vcl
