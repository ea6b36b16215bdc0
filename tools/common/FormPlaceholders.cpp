/*
 * Rewrites a binary form so that components of unregistered classes carry only the properties a
 * placeholder reads, and registers a placeholder class for each such class name. TPlaceholderCopy
 * walks the form with a TReader. Drop and CopyUpTo splice the kept byte ranges into the result and
 * record where each run starts in both streams, so OriginalOffset can map a position in the
 * rewritten bytes back to the original for messages. Non-visual components are collected with
 * their places. ShowNonVisual is meant to run after the rewritten form is read, to hide their
 * placeholders and add markers.
 */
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
  TPlaceholderCopy(const std::vector<uint8_t>& Binary, const TPositionText& PositionText, const TComponent* Ancestor)
      : FIn(Binary), FPositionText(PositionText), FAncestor(Ancestor) {
    FStream.SetBytes(Binary);
  }

  TPlaceholderForm Copy() {
    TReader R(FStream);
    R.SetPositionText(FPositionText);
    R.ReadSignature();
    // Passing true as the root flag means the root is never treated as unknown or inherited.
    CopyComponent(R, true, false);
    // Keeps the bytes from the end of the last dropped property to the end of the form.
    CopyUpTo(int64_t(FIn.size()));
    // Registration waits until the walk ends. A name that FindClass already knows, such as a class
    // registered as a placeholder by an earlier call, is not registered again.
    for (const std::string& Name : FResult.UnknownClasses)
      if (!FindClass(Name)) RegisterPlaceholder(Name);
    return std::move(FResult);
  }

private:
  // Lost: inside an inherited component that the ancestor lacks, which a reader skips.
  void CopyComponent(TReader& R, bool Root, bool Lost) {
    TFilerFlags Flags;
    int ChildPos;
    R.ReadPrefix(Flags, ChildPos);
    const std::string ClassName = R.ReadStr();
    const std::string Name = R.ReadStr();
    const bool Inherited = !Root && (Flags & ffInherited);
    // Once a component is lost, every component inside it is lost too.
    Lost = Lost || (Inherited && !(FAncestor && FAncestor->FindComponent(Name)));
    const TClassInfo* Info = FindClass(ClassName);
    // A class already registered as a placeholder counts as unknown again, so reading the same
    // form a second time treats it the same way.
    const bool Unknown = !Root && (!Info || Info->InheritsFrom(TPlaceholder::BaseClassInfo()));
    const bool NonControl = !Root && !Unknown && !Info->InheritsFrom(TControl::StaticClassInfo());
    if (Unknown && !Lost &&
        std::find(FResult.UnknownClasses.begin(), FResult.UnknownClasses.end(), ClassName) ==
            FResult.UnknownClasses.end())
      FResult.UnknownClasses.push_back(ClassName);
    TNonVisualPlace Place{Name};
    bool Sized = false;
    while (!R.EndOfList()) {
      // Start is taken before the property name, so a drop removes the name and its value
      // together.
      const int64_t Start = R.Position();
      const std::string Prop = R.ReadStr();
      const bool IsLeft = SameText(Prop, "Left"), IsTop = SameText(Prop, "Top");
      if ((IsLeft || IsTop) && IsIntegerValue(R.NextValue())) (IsLeft ? Place.Left : Place.Top) = int(R.ReadInteger());
      else R.SkipValue();
      Sized = Sized || SameText(Prop, "Width") || SameText(Prop, "Height");
      const bool Kept = std::any_of(PlaceholderProperties.begin(), PlaceholderProperties.end(),
                                    [&Prop](std::string_view P) { return SameText(P, Prop); });
      // Example: a component of a known non-control class that stores Left 8 and Top 16, while its
      // class publishes neither property, loses both here and keeps them only as Place {Name, 8,
      // 16}.
      if ((Unknown && !Kept) || (NonControl && (IsLeft || IsTop) && !Info->FindProp(Prop))) Drop(Start, R.Position());
    }
    R.ReadListEnd();
    // Inherited components are left to the ancestor. An unknown component stored with Width or
    // Height reads as a visible placeholder and gets no marker.
    if (!Lost && !Inherited && (NonControl || (Unknown && !Sized))) FResult.NonVisual.push_back(Place);
    while (!R.EndOfList()) CopyComponent(R, false, Lost);
    R.ReadListEnd();
  }

  static bool IsIntegerValue(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32; }

  // The original's bytes up to Until, from where the last run ended.
  void CopyUpTo(int64_t Until) {
    // Each run pairs its start in Binary with its start in the original; an empty range adds no
    // run, but FCopied still moves on.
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
    const TClassInfo& Info = Infos.emplace_back(ClassName, &TPlaceholder::BaseClassInfo());
    RegisterClass(Info, [&Info](TComponent* Owner) -> TComponent* { return new TPlaceholder(Owner, Info); });
  }

  // The caller's bytes, which must outlive the copier; WithPlaceholders keeps them alive by using
  // a temporary copier.
  const std::vector<uint8_t>& FIn;
  const TPositionText& FPositionText;
  const TComponent* FAncestor;
  TMemoryStream FStream;
  TPlaceholderForm FResult;
  int64_t FCopied = 0;  // the original's bytes before this are copied or left out
};

