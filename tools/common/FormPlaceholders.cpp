#include "FormPlaceholders.h"

#include <algorithm>
#include <array>
#include <deque>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/streaming/Filer.h>

using namespace vcl;

namespace kalot::programs {

namespace {

// The properties a placeholder keeps: its place on the form and whether it shows.
constexpr std::array<std::string_view, 5> PlaceholderProperties{"Left", "Top", "Width", "Height", "Visible"};

class TPlaceholderCopy {
public:
  TPlaceholderCopy(const std::vector<uint8_t>& Binary, const TPositionText& PositionText)
      : FIn(Binary), FPositionText(PositionText) {
    FStream.SetBytes(Binary);
  }

  TPlaceholderForm Copy() {
    TReader R(FStream);
    R.SetPositionText(FPositionText);
    R.ReadSignature();
    CopyComponent(R, true);
    CopyUpTo(int64_t(FIn.size()));
    for (const std::string& Name : FResult.UnknownClasses) RegisterPlaceholder(Name);
    return std::move(FResult);
  }

private:
  void CopyComponent(TReader& R, bool Root) {
    TFilerFlags Flags;
    int ChildPos;
    R.ReadPrefix(Flags, ChildPos);
    const std::string ClassName = R.ReadStr();
    R.ReadStr();
    const bool Unknown = !Root && !FindClass(ClassName);
    if (Unknown && std::find(FResult.UnknownClasses.begin(), FResult.UnknownClasses.end(), ClassName) ==
                       FResult.UnknownClasses.end())
      FResult.UnknownClasses.push_back(ClassName);
    while (!R.EndOfList()) {
      const int64_t Start = R.Position();
      const std::string Name = R.ReadStr();
      R.SkipValue();
      const bool Kept = std::any_of(PlaceholderProperties.begin(), PlaceholderProperties.end(),
                                    [&Name](std::string_view P) { return SameText(P, Name); });
      if (Unknown && !Kept) Drop(Start, R.Position());
    }
    R.ReadListEnd();
    while (!R.EndOfList()) CopyComponent(R, false);
    R.ReadListEnd();
  }

  // The original's bytes up to Until, from where the last run ended.
  void CopyUpTo(int64_t Until) {
    if (Until > FCopied) {
      FResult.Runs.emplace_back(int64_t(FResult.Binary.size()), FCopied);
      FResult.Binary.insert(FResult.Binary.end(), FIn.begin() + FCopied, FIn.begin() + Until);
    }
    FCopied = Until;
  }
  void Drop(int64_t Start, int64_t End) {
    CopyUpTo(Start);
    FCopied = End;
  }

  static void RegisterPlaceholder(const std::string& ClassName) {
    // The registry keeps the class information for the life of the program.
    static std::deque<TClassInfo> Infos;
    const TClassInfo& Info = Infos.emplace_back(ClassName, &TWinControl::StaticClassInfo());
    RegisterClass(Info, [&Info](TComponent* Owner) -> TComponent* { return new TPlaceholder(Owner, Info); });
  }

  const std::vector<uint8_t>& FIn;
  const TPositionText& FPositionText;
  TMemoryStream FStream;
  TPlaceholderForm FResult;
  int64_t FCopied = 0;  // the original's bytes before this are copied or left out
};

}  // namespace

void TPlaceholder::Paint() {
  TCanvas& C = Canvas();
  TRect R = ClientRect();
  Frame3D(C, R, clBtnShadow, clBtnShadow, 1);
  C.Brush.Style = bsSolid;
  C.Brush.Color = clWindow;
  C.FillRect(R);
  C.Font.Assign(Font());
  C.Brush.Style = bsClear;
  C.TextOut(R.Left + 2, R.Top + 1, Name().empty() ? ClassName() : Name() + ": " + ClassName());
}

int64_t TPlaceholderForm::OriginalOffset(int64_t Offset) const {
  auto It = std::upper_bound(Runs.begin(), Runs.end(), Offset,
                             [](int64_t O, const std::pair<int64_t, int64_t>& Run) { return O < Run.first; });
  if (It == Runs.begin()) return Offset;
  --It;
  return It->second + (Offset - It->first);
}

TPlaceholderForm WithPlaceholders(const std::vector<uint8_t>& Binary, const TPositionText& PositionText) {
  return TPlaceholderCopy(Binary, PositionText).Copy();
}

}  // namespace kalot::programs
