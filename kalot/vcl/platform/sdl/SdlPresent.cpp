#include <kalot/vcl/platform/sdl/SdlPresent.h>

#include <algorithm>

namespace vcl::sdl {

SDL_Rect Blit(const TSurface& From, SDL_Surface* To, TRect R) {
  R = R.Intersect({0, 0, std::min(From.Width(), To->w), std::min(From.Height(), To->h)});
  if (R.IsEmpty() || (SDL_MUSTLOCK(To) && SDL_LockSurface(To) != 0)) return {0, 0, 0, 0};
  const SDL_PixelFormat* F = To->format;
  const int BytesPerPixel = F->BytesPerPixel;
  // The usual screen formats, 32 bits with 8-bit channels, are packed here as SDL_MapRGB packs
  // them (opaque alpha included), without a call per pixel.
  const bool Packed32 = BytesPerPixel == 4 && !F->palette && F->Rloss == 0 && F->Gloss == 0 && F->Bloss == 0;
  // Copies of the format's fields, which the stores below could otherwise change for all the
  // compiler knows; with them the loop vectorises.
  const unsigned Rshift = F->Rshift, Gshift = F->Gshift, Bshift = F->Bshift;
  const uint32_t Amask = F->Amask;
  for (int Y = R.Top; Y < R.Bottom; ++Y) {
    const uint32_t* Source = From.Row(Y);
    auto* Line = static_cast<uint8_t*>(To->pixels) + ptrdiff_t(Y) * To->pitch;
    if (Packed32) {
      auto* Out = reinterpret_cast<uint32_t*>(Line);
      for (int X = R.Left; X < R.Right; ++X) {
        const uint32_t C = Source[X];
        Out[X] = ((C & 0xFF) << Rshift) | (((C >> 8) & 0xFF) << Gshift) | (((C >> 16) & 0xFF) << Bshift) | Amask;
      }
      continue;
    }
    for (int X = R.Left; X < R.Right; ++X) {
      const uint32_t C = Source[X];
      const uint32_t P = SDL_MapRGB(F, C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
      if (BytesPerPixel == 4) reinterpret_cast<uint32_t*>(Line)[X] = P;
      else if (BytesPerPixel == 2) reinterpret_cast<uint16_t*>(Line)[X] = uint16_t(P);
      else if (BytesPerPixel == 3) {
        // Three bytes in the machine's order (little-endian here), as SDL_MapRGB packs them.
        Line[X * 3] = uint8_t(P);
        Line[X * 3 + 1] = uint8_t(P >> 8);
        Line[X * 3 + 2] = uint8_t(P >> 16);
      } else {
        Line[X] = uint8_t(P);
      }
    }
  }
  if (SDL_MUSTLOCK(To)) SDL_UnlockSurface(To);
  return {R.Left, R.Top, R.Width(), R.Height()};
}

}  // namespace vcl::sdl