// A framed box on the window's face, the text in its top left corner.
void PaintBox(TWinControl& Control, const std::string& Text) {
  TCanvas& C = Control.Canvas();
  TRect R = Control.ClientRect();
  Frame3D(C, R, clBtnShadow, clBtnShadow, 1);
  C.Brush.Style = bsSolid;
  C.Brush.Color = clWindow;
  C.FillRect(R);
  C.Font.Assign(Control.Font());
  C.Brush.Style = bsClear;
  C.TextOut(R.Left + 2, R.Top + 1, Text);
}

}  // namespace

const TClassInfo& TPlaceholder::BaseClassInfo() {
  static const TClassInfo Info{"TPlaceholder",
                               &TWinControl::StaticClassInfo(),
                               {props::Boolean<TControl>("Visible", &TControl::Visible, &TControl::SetVisible, true)}};
  return Info;
}

// An unnamed component shows only its class name.
void TPlaceholder::Paint() { PaintBox(*this, Name().empty() ? ClassName() : Name() + ": " + ClassName()); }

TNonVisualMarker::TNonVisualMarker(TWinControl& Parent, const std::string& Name, int Left, int Top)
    : TWinControl(&Parent), FLabel(Name) {
  // Sized to the name in the design font: the form brings it to its own scale.
  TBitmap Measure;
  Measure.Canvas().Font.Assign(TFont());
  // Example: a name 40 units wide gives a width of 46, and one 10 wide is raised to the minimum of
  // 28; the height is the text height plus 4.
  SetBounds(Left, Top, std::max(28, Measure.Canvas().TextWidth(FLabel) + 6), Measure.Canvas().TextHeight(FLabel) + 4);
  SetParent(&Parent);
}

void TNonVisualMarker::Paint() { PaintBox(*this, FLabel); }

void ShowNonVisual(const TPlaceholderForm& Form, TWinControl& Root) {
  for (const TNonVisualPlace& Each : Form.NonVisual) {
    // Only unknown classes have placeholders to hide. A known non-visual component gets only the
    // marker, which is given Root as its owner.
    if (auto* P = dynamic_cast<TPlaceholder*>(Root.FindComponent(Each.Name))) P->SetVisible(false);
    new TNonVisualMarker(Root, Each.Name, Each.Left, Each.Top);
  }
}

int64_t TPlaceholderForm::OriginalOffset(int64_t Offset) const {
  auto It = std::upper_bound(Runs.begin(), Runs.end(), Offset,
                             [](int64_t O, const std::pair<int64_t, int64_t>& Run) { return O < Run.first; });
  // Example: with Runs {(0,0),(40,52)}, offset 45 falls in the second run and maps to 52 + 5 = 57;
  // an offset before the first run, or any offset when there are no runs, is returned unchanged.
  if (It == Runs.begin()) return Offset;
  --It;
  return It->second + (Offset - It->first);
}

TPlaceholderForm WithPlaceholders(const std::vector<uint8_t>& Binary, const TPositionText& PositionText,
                                  const TComponent* Ancestor) {
  return TPlaceholderCopy(Binary, PositionText, Ancestor).Copy();
}

}  // namespace kalot::programs
