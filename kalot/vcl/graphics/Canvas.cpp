// Drawing on a surface: pixels, rectangles, the midpoint ellipse, copies and text.
#include <kalot/vcl/graphics/Graphics.h>

#include <algorithm>

#include <kalot/vcl/graphics/TextEngine.h>

namespace vcl {

namespace {

// The key holds only name, height, bold and italic, so colour, underline, strikeout and charset
// never reach the text engine from this canvas.
vcl::text::TFontKey KeyOf(const TFont& Font) {
  return {Font.Name(), Font.Height(), Font.Style().Contains(fsBold), Font.Style().Contains(fsItalic)};
}

// Applies a copy mode to one source and one destination pixel. The inverting modes mask to 24 bits
// so the top byte stays zero; for example, SRCERASE with S 0xFF and D 0x0F gives 0xF0. An unknown
// mode throws.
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

// Cuts the clip to the surface bounds, so later accesses through the binding stay inside the pixel
// array.
TCanvas::TBinding Clipped(TCanvas::TBinding B) {
  B.Clip = B.Clip.Intersect({0, 0, B.Surface->Width(), B.Surface->Height()});
  return B;
}

// The quarter outline of the integer midpoint ellipse with semi-axes A and B, as (dx, dy).
std::vector<TPoint> EllipseQuarter(int64_t A, int64_t B) {
  std::vector<TPoint> Points;
  // Squares are taken in 64 bits, and both decision values are scaled by 4 to stay whole. The
  // first loop steps dx every time while the curve is flatter than 45 degrees; the second loop
  // steps dy every time. For A 2, B 1 the points are (0,1), (1,1), (2,0).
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
  // With B 0 neither loop runs, so the only point is (A,0), which Ellipse draws as full spans.
  return Points;
}

}  // namespace

// Binds and clips on every call; a read outside the clip gives 0xFFFFFFFF.
TColor TCanvas::Pixel(int X, int Y) { return Pixels().Get(X, Y); }

void TCanvas::SetPixel(int X, int Y, TColor Color) { Pixels().Set(X, Y, Color); }

TCanvas::TPixels TCanvas::Pixels() { return TPixels(Clipped(Bind())); }

// Right and Bottom are exclusive, hence R.Right - 1 for Span's inclusive end; an empty or inverted
// rectangle draws nothing.
void TCanvas::FillRect(const TRect& R) {
  const TPixels P = Pixels();
  const TColor C = ColorToRGB(Brush.Color);
  for (int Y = R.Top; Y < R.Bottom; ++Y) P.Span(R.Left, R.Right - 1, Y, C);
}

// Dots follow a checkerboard of Size-pixel blocks in canvas coordinates, so adjoining edges share
// one pattern. Each band is Size pixels thick, and corners drawn twice get the same value.
void TCanvas::DrawFocusDots(const TRect& R, int Size, TColor Color) {
  if (R.IsEmpty() || Size < 1) return;
  const TPixels P = Pixels();
  const auto Dot = [&](int X, int Y) {
    if ((X / Size + Y / Size) % 2 == 0) P.Set(X, Y, Color);
  };
  for (int X = R.Left; X < R.Right; ++X)
    for (int Y = 0; Y < Size; ++Y) {
      Dot(X, R.Top + Y);
      Dot(X, R.Bottom - 1 - Y);
    }
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = 0; X < Size; ++X) {
      Dot(R.Left + X, Y);
      Dot(R.Right - 1 - X, Y);
    }
}

