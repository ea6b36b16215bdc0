#pragma once
// Components of classes that a tool does not know, read as placeholders: a box of the stored
// bounds labelled with the component's name and class, so that the rest of the form reads
// and draws as a program that knows every class would show it. Non-visual components (those
// of classes that are no controls, and unknown ones stored without a size) are shown as form
// designers show them: a small framed box with the name at their place. Internal, not
// installed.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/controls/Controls.h>

namespace kalot::programs {

// The placeholder of one component: it reports the stored class name and draws a framed box
// with "Name: Class" in its top left corner; components stored inside it become its children.
// It publishes the properties it keeps (Left, Top, Width, Height, Visible).
class TPlaceholder : public vcl::TWinControl {
public:
  TPlaceholder(vcl::TComponent* AOwner, const vcl::TClassInfo& Info) : vcl::TWinControl(AOwner), FInfo(Info) {}
  const vcl::TClassInfo& ClassInfo() const override { return FInfo; }
  // The base of every placeholder's class information.
  static const vcl::TClassInfo& BaseClassInfo();

protected:
  void Paint() override;

private:
  const vcl::TClassInfo& FInfo;
};

// A non-visual component's marker: a small framed box holding the name, placed in design
// units at Left, Top of Parent.
class TNonVisualMarker : public vcl::TWinControl {
public:
  TNonVisualMarker(vcl::TWinControl& Parent, const std::string& Name, int Left, int Top);

protected:
  void Paint() override;

private:
  std::string FLabel;
};

// A non-visual component of the form, with its place.
struct TNonVisualPlace {
  std::string Name;
  int Left = 0, Top = 0;
};

// A binary form whose components of unregistered classes (all but the root) keep only what a
// placeholder reads, their bounds and visibility, with the offsets of the original.
struct TPlaceholderForm {
  std::vector<uint8_t> Binary;
  std::vector<std::string> UnknownClasses;  // in the order first met
  // Non-visual components, to be shown by markers once the form is read: those of unknown
  // classes are read as hidden placeholders, those of known classes keep their place only
  // here when their class publishes none.
  std::vector<TNonVisualPlace> NonVisual;
  // The offset in the original form of an offset in Binary.
  int64_t OriginalOffset(int64_t Offset) const;

  // Where each copied run of bytes starts: in Binary, and in the original form.
  std::vector<std::pair<int64_t, int64_t>> Runs;
};

// Reads the form by syntax (EReadError naming the place of a fault, as PositionText names an
// offset) and registers a placeholder class under each class name that the class registry
// does not know. Ancestor, when given, holds the components read from the forms this one
// inherits from: classes inside an inherited component that it lacks are not counted, as a
// lenient reader skips them.
using TPositionText = std::function<std::string(int64_t Offset)>;
TPlaceholderForm WithPlaceholders(const std::vector<uint8_t>& Binary, const TPositionText& PositionText,
                                  const vcl::TComponent* Ancestor = nullptr);

// Hides the placeholders of non-visual components and puts a marker for every non-visual
// component of Form on Root.
void ShowNonVisual(const TPlaceholderForm& Form, vcl::TWinControl& Root);

}  // namespace kalot::programs
