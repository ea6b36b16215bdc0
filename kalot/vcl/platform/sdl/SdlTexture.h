#pragma once
// Putting a form's pixels on the screen through SDL's renderer, for video drivers that give a
// window no framebuffer of its own (Wayland): a streaming texture of the form's size, copied
// to the window one texture pixel to one screen pixel, whichever renderer SDL picks (OpenGL,
// OpenGL ES or its software renderer).
#include <SDL.h>

#include <kalot/vcl/graphics/Graphics.h>

namespace vcl::sdl {

class TTexturePresenter {
public:
  // A renderer for the window; raises EInvalidOperation with SDL's reason when it has none.
  explicit TTexturePresenter(SDL_Window* Window);
  ~TTexturePresenter();
  TTexturePresenter(const TTexturePresenter&) = delete;
  TTexturePresenter& operator=(const TTexturePresenter&) = delete;

  // Takes the area R of the surface into the texture and shows the whole frame; false (with
  // SDL's error set) when the renderer failed.
  bool Present(const TSurface& Surface, const TRect& R);
  // A box shown over the frame with its top-left corner at (X, Y) (the hint), moved in where
  // it would cross the frame's edges; it stays until HideOverlay, above every frame presented
  // meanwhile.
  bool ShowOverlay(const TSurface& Box, int X, int Y);
  bool HideOverlay();

private:
  // Makes Texture a streaming texture of the given size (Created: a new one); false when SDL
  // cannot.
  bool Fit(SDL_Texture*& Texture, int Width, int Height, bool& Created);
  bool Show();

  SDL_Renderer* FRenderer;
  SDL_Texture* FFrame = nullptr;
  SDL_Texture* FOverlay = nullptr;
  SDL_Rect FOverlayAt{0, 0, 0, 0};
};

}  // namespace vcl::sdl
