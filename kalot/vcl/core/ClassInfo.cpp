// Tables of published properties, methods and fields, and the case-insensitive names they use.
#include <kalot/vcl/core/Classes.h>

#include <algorithm>

namespace vcl {

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return LowerCaseChar(X) == LowerCaseChar(Y); });
}

std::optional<int64_t> TEnumInfo::ValueOf(std::string_view Name) const {
  for (size_t I = 0; I < Names.size(); ++I)
    if (SameText(Names[I], Name)) return int64_t(I);
  return std::nullopt;
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

std::vector<const TPropInfo*> TClassInfo::AllProps() const {
  std::vector<const TClassInfo*> Chain;
  for (const TClassInfo* C = this; C; C = C->Parent) Chain.push_back(C);
  std::vector<const TPropInfo*> Result;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const TPropInfo& P : (*It)->Props) Result.push_back(&P);
  return Result;
}

const TPropInfo* TClassInfo::FindProp(std::string_view Name) const {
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

TPropInfo UnboundEvent(std::string Name, std::string Signature) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkMethod;
  P.Signature = std::move(Signature);
  P.IsAssigned = [](const TPersistent&) { return false; };
  return P;
}

}  // namespace props

}  // namespace vcl
