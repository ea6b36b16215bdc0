#pragma once
// Colours, pens, brushes, fonts, canvases and bitmaps.
#include <kalot/vcl/core/Cpp20.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/Classes.h>
#include <kalot/vcl/graphics/TextEngine.h>

namespace vcl {

// ---- Colours -------------------------------------------------------------------------------

// 0x00BBGGRR; a set top byte marks a system colour whose RGB comes from ColorToRGB.
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clWhite = 0xFFFFFF, clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0,
                 clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;

// System colours: index of the classic system colour table in the low byte.
constexpr TColor clScrollBar = 0x80000000, clBackground = 0x80000001, clActiveCaption = 0x80000002,
                 clInactiveCaption = 0x80000003, clMenu = 0x80000004, clWindow = 0x80000005, clWindowFrame = 0x80000006,
                 clMenuText = 0x80000007, clWindowText = 0x80000008, clCaptionText = 0x80000009,
                 clActiveBorder = 0x8000000A, clInactiveBorder = 0x8000000B, clAppWorkSpace = 0x8000000C,
                 clHighlight = 0x8000000D, clHighlightText = 0x8000000E, clBtnFace = 0x8000000F,
                 clBtnShadow = 0x80000010, clGrayText = 0x80000011, clBtnText = 0x80000012,
                 clInactiveCaptionText = 0x80000013, clBtnHighlight = 0x80000014, cl3DDkShadow = 0x80000015,
                 cl3DLight = 0x80000016, clInfoText = 0x80000017, clInfoBk = 0x80000018, clHotLight = 0x8000001A,
                 clGradientActiveCaption = 0x8000001B, clGradientInactiveCaption = 0x8000001C,
                 clMenuHighlight = 0x8000001D, clMenuBar = 0x8000001E, clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// The RGB value a colour draws with: system colours through the classic palette.
TColor ColorToRGB(TColor Color);
// "clTeal" for 0x808000; nothing for a value without a name.
std::optional<std::string> ColorToIdent(TColor Color);
// 0x808000 for "clTeal" (case-insensitive, as identifiers are); nothing for an unknown name.
std::optional<TColor> IdentToColor(std::string_view Ident);
// A colour name or a number: "clTeal", "$808000" (hex 0x00BBGGRR, as forms write it),
// "0x808000", "8421504", or "#008080" (red, green and blue, as on the web: the same teal).
// Throws EConvertError naming the text when it is none of these.
TColor StringToColor(std::string_view Text);
// Every colour name IdentToColor knows, in the library's order.
std::vector<std::string> ColorIdents();
// Colour names for the streaming of colour properties.
const TIdentMap& ColorIdentMap();

inline uint8_t GetRValue(TColor C) { return C & 0xFF; }
inline uint8_t GetGValue(TColor C) { return (C >> 8) & 0xFF; }
inline uint8_t GetBValue(TColor C) { return (C >> 16) & 0xFF; }
inline TColor RGB(uint8_t R, uint8_t G, uint8_t B) { return TColor(R) | (TColor(G) << 8) | (TColor(B) << 16); }

// ---- Geometry ------------------------------------------------------------------------------

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Right and bottom exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
  TRect Offset(int DX, int DY) const { return {Left + DX, Top + DY, Right + DX, Bottom + DY}; }
  TRect Intersect(const TRect& R) const;
  TRect Union(const TRect& R) const;  // empty rectangles are ignored
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return {Left, Top, Right, Bottom}; }
inline TRect Bounds(int Left, int Top, int Width, int Height) { return {Left, Top, Left + Width, Top + Height}; }

// Number * Numerator / Denominator, computed wide and rounded to the nearest integer with
// halves away from zero, held within int: how forms scale their measures. Denominator is not 0.
inline int MulDiv(int Number, int Numerator, int Denominator) {
  int64_t Product = int64_t(Number) * Numerator, Divisor = Denominator;
  if (Divisor < 0) {
    Product = -Product;
    Divisor = -Divisor;
  }
  const int64_t Half = Divisor / 2;
  const int64_t Quotient = (Product >= 0 ? Product + Half : Product - Half) / Divisor;
  return int(std::clamp<int64_t>(Quotient, INT32_MIN, INT32_MAX));
}

// ---- Pixel surface -------------------------------------------------------------------------