// A and B are the semi-axes. For an even size the centre spans two columns or rows: X1 0, X2 4
// gives A 1, CL 1, CR 2. Quarter points are mirrored leftward from CL and rightward from CR.
void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  const int W = X2 - X1, H = Y2 - Y1;
  if (W < 1 || H < 1) return;  // empty or inverted: nothing to draw
  const int A = (W - 1) / 2, B = (H - 1) / 2;
  const int CL = X1 + A, CR = X2 - 1 - A, CT = Y1 + B, CB = Y2 - 1 - B;
  const std::vector<TPoint> Quarter = EllipseQuarter(A, B);
  const TPixels P = Pixels();
  if (Brush.Style != bsClear) {
    const uint32_t Fill = ColorToRGB(Brush.Color);
    // The quarter's points run with dy falling; the last point of each dy has the widest dx.
    for (size_t I = 0; I < Quarter.size(); ++I) {
      // With the quarter (0,1), (1,1), (2,0), this keeps (1,1) and (2,0). That gives a span of
      // half-width 1 for dy 1 and one of half-width 2 for dy 0, each drawn above CT and below CB.
      if (I + 1 < Quarter.size() && Quarter[I + 1].Y == Quarter[I].Y) continue;
      const int M = Quarter[I].X, DY = Quarter[I].Y;
      P.Span(CL - M, CR + M, CT - DY, Fill);
      P.Span(CL - M, CR + M, CB + DY, Fill);
    }
  }
  // The outline is drawn after the fill, so it covers the fill's edge pixels.
  const uint32_t Outline = ColorToRGB(Pen.Color);
  for (const TPoint& Q : Quarter) {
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

// W and H are the smaller of the two rectangles' sizes; the work below is in destination surface
// coordinates.
void TCanvas::CopyRect(const TRect& Dest, TCanvas& SourceCanvas, const TRect& SourceRect) {
  const TBinding D = Clipped(Bind());
  const TBinding S = Clipped(SourceCanvas.Bind());
  const int W = std::min(Dest.Width(), SourceRect.Width()), H = std::min(Dest.Height(), SourceRect.Height());
  if (W <= 0 || H <= 0) return;
  // Surface rectangles of both sides, cut so that every pixel lies inside both clips.
  TRect DR = Bounds(Dest.Left + D.Origin.X, Dest.Top + D.Origin.Y, W, H);
  // Destination pixel (x, y) reads source pixel (x + ShiftX, y + ShiftY).
  const int ShiftX = SourceRect.Left + S.Origin.X - DR.Left, ShiftY = SourceRect.Top + S.Origin.Y - DR.Top;
  // The negative shift moves the source clip into destination coordinates, so DR keeps only pixels
  // inside both clips. For example, a source clip 0..100 with ShiftX 10 becomes -10..90.
  DR = DR.Intersect(D.Clip).Intersect(S.Clip.Offset(-ShiftX, -ShiftY));
  if (DR.IsEmpty()) return;
  const TCopyMode Mode = CopyMode;
  // Combine throws for an unknown mode; calling it with zeros checks the mode before any row
  // changes.
  Combine(Mode, 0, 0);  // rejects an unknown mode before anything is written
  // Source and destination may be the same surface: read the source rows first then.
  std::vector<uint32_t> Copy;
  // On one surface, overlapping rectangles would read pixels already overwritten, so the source
  // block is buffered first.
  const bool Same = S.Surface == D.Surface;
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
    // The common modes get direct loops; the others go through Combine pixel by pixel.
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

// Each CR, LF or CR LF ends a line. So "a\r\nb\n" gives "a", "b", ""; empty text gives one empty
// line; LF CR counts as two breaks.
std::vector<std::string> TextLines(std::string_view Text) {
  std::vector<std::string> Lines;
  for (size_t Start = 0;;) {
    const size_t Break = Text.find_first_of("\r\n", Start);
    Lines.emplace_back(Text.substr(Start, Break == std::string_view::npos ? std::string_view::npos : Break - Start));
    if (Break == std::string_view::npos) return Lines;
    Start = Break + 1;
    if (Text[Break] == '\r' && Start < Text.size() && Text[Start] == '\n') ++Start;
  }
}

int TCanvas::TextWidth(std::string_view Text) { return vcl::text::TextWidth(KeyOf(Font), Text); }

text::TLineLayout TCanvas::TextLayout(std::string_view Text) {
  return vcl::text::LayOutLine(KeyOf(Font), Text, TextDirection);
}

int TCanvas::TextHeight(std::string_view Text) { return vcl::text::TextHeight(KeyOf(Font), Text); }

// A solid brush fills the cell even for empty text. Each coverage value blends the font colour
// over the surface pixel, with Glyphs.Left and Glyphs.Top placing the block relative to (X, Y).
void TCanvas::TextOut(int X, int Y, std::string_view Text) {
  const vcl::text::TFontKey Key = KeyOf(Font);
  if (Brush.Style != bsClear) FillRect(Bounds(X, Y, vcl::text::TextWidth(Key, Text), vcl::text::TextHeight(Key, Text)));
  if (Text.empty()) return;
  const vcl::text::TCoverage Glyphs = vcl::text::RenderText(Key, Text, TextDirection);
  const TBinding B = Clipped(Bind());
  const uint32_t C = ColorToRGB(Font.Color());
  // The colour is 0x00BBGGRR, so red is the low byte.
  const uint32_t CR = C & 0xFF, CG = (C >> 8) & 0xFF, CB = (C >> 16) & 0xFF;
  for (int GY = 0; GY < Glyphs.Height; ++GY) {
    const int SY = Y + Glyphs.Top + GY + B.Origin.Y;
    for (int GX = 0; GX < Glyphs.Width; ++GX) {
      const uint32_t A = Glyphs.Alpha[size_t(GY) * size_t(Glyphs.Width) + size_t(GX)];
      const int SX = X + Glyphs.Left + GX + B.Origin.X;
      // B.Clip already lies within the surface, so this test also keeps the reads in range.
      if (A == 0 || !B.Clip.Contains(SX, SY)) continue;
      const uint32_t D = B.Surface->Pixel(SX, SY);
      // A rounded per-channel blend: for example, alpha 128 with foreground 255 over 0 gives
      // (255*128 + 127) / 255 = 128.
      auto Mix = [A](uint32_t F, uint32_t Bk) { return (F * A + Bk * (255 - A) + 127) / 255; };
      B.Surface->SetPixel(SX, SY,
                          Mix(CR, D & 0xFF) | (Mix(CG, (D >> 8) & 0xFF) << 8) | (Mix(CB, (D >> 16) & 0xFF) << 16));
    }
  }
}

}  // namespace vcl
