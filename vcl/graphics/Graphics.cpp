/*
 * Implements colours, rectangles, pixel surfaces, fonts, canvas drawing and bitmaps. A colour with
 * its top bit clear keeps its low 24 bits as RGB. A colour with the top bit set takes its low byte
 * as an index into a fixed palette, and one table maps colour names both ways. Each canvas
 * operation asks the subclass's Bind for a surface, an origin and a clip, and cuts the clip to the
 * surface bounds. It then writes through TPixels or straight into surface rows. TFont publishes
 * its properties through TClassInfo and converts colour and charset names with identifier maps,
 * and TBitmap pairs a surface with a canvas bound to all of it.
 */
#include <kalot/vcl/graphics/Graphics.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include <kalot/vcl/graphics/TextEngine.h>

namespace vcl {

// ---- Colours -------------------------------------------------------------------------------

namespace {

struct TColorName {
  TColor Value;
  const char* Name;
};

// ColorToIdent returns the first entry with an equal value, and IdentToColor the first whose name
// matches without regard to case.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clWindow, "clWindow"},
    {clWindowText, "clWindowText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnHighlight, "clBtnHighlight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// The classic system palette, indexed by the low byte of a system colour.
TColor SystemColor(uint32_t Index) {
  // Any index not listed falls back to 0xC0C0C0.
  switch (Index) {
    case 0x05: return 0xFFFFFF;  // clWindow
    case 0x08: return 0x000000;  // clWindowText
    case 0x0F: return 0xC0C0C0;  // clBtnFace
    case 0x10: return 0x808080;  // clBtnShadow
    case 0x14: return 0xFFFFFF;  // clBtnHighlight
    case 0x17: return 0x000000;  // clInfoText
    case 0x18: return 0xE1FFFF;  // clInfoBk
    default: return 0xC0C0C0;
  }
}

}  // namespace

TColor ColorToRGB(TColor Color) {
  // The top bit marks a system colour, and only its low byte is used: 0x8000000F gives index 0x0F
  // and so 0xC0C0C0. Otherwise the high byte is dropped, so 0x01FF0000 gives 0xFF0000.
  if (Color & 0x80000000u) return SystemColor(Color & 0xFF);
  return Color & 0xFFFFFF;
}

std::optional<std::string> ColorToIdent(TColor Color) {
  for (const TColorName& C : ColorNames)
    if (C.Value == Color) return std::string(C.Name);
  return std::nullopt;
}

std::optional<TColor> IdentToColor(std::string_view Ident) {
  for (const TColorName& C : ColorNames)
    if (SameText(C.Name, Ident)) return C.Value;
  return std::nullopt;
}

TColor StringToColor(std::string_view Text) {
  // Names are tried first, then a decimal number or a hexadecimal one written with "$" or "0x".
  // For example, "$FF" gives 255.
  if (auto C = IdentToColor(Text)) return *C;
  std::string_view Digits = Text;
  int Base = 10;
  if (Digits.starts_with("$")) {
    Digits.remove_prefix(1);
    Base = 16;
  } else if (Digits.starts_with("0x") || Digits.starts_with("0X")) {
    Digits.remove_prefix(2);
    Base = 16;
  }
  int64_t Value = 0;
  auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value, Base);
  // The accepted range runs from INT32_MIN to UINT32_MAX, so signed and unsigned spellings of the
  // same 32 bits both work: "-1" gives 0xFFFFFFFF. An empty string or trailing text such as "12px"
  // throws EConvertError.
  if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size() || Value < INT32_MIN ||
      Value > int64_t(UINT32_MAX))
    throw EConvertError("'" + std::string(Text) + "' is not a valid colour");
  return TColor(uint32_t(Value));
}

// ---- Geometry and surfaces -----------------------------------------------------------------

TRect TRect::Intersect(const TRect& R) const {
  TRect Result{std::max(Left, R.Left), std::max(Top, R.Top), std::min(Right, R.Right), std::min(Bottom, R.Bottom)};
  // Rectangles that do not overlap, or only touch, give a default rectangle instead of an inverted
  // one.
  if (Result.IsEmpty()) return {};
  return Result;
}

