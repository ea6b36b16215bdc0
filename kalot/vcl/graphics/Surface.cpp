// Rectangles and the pixel surfaces everything draws on.
#include <kalot/vcl/graphics/Graphics.h>

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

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

void PrefaultForWriting(void* Data, size_t Bytes) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));
  // Only the whole pages inside the buffer: the others may belong to someone else.
  const uintptr_t First = (uintptr_t(Data) + Page - 1) & ~(Page - 1);
  const uintptr_t End = (uintptr_t(Data) + Bytes) & ~(Page - 1);
  if (End > First) madvise(reinterpret_cast<void*>(First), End - First, MADV_POPULATE_WRITE);
#else
  (void)Data;
  (void)Bytes;
#endif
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
  const size_t Count = size_t(Width) * size_t(Height);
  // A new block of a few pages or more (a window's client area, a button's pictures) is
  // mostly fresh from the system, each page faulted in by the fill below unless made
  // resident first.
  constexpr size_t FewPagesOfPixels = 1 << 11;
  if (Count > FPixels.capacity() && Count >= FewPagesOfPixels) {
    std::vector<uint32_t> Pixels;
    Pixels.reserve(Count);
    PrefaultForWriting(Pixels.data(), Count * sizeof(uint32_t));
    FPixels.swap(Pixels);
  }
  FPixels.assign(Count, 0xFFFFFF);
}

}  // namespace vcl
