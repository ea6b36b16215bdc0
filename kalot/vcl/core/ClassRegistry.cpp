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
  if (!R) throw EClassNotFound("Class " + std::string(ClassName) + " not found");
  return R->Factory(Owner);
}

}  // namespace vcl