TRect TRect::Union(const TRect& R) const {
  // An empty side is ignored, so an empty rectangle far away cannot stretch the union.
  if (IsEmpty()) return R;
  if (R.IsEmpty()) return *this;
  return {std::min(Left, R.Left), std::min(Top, R.Top), std::max(Right, R.Right), std::max(Bottom, R.Bottom)};
}

void TSurface::SetSize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  // The limit is checked before any member changes, so a throw keeps the old size and pixels.
  if (Width > MaxBitmapDimension || Height > MaxBitmapDimension)
    throw EInvalidGraphic("Bitmap of " + std::to_string(Width) + " by " + std::to_string(Height) +
                          " pixels is too large");
  FWidth = Width;
  FHeight = Height;
  // Every resize clears the pixels to 0xFFFFFF. The size_t product keeps a large width times
  // height from overflowing int.
  FPixels.assign(size_t(Width) * size_t(Height), 0xFFFFFF);
}

// ---- Font ----------------------------------------------------------------------------------

namespace {

const TEnumInfo& FontStyleInfo() {
  static const TEnumInfo Info{{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return Info;
}

const TIdentMap& ColorIdents() {
  static const TIdentMap Map{[](int64_t V) { return ColorToIdent(TColor(uint32_t(V))); },
                             [](std::string_view N) -> std::optional<int64_t> {
                               // The value is stored as a signed 32-bit ordinal, so system colours
                               // with the top bit set become negative. The other lambda turns them
                               // back into the same bits through uint32_t.
                               if (auto C = IdentToColor(N)) return int64_t(int32_t(*C));
                               return std::nullopt;
                             }};
  return Map;
}

const TIdentMap& CharsetIdents() {
  static const std::pair<int, const char*> Names[] = {
      {0, "ANSI_CHARSET"},       {1, "DEFAULT_CHARSET"},   {2, "SYMBOL_CHARSET"},   {77, "MAC_CHARSET"},
      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {134, "GB2312_CHARSET"}, {136, "CHINESEBIG5_CHARSET"},
      {161, "GREEK_CHARSET"},    {162, "TURKISH_CHARSET"}, {177, "HEBREW_CHARSET"}, {178, "ARABIC_CHARSET"},
      {186, "BALTIC_CHARSET"},   {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},   {238, "EASTEUROPE_CHARSET"},
      {255, "OEM_CHARSET"}};
  static const TIdentMap Map{[](int64_t V) -> std::optional<std::string> {
                               for (auto& [N, S] : Names)
                                 if (N == V) return std::string(S);
                               return std::nullopt;
                             },
                             [](std::string_view Ident) -> std::optional<int64_t> {
                               for (auto& [N, S] : Names)
                                 if (SameText(S, Ident)) return N;
                               return std::nullopt;
                             }};
  return Map;
}

}  // namespace

const TIdentMap& ColorIdentMap() { return ColorIdents(); }

const TClassInfo& TFont::StaticClassInfo() {
  using namespace vcl::props;
  // Built once, on the first call. Charset and Color take identifiers through their maps as well
  // as plain integers.
  static const TClassInfo Info{"TFont",
                               &TPersistent::StaticClassInfo(),
                               {Integer<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, {}, &CharsetIdents()),
                                Integer<TFont>("Color", &TFont::Color, &TFont::SetColor, {}, &ColorIdents()),
                                Integer<TFont>("Height", &TFont::Height, &TFont::SetHeight),
                                String<TFont>("Name", &TFont::Name, &TFont::SetName),
                                Set<TFont>("Style", FontStyleInfo(), &TFont::Style, &TFont::SetStyle)}};
  return Info;
}

TFont::TFont() = default;

// Copies all five fields and calls Changed once. A source that is not a TFont goes to
// TPersistent::Assign.
void TFont::Assign(const TPersistent& Source) {
  const TFont* F = dynamic_cast<const TFont*>(&Source);
  if (!F) return TPersistent::Assign(Source);
  FName = F->FName;
  FHeight = F->FHeight;
  FColor = F->FColor;
  FStyle = F->FStyle;
  FCharset = F->FCharset;
  Changed();
}

bool TFont::operator==(const TFont& F) const {
  return FName == F.FName && FHeight == F.FHeight && FColor == F.FColor && FStyle == F.FStyle && FCharset == F.FCharset;
}

// ---- Canvas --------------------------------------------------------------------------------

namespace {

vcl::text::TFontKey KeyOf(const TFont& Font) {
  return {Font.Name(), Font.Height(), (Font.Style() & FontStyle(fsBold)) != 0,
          (Font.Style() & FontStyle(fsItalic)) != 0};
}

// The result is masked to 24 bits wherever inverting could set the top byte. An unknown mode
// throws.
uint32_t Combine(TCopyMode Mode, uint32_t S, uint32_t D) {
  switch (Mode) {
    case SRCCOPY: return S;
    case SRCAND: return S & D;
    case SRCPAINT: return S | D;
    case SRCERASE: return S & ~D & 0xFFFFFF;
    case NOTSRCCOPY: return ~S & 0xFFFFFF;
  }
  throw EInvalidOperation("Unsupported copy mode " + std::to_string(Mode));
}

TCanvas::TBinding Clipped(TCanvas::TBinding B) {
  // Cutting the clip to the surface bounds is what keeps the later row and pixel accesses inside
  // the surface.
  B.Clip = B.Clip.Intersect({0, 0, B.Surface->Width(), B.Surface->Height()});
  return B;
}

// The quarter outline of the integer midpoint ellipse with semi-axes A and B, as (dx, dy).
std::vector<TPoint> EllipseQuarter(int64_t A, int64_t B) {
  std::vector<TPoint> Points;
  const int64_t AA = A * A, BB = B * B;
  int64_t DX = 0, DY = B;
  Points.push_back({int(DX), int(DY)});
  int64_t D1 = 4 * BB - 4 * AA * B + AA;
  while (2 * BB * (DX + 1) < AA * (2 * DY - 1)) {
    if (D1 < 0) {
      D1 += 4 * BB * (2 * DX + 3);
    } else {
      D1 += 4 * (BB * (2 * DX + 3) + AA * (2 - 2 * DY));
      --DY;
    }
    ++DX;
    Points.push_back({int(DX), int(DY)});
  }
  int64_t D2 = BB * (2 * DX + 1) * (2 * DX + 1) + 4 * AA * (DY - 1) * (DY - 1) - 4 * AA * BB;
  while (DY > 0) {
    if (D2 < 0) {
      D2 += 4 * (BB * (2 * DX + 2) + AA * (3 - 2 * DY));
      ++DX;
    } else {
      D2 += 4 * AA * (3 - 2 * DY);
    }
    --DY;
    Points.push_back({int(DX), int(DY)});
  }
  // A flat ellipse (one or two rows) degenerates to its whole major axis.
  if (B == 0) Points.back().X = int(A);
  return Points;
}

}  // namespace

TColor TCanvas::Pixel(int X, int Y) { return Pixels().Get(X, Y); }

void TCanvas::SetPixel(int X, int Y, TColor Color) { Pixels().Set(X, Y, Color); }

TCanvas::TPixels TCanvas::Pixels() { return TPixels(Clipped(Bind())); }

void TCanvas::FillRect(const TRect& R) {
  const TPixels P = Pixels();
  const TColor C = ColorToRGB(Brush.Color);
  // Right and Bottom are exclusive, so the last x given to Span is R.Right - 1. Brush.Style is not
  // checked here.
  for (int Y = R.Top; Y < R.Bottom; ++Y) P.Span(R.Left, R.Right - 1, Y, C);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  const int W = X2 - X1, H = Y2 - Y1;
  if (W < 1 || H < 1) return;  // empty or inverted: nothing to draw
  // Two centres, CL/CR and CT/CB, cover even sizes. W=6 gives A=2 with CL=X1+2 and CR=X1+3,
  // spanning X1 to X1+5. W=5 gives CL=CR=X1+2.
  const int A = (W - 1) / 2, B = (H - 1) / 2;
  const int CL = X1 + A, CR = X2 - 1 - A, CT = Y1 + B, CB = Y2 - 1 - B;
  const std::vector<TPoint> Quarter = EllipseQuarter(A, B);
  const TPixels P = Pixels();
  if (Brush.Style != bsClear) {
    const uint32_t Fill = ColorToRGB(Brush.Color);
    // The quarter's points run with dy falling; the last point of each dy has the widest dx.
    for (size_t I = 0; I < Quarter.size(); ++I) {
      if (I + 1 < Quarter.size() && Quarter[I + 1].Y == Quarter[I].Y) continue;
      const int M = Quarter[I].X, DY = Quarter[I].Y;
      P.Span(CL - M, CR + M, CT - DY, Fill);
      P.Span(CL - M, CR + M, CB + DY, Fill);
    }
  }
  const uint32_t Outline = ColorToRGB(Pen.Color);
  for (const TPoint& Q : Quarter) {
    // A flat ellipse draws its whole axis as outline on both centre rows, instead of plotting only
    // its endpoints.
    if (Q.Y == 0 && B == 0 && Q.X == A) {  // the flat case: the whole axis is outline
      P.Span(CL - A, CR + A, CT, Outline);
      P.Span(CL - A, CR + A, CB, Outline);
      continue;
    }
    P.Set(CL - Q.X, CT - Q.Y, Outline);
    P.Set(CR + Q.X, CT - Q.Y, Outline);
    P.Set(CL - Q.X, CB + Q.Y, Outline);
    P.Set(CR + Q.X, CB + Q.Y, Outline);
  }
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& SourceCanvas, const TRect& SourceRect) {
  const TBinding D = Clipped(Bind());
  const TBinding S = Clipped(SourceCanvas.Bind());
  // Nothing is stretched: the smaller of the two sizes is copied.
  const int W = std::min(Dest.Width(), SourceRect.Width()), H = std::min(Dest.Height(), SourceRect.Height());
  if (W <= 0 || H <= 0) return;
  // Surface rectangles of both sides, cut so that every pixel lies inside both clips.
  TRect DR = Bounds(Dest.Left + D.Origin.X, Dest.Top + D.Origin.Y, W, H);
  // The shift maps a destination surface position to its source position. For example, Dest.Left
  // 10 with SourceRect.Left 0 and source origin 5 gives ShiftX -5, so x 10 reads source x 5.
  const int ShiftX = SourceRect.Left + S.Origin.X - DR.Left, ShiftY = SourceRect.Top + S.Origin.Y - DR.Top;
  // The source clip is moved into destination space, so the one rectangle DR keeps both the reads
  // and the writes inside their clips.
  DR = DR.Intersect(D.Clip).Intersect(S.Clip.Offset(-ShiftX, -ShiftY));
  if (DR.IsEmpty()) return;
  const TCopyMode Mode = CopyMode;
  Combine(Mode, 0, 0);  // rejects an unknown mode before anything is written
  // Source and destination may be the same surface: read the source rows first then.
  std::vector<uint32_t> Copy;
  const bool Same = S.Surface == D.Surface;
  // When the surfaces are the same and the areas overlap, copying row by row in place could read
  // pixels already overwritten. A private copy avoids this.
  if (Same) {
    Copy.resize(size_t(DR.Width()) * size_t(DR.Height()));
    for (int Y = DR.Top; Y < DR.Bottom; ++Y) {
      const uint32_t* Src = S.Surface->Row(Y + ShiftY) + DR.Left + ShiftX;
      std::copy(Src, Src + DR.Width(), Copy.data() + size_t(Y - DR.Top) * size_t(DR.Width()));
    }
  }
  for (int Y = DR.Top; Y < DR.Bottom; ++Y) {
    const uint32_t* Src =
        Same ? Copy.data() + size_t(Y - DR.Top) * size_t(DR.Width()) : S.Surface->Row(Y + ShiftY) + DR.Left + ShiftX;
    uint32_t* Dst = D.Surface->Row(Y) + DR.Left;
    // The three common modes work directly on the rows, and every other mode goes through Combine
    // pixel by pixel.
    switch (Mode) {
      case SRCCOPY: std::copy(Src, Src + DR.Width(), Dst); break;
      case SRCAND:
        for (int X = 0; X < DR.Width(); ++X) Dst[X] &= Src[X];
        break;
      case SRCPAINT:
        for (int X = 0; X < DR.Width(); ++X) Dst[X] |= Src[X];
        break;
      default:
        for (int X = 0; X < DR.Width(); ++X) Dst[X] = Combine(Mode, Src[X], Dst[X]);
        break;
    }
  }
}

int TCanvas::TextWidth(std::string_view Text) { return vcl::text::TextWidth(KeyOf(Font), Text); }

int TCanvas::TextHeight(std::string_view Text) { return vcl::text::TextHeight(KeyOf(Font), Text); }

void TCanvas::TextOut(int X, int Y, std::string_view Text) {
  const vcl::text::TFontKey Key = KeyOf(Font);
  // The background box is filled with the brush before the empty check, so even empty text fills
  // its measured box.
  if (Brush.Style != bsClear) FillRect(Bounds(X, Y, vcl::text::TextWidth(Key, Text), vcl::text::TextHeight(Key, Text)));
  if (Text.empty()) return;
  const vcl::text::TCoverage Glyphs = vcl::text::RenderText(Key, Text);
  const TBinding B = Clipped(Bind());
  const uint32_t C = ColorToRGB(Font.Color());
  const uint32_t CR = C & 0xFF, CG = (C >> 8) & 0xFF, CB = (C >> 16) & 0xFF;
  for (int GY = 0; GY < Glyphs.Height; ++GY) {
    // The text is written straight to the surface, so the origin is added here and each pixel is
    // tested against the clip.
    const int SY = Y + Glyphs.Top + GY + B.Origin.Y;
    for (int GX = 0; GX < Glyphs.Width; ++GX) {
      const uint32_t A = Glyphs.Alpha[size_t(GY) * size_t(Glyphs.Width) + size_t(GX)];
      const int SX = X + Glyphs.Left + GX + B.Origin.X;
      if (A == 0 || !B.Clip.Contains(SX, SY)) continue;
      const uint32_t D = B.Surface->Pixel(SX, SY);
      // Blends each of the three low bytes separately, with rounding. A=128, F=255 and Bk=0 give
      // (32640 + 127) / 255 = 128.
      auto Mix = [A](uint32_t F, uint32_t Bk) { return (F * A + Bk * (255 - A) + 127) / 255; };
      B.Surface->SetPixel(SX, SY,
                          Mix(CR, D & 0xFF) | (Mix(CG, (D >> 8) & 0xFF) << 8) | (Mix(CB, (D >> 16) & 0xFF) << 16));
    }
  }
}

// ---- Bitmap --------------------------------------------------------------------------------

namespace {

class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TSurface& Surface) : FSurface(Surface) {}

protected:
  // The bitmap canvas covers its whole surface, with no offset.
  TBinding Bind() override { return {&FSurface, {0, 0}, {0, 0, FSurface.Width(), FSurface.Height()}}; }

private:
  TSurface& FSurface;
};

}  // namespace

// The canvas holds a reference to this bitmap's surface, so it draws into the bitmap's own pixels.
TBitmap::TBitmap() : FCanvas(std::make_unique<TBitmapCanvas>(FSurface)) {}
TBitmap::~TBitmap() = default;

// Only one side changes. SetSize still clears every pixel to 0xFFFFFF.
void TBitmap::SetWidth(int Value) { FSurface.SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { FSurface.SetSize(Width(), Value); }
void TBitmap::SetSize(int Width, int Height) { FSurface.SetSize(Width, Height); }

}  // namespace vcl
