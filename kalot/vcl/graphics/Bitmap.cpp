// Bitmaps: a surface with a canvas.
#include <kalot/vcl/graphics/Graphics.h>

namespace vcl {

namespace {

// A canvas that always draws on one bitmap's surface.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TSurface& Surface) : FSurface(Surface) {}

protected:
  // Binds to the whole surface at the origin, reading the size at each bind, so a resized bitmap
  // is drawn on in full.
  TBinding Bind() override { return {&FSurface, {0, 0}, {0, 0, FSurface.Width(), FSurface.Height()}}; }

private:
  TSurface& FSurface;
};

}  // namespace

TBitmap::TBitmap() : FCanvas(std::make_unique<TBitmapCanvas>(FSurface)) {}
TBitmap::~TBitmap() = default;

// Changes one dimension and keeps the other as it is.
void TBitmap::SetWidth(int Value) { FSurface.SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { FSurface.SetSize(Width(), Value); }
void TBitmap::SetSize(int Width, int Height) { FSurface.SetSize(Width, Height); }

}  // namespace vcl
