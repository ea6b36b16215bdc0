#include <kalot/vcl/platform/sdl/SdlTexture.h>

#include <algorithm>
#include <string>

#include <kalot/vcl/core/SysUtils.h>

namespace vcl::sdl {

namespace {

// The surface's pixels, 0x00BBGGRR in a 32-bit word, are SDL's XBGR8888; a renderer that
// cannot show that format natively converts it exactly (8 bits a channel both ways).
constexpr Uint32 SurfaceFormat = SDL_PIXELFORMAT_XBGR8888;

// Copies the area R of the surface into the texture.
bool Upload(SDL_Texture* Texture, const TSurface& Surface, const TRect& R) {
  const SDL_Rect Area{R.Left, R.Top, R.Width(), R.Height()};
  return SDL_UpdateTexture(Texture, &Area, Surface.Row(R.Top) + R.Left, int(Surface.Width() * sizeof(uint32_t))) == 0;
}

}  // namespace

TTexturePresenter::TTexturePresenter(SDL_Window* Window) : FRenderer(SDL_CreateRenderer(Window, -1, 0)) {
  if (!FRenderer) throw EInvalidOperation(std::string("no renderer: ") + SDL_GetError());
}

TTexturePresenter::~TTexturePresenter() {
  if (FOverlay) SDL_DestroyTexture(FOverlay);
  if (FFrame) SDL_DestroyTexture(FFrame);
  SDL_DestroyRenderer(FRenderer);
}

bool TTexturePresenter::Fit(SDL_Texture*& Texture, int Width, int Height, bool& Created) {
  int W = 0, H = 0;
  Created = false;
  if (Texture && SDL_QueryTexture(Texture, nullptr, nullptr, &W, &H) == 0 && W == Width && H == Height) return true;
  if (Texture) SDL_DestroyTexture(Texture);
  Created = true;
  Texture = SDL_CreateTexture(FRenderer, SurfaceFormat, SDL_TEXTUREACCESS_STREAMING, Width, Height);
  if (!Texture) return false;
  // One texture pixel to one pixel of the window: no blending, no filtering.
  SDL_SetTextureBlendMode(Texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(Texture, SDL_ScaleModeNearest);
  return true;
}

bool TTexturePresenter::Present(const TSurface& Surface, const TRect& R) {
  const int W = std::max(Surface.Width(), 1), H = std::max(Surface.Height(), 1);
  bool Created;
  if (!Fit(FFrame, W, H, Created)) return false;
  // A new texture (the first, or one of a new size) holds nothing yet: it takes the whole surface.
  const TRect Area = (Created ? TRect{0, 0, W, H} : R).Intersect({0, 0, Surface.Width(), Surface.Height()});
  if (!Area.IsEmpty() && !Upload(FFrame, Surface, Area)) return false;
  return Show();
}

bool TTexturePresenter::ShowOverlay(const TSurface& Box, int X, int Y) {
  if (Box.Width() <= 0 || Box.Height() <= 0) return HideOverlay();
  bool Created;
  if (!Fit(FOverlay, Box.Width(), Box.Height(), Created) || !Upload(FOverlay, Box, {0, 0, Box.Width(), Box.Height()}))
    return false;
  FOverlayAt = {X, Y, Box.Width(), Box.Height()};
  return Show();
}

bool TTexturePresenter::HideOverlay() {
  if (!FOverlay) return true;
  SDL_DestroyTexture(FOverlay);
  FOverlay = nullptr;
  return Show();
}

bool TTexturePresenter::Show() {
  if (!FFrame) return true;  // nothing presented yet
  int W = 0, H = 0;
  SDL_QueryTexture(FFrame, nullptr, nullptr, &W, &H);
  const SDL_Rect Frame{0, 0, W, H};
  // Whatever of the window lies beyond the frame (a window a pixel larger than the form at a
  // scale it cannot divide) is cleared, since a renderer keeps no content between frames.
  if (SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255) != 0 || SDL_RenderClear(FRenderer) != 0 ||
      SDL_RenderCopy(FRenderer, FFrame, &Frame, &Frame) != 0)
    return false;
  if (FOverlay) {
    // The box stays whole inside the frame, moved in from the edges it would cross.
    SDL_Rect At = FOverlayAt;
    At.x = std::max(std::min(At.x, W - At.w), 0);
    At.y = std::max(std::min(At.y, H - At.h), 0);
    if (SDL_RenderCopy(FRenderer, FOverlay, nullptr, &At) != 0) return false;
  }
  SDL_RenderPresent(FRenderer);
  return true;
}

}  // namespace vcl::sdl
