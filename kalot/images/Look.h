#pragma once
// The look of a dome button: the values that make its two pictures, and the function that
// builds the pictures from them. A TKalotButton builds its images through it; a program that
// wants a button's pictures without a button uses it directly.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <string>

#include <kalot/vcl/core/UITypes.h>
#include <kalot/vcl/graphics/Graphics.h>

namespace kalot {

enum TKalotBevel : uint8_t { kbNone = 0, kbLowered = 1, kbRaised = 2 };

// Wider rings than any bitmap can hold are refused like widths below 1.
constexpr int MaxBevelWidth = vcl::MaxBitmapDimension;

// The defaults are those of a new button.
struct TKalotLook {
  int Width = 0, Height = 0;
  vcl::TColor ColorDark = vcl::clGray;
  vcl::TColor ColorBright = vcl::clWhite;
  TKalotBevel BevelOuter = kbLowered;
  TKalotBevel BevelInner = kbNone;
  int BevelWidth = 1;  // of each ring, 1 to MaxBevelWidth
  vcl::TBorderStyle BorderStyle = vcl::bsNone;  // bsSingle draws the border
  vcl::TColor BorderColor = vcl::clGray;
  std::string Caption;
  vcl::TFont Font;
  // The direction the caption reads in: by default that of its first strong character.
  vcl::text::TTextDirection CaptionDirection = vcl::text::TTextDirection::Auto;
};

// Builds the released and the pressed picture of a look, each Width by Height pixels; the
// bitmaps are resized as needed. Throws vcl::EInvalidOperation, naming the value, for a size
// below 2 by 2 pixels or a bevel width outside 1..MaxBevelWidth, and for one bitmap given as
// both pictures. The same look gives the same pixels on every machine and every run.
void BuildImages(const TKalotLook& Look, vcl::TBitmap& Released, vcl::TBitmap& Pressed);

}  // namespace kalot
