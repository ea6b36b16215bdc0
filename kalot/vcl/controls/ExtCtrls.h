#pragma once
// TPanel, the container with bevelled edges, and the three-dimensional frame it draws.
#include <string>

#include <kalot/vcl/controls/Controls.h>

namespace vcl {

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };
const TEnumInfo& BevelCutInfo();

// Draws Width one-pixel frames inside Rect, from the outside in: TopColor along the top and
// left edges, BottomColor along the right and bottom edges (which take the two corners where
// the colours meet). Rect shrinks by Width on every side.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

class TPanel : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TPanel)
public:
  explicit TPanel(TComponent* AOwner);

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // Also scales BevelWidth (at least 1).
  void ChangeScale(int M, int D) override;

protected:
  // The outer bevel, then the inner one, the face, and the caption centred in what is left.
  void Paint() override;

private:
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  std::string FCaption;
};

}  // namespace vcl
