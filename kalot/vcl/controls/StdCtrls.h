#pragma once
// TEdit, the one-line text field.
#include <string>

#include <kalot/vcl/controls/Controls.h>

namespace vcl {

// Shows one line of text in a sunken field. The text can always be set from code; ReadOnly
// only concerns the user, who has no way to type here yet.
class TEdit : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TEdit)
public:
  explicit TEdit(TComponent* AOwner);

  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  void Clear() { SetText(""); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

  // Where the text is drawn: the field inside its border of two frames, less a margin (at
  // scale 1 each frame and the margin are one pixel wide).
  TRect TextRect() const;
  // Also scales the frames and the margin (at least a pixel each).
  void ChangeScale(int M, int D) override;

protected:
  // The sunken border, the face in Color and the text: left-aligned and vertically centred
  // while it fits, else moved left so that its end stays in view; clipped to TextRect.
  void Paint() override;

private:
  std::string FText;
  bool FReadOnly = false;
  int FFrameWidth = 1;
  int FTextMargin = 1;
};

}  // namespace vcl
