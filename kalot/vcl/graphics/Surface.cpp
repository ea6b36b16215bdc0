// Rectangles and the pixel surfaces everything draws on.
#include <kalot/vcl/graphics/Graphics.h>

#include <algorithm>

namespace vcl {

TRect TRect::Intersect(const TRect& R) const {
  TRect Result{std::max(Left, R.Left), std::max(Top, R.Top), std::min(Right, R.Right), std::min(Bottom, R.Bottom)};
  if (Result.IsEmpty()) return {};
  return Result;
}

TRect TRect::Union(const TRect& R) const {
  if (IsEmpty()) return R;
  if (R.IsEmpty()) return *this;
  return {std::min(Left, R.Left), std::min(Top, R.Top), std::max(Right, R.Right), std::max(Bottom, R.Bottom)};
}

void TSurface::SetSize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width > MaxBitmapDimension || Height > MaxBitmapDimension)
    throw EInvalidGraphic("Bitmap of " + std::to_string(Width) + " by " + std::to_string(Height) +
                          " pixels is too large: a bitmap is at most " + std::to_string(MaxBitmapDimension) + " by " +
                          std::to_string(MaxBitmapDimension));
  FWidth = Width;
  FHeight = Height;
  FPixels.assign(size_t(Width) * size_t(Height), 0xFFFFFF);
}

}  // namespace vcl