// A block of 24-bit pixels, one uint32_t each (0x00BBGGRR, top byte 0). Bitmaps and the
// client areas of forms are surfaces; canvases draw on them.
class TSurface {
public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Resizes and makes every pixel white.
  void SetSize(int Width, int Height);
  bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }
  uint32_t* Row(int Y) { return FPixels.data() + size_t(Y) * size_t(FWidth); }
  const uint32_t* Row(int Y) const { return FPixels.data() + size_t(Y) * size_t(FWidth); }
  uint32_t Pixel(int X, int Y) const { return FPixels[size_t(Y) * size_t(FWidth) + size_t(X)]; }
  void SetPixel(int X, int Y, uint32_t C) { FPixels[size_t(Y) * size_t(FWidth) + size_t(X)] = C; }
  const std::vector<uint32_t>& Pixels() const { return FPixels; }

private:
  int FWidth = 0, FHeight = 0;
  std::vector<uint32_t> FPixels;
};

// Makes the pages of a buffer that is about to be written whole resident with one call, rather
// than one fault per page as the writes reach them; does nothing where the system cannot. A
// fault per page costs more than filling the page.
void PrefaultForWriting(void* Data, size_t Bytes);

// ---- Drawing tools -------------------------------------------------------------------------

enum TBrushStyle : uint8_t { bsSolid, bsClear };
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// A set of font styles. A single style converts to the set holding it, so that
// SetStyle(fsItalic) and SetStyle(fsBold | fsUnderline) mean what they say; a plain number
// does not convert (the bits of a stored set go through the explicit constructor).
class TFontStyles {
public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(TFontStyle Style) : FBits(uint8_t(1u << Style)) {}
  constexpr explicit TFontStyles(int64_t Bits) : FBits(uint8_t(Bits & 0x0F)) {}
  constexpr explicit operator int64_t() const { return FBits; }
  constexpr bool Contains(TFontStyle Style) const { return (FBits >> Style) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TFontStyles operator|(TFontStyles Other) const { return TFontStyles(int64_t(FBits | Other.FBits)); }
  constexpr TFontStyles operator&(TFontStyles Other) const { return TFontStyles(int64_t(FBits & Other.FBits)); }
  constexpr TFontStyles& operator|=(TFontStyles Other) { return *this = *this | Other; }
  constexpr bool operator==(const TFontStyles&) const = default;

private:
  uint8_t FBits = 0;
};
constexpr TFontStyles operator|(TFontStyle A, TFontStyle B) { return TFontStyles(A) | TFontStyles(B); }
constexpr TFontStyles FontStyle(TFontStyle S) { return TFontStyles(S); }
using TFontCharset = uint8_t;
constexpr TFontCharset DEFAULT_CHARSET = 1;

class TPen : public TPersistent {
public:
  TColor Color = clBlack;
};

class TBrush : public TPersistent {
public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TFont : public TPersistent {
public:
  KALOT_DECLARE_CLASS_INFO(TFont)
  TFont();
  // A copy takes the settings, not the change notification of the original's owner.
  TFont(const TFont& Source) : TPersistent() { Assign(Source); }
  TFont& operator=(const TFont& Source) {
    Assign(Source);
    return *this;
  }
  void Assign(const TPersistent& Source) override;

  // Called after each change of a setting (once for Assign), so that a control can repaint.
  TNotifyEvent OnChange;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) {
    FName = Value;
    Changed();
  }
  int Height() const { return FHeight; }
  void SetHeight(int Value) {
    FHeight = Value;
    Changed();
  }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) {
    FColor = Value;
    Changed();
  }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value) {
    FStyle = Value;
    Changed();
  }
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value) {
    FCharset = Value;
    Changed();
  }

  bool operator==(const TFont& F) const;

private:
  void Changed() {
    if (OnChange) OnChange(this);
  }

  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontCharset FCharset = DEFAULT_CHARSET;
};

// ---- Copy modes ----------------------------------------------------------------------------

using TCopyMode = uint32_t;
constexpr TCopyMode SRCCOPY = 0x00CC0020, SRCAND = 0x008800C6, SRCPAINT = 0x00EE0086, SRCERASE = 0x00440328,
                    NOTSRCCOPY = 0x00330008;

// ---- Canvas --------------------------------------------------------------------------------

// Draws on a surface through an origin and a clip rectangle (both in surface coordinates).
// Coordinates given to the canvas are relative to the origin; nothing is drawn outside the
// clip rectangle and nothing is read outside the surface.
class TCanvas : public TPersistent {
public:
  TCanvas() = default;
  virtual ~TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TCopyMode CopyMode = SRCCOPY;

  // Single pixels; writes outside the clip rectangle are ignored, reads outside give
  // 0xFFFFFFFF. For many pixels in a row use Pixels(), which binds the surface once.
  TColor Pixel(int X, int Y);
  void SetPixel(int X, int Y, TColor Color);

