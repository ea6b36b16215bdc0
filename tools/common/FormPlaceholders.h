#pragma once
// Components of classes that a tool does not know, read as placeholders: a box of the stored
// bounds labelled with the component's name and class, so that the rest of the form reads
// and draws as a program that knows every class would show it. Internal, not installed.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/controls/Controls.h>

namespace kalot::programs {

// The placeholder of one component: it reports the stored class name and draws a framed box
// with "Name: Class" in its top left corner; components stored inside it become its children.
class TPlaceholder : public vcl::TWinControl {
public:
  TPlaceholder(vcl::TComponent* AOwner, const vcl::TClassInfo& Info) : vcl::TWinControl(AOwner), FInfo(Info) {}
  const vcl::TClassInfo& ClassInfo() const override { return FInfo; }

protected:
  void Paint() override;

private:
  const vcl::TClassInfo& FInfo;
};

// A binary form whose components of unregistered classes (all but the root) keep only what a
// placeholder reads, their bounds and visibility, with the offsets of the original.
struct TPlaceholderForm {
  std::vector<uint8_t> Binary;
  std::vector<std::string> UnknownClasses;  // in the order first met
  // The offset in the original form of an offset in Binary.
  int64_t OriginalOffset(int64_t Offset) const;

  // Where each copied run of bytes starts: in Binary, and in the original form.
  std::vector<std::pair<int64_t, int64_t>> Runs;
};

// Reads the form by syntax (EReadError naming the place of a fault, as PositionText names an
// offset) and registers a placeholder class under each class name that the class registry
// does not know.
using TPositionText = std::function<std::string(int64_t Offset)>;
TPlaceholderForm WithPlaceholders(const std::vector<uint8_t>& Binary, const TPositionText& PositionText);

}  // namespace kalot::programs
