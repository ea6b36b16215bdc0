// The registry of component classes by name.
#include <kalot/vcl/core/Classes.h>

#include <algorithm>

namespace vcl {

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
  if (!R) {
    std::vector<std::string> Known;
    for (const TRegisteredClass& C : Registry()) Known.push_back(C.Class->ClassName);
    const std::string Closest = ClosestName(ClassName, Known);
    const std::string Name(ClassName);
    throw EClassNotFound("Class " + Name + " not found: " +
                         (Closest.empty() ? "a program registers its own classes with vcl::RegisterClass<" + Name +
                                                ">() before it reads a form that names them"
                                          : "did you mean " + Closest + "?"));
  }
  return R->Factory(Owner);
}

}  // namespace vcl