  // The surface and placement the canvas draws through; a control's canvas finds its
  // surface when it is used (and raises when it has none).
  struct TBinding {
    TSurface* Surface = nullptr;
    TPoint Origin;  // surface position of canvas (0, 0)
    TRect Clip;  // in surface coordinates, within the surface
  };

  // Direct pixel access for one drawing operation: valid while the canvas's surface and
  // placement stay as they are.
  class TPixels {
  public:
    explicit TPixels(const TBinding& B) : FB(B) {}
    void Set(int X, int Y, TColor Color) const {
      const int SX = X + FB.Origin.X, SY = Y + FB.Origin.Y;
      if (FB.Clip.Contains(SX, SY)) FB.Surface->SetPixel(SX, SY, (Color & 0xFF000000u) ? ColorToRGB(Color) : Color);
    }
    // Columns X1..X2 (inclusive) of row Y.
    void Span(int X1, int X2, int Y, TColor Color) const {
      const int SY = Y + FB.Origin.Y;
      if (SY < FB.Clip.Top || SY >= FB.Clip.Bottom) return;
      const int SX1 = std::max(X1 + FB.Origin.X, FB.Clip.Left);
      const int SX2 = std::min(X2 + FB.Origin.X, FB.Clip.Right - 1);
      if (SX1 > SX2) return;
      std::fill(FB.Surface->Row(SY) + SX1, FB.Surface->Row(SY) + SX2 + 1, ColorToRGB(Color));
    }
    // The writable area in canvas coordinates.
    TRect Bounds() const { return FB.Clip.Offset(-FB.Origin.X, -FB.Origin.Y); }
    TColor Get(int X, int Y) const {
      const int SX = X + FB.Origin.X, SY = Y + FB.Origin.Y;
      return FB.Clip.Contains(SX, SY) ? FB.Surface->Pixel(SX, SY) : 0xFFFFFFFFu;
    }

  private:
    TBinding FB;
  };
  TPixels Pixels();

  void FillRect(const TRect& R);
  // The focus cue: every other dot along the edges of R in Color, dots and lines of Size
  // pixels.
  void DrawFocusDots(const TRect& R, int Size, TColor Color);
  // The ellipse that fits in columns X1..X2-1 and rows Y1..Y2-1: outline with the pen, inside
  // with the brush (outline only with a clear brush).
  void Ellipse(int X1, int Y1, int X2, int Y2);
  // Copies Source's rectangle SourceRect onto Dest of this canvas, combining by CopyMode.
  // Both rectangles have the same size (no stretching); the copy is clipped to both surfaces.
  void CopyRect(const TRect& Dest, TCanvas& SourceCanvas, const TRect& SourceRect);

  // The direction TextOut and TextLayout lay a line out in: by default that of its first
  // strong character.
  text::TTextDirection TextDirection = text::TTextDirection::Auto;
  int TextWidth(std::string_view Text);
  int TextHeight(std::string_view Text);
  // (X, Y) is the top-left of the text cell. A solid brush fills the cell first.
  void TextOut(int X, int Y, std::string_view Text);
  // The line's glyphs as TextOut places them, for carets, selections and hit tests.
  text::TLineLayout TextLayout(std::string_view Text);

protected:
  virtual TBinding Bind() = 0;
};

// The lines of a text: it breaks at carriage returns and line feeds (CR LF counts once).
std::vector<std::string> TextLines(std::string_view Text);

// ---- Bitmap --------------------------------------------------------------------------------

class TBitmap : public TPersistent {
public:
  TBitmap();
  ~TBitmap() override;

  int Width() const { return FSurface.Width(); }
  int Height() const { return FSurface.Height(); }
  // Setting either dimension resizes the bitmap and makes it white.
  void SetWidth(int Value);
  void SetHeight(int Value);
  void SetSize(int Width, int Height);
  bool Empty() const { return Width() == 0 || Height() == 0; }
  TCanvas& Canvas() { return *FCanvas; }
  TSurface& Surface() { return FSurface; }
  const TSurface& Surface() const { return FSurface; }

  // 24-bit bottom-up bitmap file; an empty bitmap writes and reads zero bytes.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);

private:
  TSurface FSurface;
  std::unique_ptr<TCanvas> FCanvas;
};

// The largest bitmap dimension the library creates or reads; guards against absurd sizes.
constexpr int MaxBitmapDimension = 32768;

}  // namespace vcl
