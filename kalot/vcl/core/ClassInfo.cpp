// Tables of published properties, methods and fields, and the case-insensitive names they use.
#include <kalot/vcl/core/Classes.h>

#include <algorithm>

namespace vcl {

// The sizes are compared first, because std::equal with three iterators reads B only as far as A's
// length.
bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return LowerCaseChar(X) == LowerCaseChar(Y); });
}

namespace {

// The edit distance of two names ignoring case, with a swap of neighbours as one edit.
size_t NameDistance(std::string_view A, std::string_view B) {
  std::vector<std::vector<size_t>> D(A.size() + 1, std::vector<size_t>(B.size() + 1));
  // Row and column zero hold the cost of building a prefix from nothing, one edit per letter.
  for (size_t I = 0; I <= A.size(); ++I) D[I][0] = I;
  for (size_t J = 0; J <= B.size(); ++J) D[0][J] = J;
  for (size_t I = 1; I <= A.size(); ++I)
    for (size_t J = 1; J <= B.size(); ++J) {
      const bool Same = LowerCaseChar(A[I - 1]) == LowerCaseChar(B[J - 1]);
      // Deleting, inserting or replacing a letter costs one; a letter that matches in either case
      // costs nothing.
      D[I][J] = std::min({D[I - 1][J] + 1, D[I][J - 1] + 1, D[I - 1][J - 1] + (Same ? 0 : 1)});
      // Neighbours in reverse order, as in "Cpation" against "Caption", cost one edit instead of
      // two replacements.
      if (I > 1 && J > 1 && LowerCaseChar(A[I - 1]) == LowerCaseChar(B[J - 2]) &&
          LowerCaseChar(A[I - 2]) == LowerCaseChar(B[J - 1]))
        D[I][J] = std::min(D[I][J], D[I - 2][J - 2] + 1);
    }
  return D[A.size()][B.size()];
}

}  // namespace

// Returns an empty string when no known name is near enough.
std::string ClosestName(std::string_view Name, const std::vector<std::string>& Known) {
  // Names longer than any identifier are nothing anyone meant to type.
  constexpr size_t LongestName = 255;
  // The length cap also bounds the table that NameDistance builds.
  if (Name.empty() || Name.size() > LongestName) return {};
  // One edit in every three letters, at most three.
  size_t Best = std::clamp<size_t>(Name.size() / 3, 1, 3) + 1;
  std::string Result;
  for (const std::string& K : Known) {
    if (K.size() > LongestName) continue;
    // A name is taken only when it is strictly nearer than the best so far, so on a tie the
    // earlier name in Known wins. For "Buton", 5 / 3 clamps to 1 and Best starts at 2, so
    // "Button", one edit away, is taken.
    if (const size_t Distance = NameDistance(Name, K); Distance < Best) {
      Best = Distance;
      Result = K;
    }
  }
  return Result;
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

// A property declared in both a base class and a derived class appears twice, once for each class.
std::vector<const TPropInfo*> TClassInfo::AllProps() const {
  std::vector<const TClassInfo*> Chain;
  for (const TClassInfo* C = this; C; C = C->Parent) Chain.push_back(C);
  std::vector<const TPropInfo*> Result;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const TPropInfo& P : (*It)->Props) Result.push_back(&P);
  return Result;
}

// The search starts at the most derived class, so a derived property hides a base property of the
// same name.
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

// False has ordinal 0 and True has ordinal 1, which matches the defaults that props::Boolean
// gives.
const TEnumInfo& BooleanInfo() {
  static const TEnumInfo Info{{"False", "True"}};
  return Info;
}

TPropInfo UnboundEvent(std::string Name, std::string Signature) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = tkMethod;
  P.Signature = std::move(Signature);
  // There is no field to test, so the event always reports that it is unassigned, and it is given
  // no SetMethod.
  P.IsAssigned = [](const TPersistent&) { return false; };
  return P;
}

}  // namespace props

}  // namespace vcl
