// kalot-render: builds the released and pressed images of a dome button with the given
// properties and writes them as .bmp (exactly as built) or .png files, raw or painted over a
// backdrop as the button shows them.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/graphics/Graphics.h>
#include <kalot/KalotBtn.h>

#include "CommandLine.h"
#include "OutputFile.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::programs;

namespace {

// These bound the option values. MaxSize limits each side in ParseSize and MaxFontHeight limits
// --font-height in both signs. MaxZoom caps --zoom, although CheckRequired may still refuse a
// smaller zoom once it is multiplied by the size.
constexpr int MaxSize = 4096;
constexpr int MaxFontHeight = 2048;
constexpr int MaxZoom = 16;

// Ties the "1 to 32768" in the usage text to MaxBevelWidth, so a change of the constant fails the
// build until the help is updated too.
static_assert(MaxBevelWidth == 32768, "the usage below names the largest bevel width");
constexpr const char* Usage =
    "Usage: kalot-render --size WxH [options]\n"
    "Builds the released and pressed images of a dome button and writes them to files.\n"
    "\n"
    "  --size WxH                 size of the button in pixels, 2 to 4096 each (required)\n"
    "  --color-dark C             dark colour of the dome (default clGray)\n"
    "  --color-bright C           bright colour of the dome (default clWhite)\n"
    "  --bevel-outer none|lowered|raised   outer bevel ring (default lowered)\n"
    "  --bevel-inner none|lowered|raised   inner bevel ring (default none)\n"
    "  --bevel-width N            width of each ring, 1 to 32768 (default 1)\n"
    "  --border none|single       border ellipse (default none)\n"
    "  --border-color C           colour of the border (default clGray)\n"
    "  --caption TEXT             caption (default none)\n"
    "  --font-name NAME           font family (default MS Sans Serif)\n"
    "  --font-height N            font height: negative for the character height in pixels\n"
    "  --font-color C             caption colour (default clWindowText)\n"
    "  --font-style bold,italic   font style, a comma-separated list (may be empty)\n"
    "  --caption-direction auto|ltr|rtl   the direction the caption reads in (default auto:\n"
    "                             that of its first strong character)\n"
    "  --out-released FILE        write the released image (.bmp or .png; - for standard output)\n"
    "  --out-pressed FILE         write the pressed image (.bmp or .png; - for standard output)\n"
    "  --format bmp|png           the format of every output, whatever its name says\n"
    "                             (default: by the name's extension; png for standard output)\n"
    "  --backdrop C               write the images as painted over this colour instead of raw\n"
    "  --alpha                    PNG with an alpha channel: the pixels the button paints are\n"
    "                             opaque, the corners outside its ellipse transparent\n"
    "  --zoom N                   write each pixel as N by N pixels, 1 to 16 (default 1)\n"
    "  --help                     show this help\n"
    "  --version                  show the version\n"
    "\n"
    "Colours are names (clTeal), #rrggbb as on the web (#008080), numbers as 0x00BBGGRR\n"
    "(0x808000, $808000 or decimal), or system colours (clBtnFace, 0x8000000F).\n"
    "A .bmp file holds the 24-bit image exactly; .png is 8-bit RGB, or RGBA with --alpha.\n"
    "An output that is a FIFO or a terminal is written through; a file is replaced whole or\n"
    "not at all (through a symbolic link, its target).\n";

// An RGB colour (top byte 0) or a system colour (0x80 in the top byte, an index in the low one).
bool IsColorOrSystemColor(TColor Color) { return (Color & 0xFF000000u) == 0 || (Color & 0xFFFFFF00u) == 0x80000000u; }

// Lists the colour identifiers for the error message of ParseColor, joined by ", ", with clNone
// and clDefault left out of the offer.
std::string ColorNameList() {
  std::string List;
  for (const std::string& Name : ColorIdents())
    if (Name != "clNone" && Name != "clDefault") List += (List.empty() ? "" : ", ") + Name;
  return List;
}

// StringToColor accepts the names, #rrggbb and numbers. A text it cannot convert gets a message
// listing the names. A converted value must have a zero top byte or be 0x800000xx: 0x8000000F
// passes, 0x1FFFFFFF is refused.
TColor ParseColor(std::string_view Option, std::string_view Text) {
  TColor Color = 0;
  try {
    Color = StringToColor(Text);
  } catch (const EConvertError&) {
    BadOption(Option, Quote(Text) + " is not a colour: give #rrggbb, a number 0x00BBGGRR or one of " + ColorNameList());
  }
  if (!IsColorOrSystemColor(Color))
    BadOption(Option, Quote(Text) + " is neither a colour 0x00BBGGRR nor a system colour");
  return Color;
}

// The word must match exactly and case-sensitively; anything else goes to BadOption with the list
// of accepted words.
TKalotBevel ParseBevel(std::string_view Option, std::string_view Text) {
  if (Text == "none") return kbNone;
  if (Text == "lowered") return kbLowered;
  if (Text == "raised") return kbRaised;
  BadOption(Option, Quote(Text) + " is not one of none, lowered, raised");
}

// Exact, case-sensitive match as in ParseBevel.
TBorderStyle ParseBorder(std::string_view Option, std::string_view Text) {
  if (Text == "none") return bsNone;
  if (Text == "single") return bsSingle;
  BadOption(Option, Quote(Text) + " is not one of none, single");
}

// Splits on commas and ORs each item into the set. For example, "bold,italic" gives Item "bold",
// then Text "italic" with no comma, then an empty Text that ends the loop. Empty text gives no
// styles, and a repeated item just sets its bit again. An empty item, as in ",bold", is neither
// word and is reported.
TFontStyles ParseFontStyle(std::string_view Option, std::string_view Text) {
  TFontStyles Style;
  while (!Text.empty()) {
    const size_t Comma = Text.find(',');
    const std::string_view Item = Text.substr(0, Comma);
    if (Item == "bold") Style |= FontStyle(fsBold);
    else if (Item == "italic") Style |= FontStyle(fsItalic);
    else BadOption(Option, Quote(Item) + " is not one of bold, italic");
    // With no comma left, the last item has been taken and the loop ends; otherwise the rest after
    // the comma is parsed next.
    Text = Comma == std::string_view::npos ? std::string_view() : Text.substr(Comma + 1);
  }
  return Style;
}

// Exact, case-sensitive match; auto leaves the direction to the caption's first strong character.
text::TTextDirection ParseDirection(std::string_view Option, std::string_view Text) {
  if (Text == "auto") return text::TTextDirection::Auto;
  if (Text == "ltr") return text::TTextDirection::LeftToRight;
  if (Text == "rtl") return text::TTextDirection::RightToLeft;
  BadOption(Option, Quote(Text) + " is not one of auto, ltr, rtl");
}

struct TSize {
  int Width = 0, Height = 0;
};

// Splits at the first x or X, so "640x480" and "640X480" both give 640 and 480. Each part must be
// a whole decimal number: "x20" has an empty part, and in "10x20x30" from_chars stops before the
// second x, so both are refused. A negative number parses but fails the range check.
TSize ParseSize(std::string_view Option, std::string_view Text) {
  const size_t X = Text.find_first_of("xX");
  if (X == std::string_view::npos) BadOption(Option, Quote(Text) + " is not WxH");
  const std::string Range = "2 to " + std::to_string(MaxSize);
  TSize Size;
  // Each pair points at the field its part is parsed into, so one loop checks and fills both width
  // and height.
  for (auto [Part, Value] : {std::pair{Text.substr(0, X), &Size.Width}, std::pair{Text.substr(X + 1), &Size.Height}}) {
    auto [End, Error] = std::from_chars(Part.data(), Part.data() + Part.size(), *Value);
    if (Part.empty() || Error != std::errc() || End != Part.data() + Part.size())
      BadOption(Option, Quote(Text) + " is not WxH");
    if (*Value < 2 || *Value > MaxSize)
      BadOption(Option, "width and height must be " + Range + " pixels, not " + Quote(Text));
  }
  return Size;
}

// Exact, case-sensitive match; the result overrides every output's extension in FormatOf.
TImageFormat ParseFormat(std::string_view Option, std::string_view Text) {
  if (Text == "bmp") return ifBmp;
  if (Text == "png") return ifPng;
  BadOption(Option, Quote(Text) + " is not one of bmp, png");
}

// Keeping the option that named the output lets FormatOf report an unknown extension under
// --out-released or --out-pressed.
struct TOutput {
  std::string Option;  // the option that named it, for messages
  std::string FileName;
};

// An empty optional means the option was not given, and LookOf then keeps the new button's value.
// Zoom starts at 1, which Zoomed passes through unchanged.
struct TOptions {
  std::optional<TSize> Size;
  std::optional<TColor> ColorDark, ColorBright, BorderColor, FontColor, Backdrop;
  std::optional<TKalotBevel> BevelOuter, BevelInner;
  std::optional<int> BevelWidth, FontHeight;
  std::optional<TBorderStyle> Border;
  std::optional<std::string> Caption, FontName;
  std::optional<TFontStyles> FontStyle;
  std::optional<text::TTextDirection> CaptionDirection;
  std::optional<TOutput> OutReleased, OutPressed;
  std::optional<TImageFormat> Format;
  bool Alpha = false;
  int Zoom = 1;
};

// Value wraps each handler so that it receives its own option name, and every parser reports
// errors under that name. The handlers capture O by reference, so the TOptions must outlive the
// parse, as main's local does. An option given twice keeps its last value.
std::vector<TCommandOption> OptionTable(TOptions& O) {
  const auto Value = [](std::string_view Name, auto Apply) {
    return TCommandOption{Name, true, [Name, Apply](std::string_view V) { Apply(Name, V); }};
  };
  return {
      Value("--size", [&O](auto N, auto V) { O.Size = ParseSize(N, V); }),
      Value("--color-dark", [&O](auto N, auto V) { O.ColorDark = ParseColor(N, V); }),
      Value("--color-bright", [&O](auto N, auto V) { O.ColorBright = ParseColor(N, V); }),
      Value("--bevel-outer", [&O](auto N, auto V) { O.BevelOuter = ParseBevel(N, V); }),
      Value("--bevel-inner", [&O](auto N, auto V) { O.BevelInner = ParseBevel(N, V); }),
      Value("--bevel-width", [&O](auto N, auto V) { O.BevelWidth = ParseInt(N, V, 1, MaxBevelWidth); }),
      Value("--border", [&O](auto N, auto V) { O.Border = ParseBorder(N, V); }),
      Value("--border-color", [&O](auto N, auto V) { O.BorderColor = ParseColor(N, V); }),
      Value("--caption", [&O](auto, auto V) { O.Caption = std::string(V); }),
      Value("--font-name", [&O](auto, auto V) { O.FontName = std::string(V); }),
      Value("--font-height", [&O](auto N, auto V) { O.FontHeight = ParseInt(N, V, -MaxFontHeight, MaxFontHeight); }),
      Value("--font-color", [&O](auto N, auto V) { O.FontColor = ParseColor(N, V); }),
      Value("--font-style", [&O](auto N, auto V) { O.FontStyle = ParseFontStyle(N, V); }),
      Value("--caption-direction", [&O](auto N, auto V) { O.CaptionDirection = ParseDirection(N, V); }),
      Value("--out-released",
            [&O](auto N, auto V) {
              // A later --out-released replaces an earlier one; only one released output is
              // written.
              O.OutReleased = TOutput{std::string(N), std::string(V)};
            }),
      Value("--out-pressed",
            [&O](auto N, auto V) {
              O.OutPressed = TOutput{std::string(N), std::string(V)};
            }),
      Value("--format", [&O](auto N, auto V) { O.Format = ParseFormat(N, V); }),
      Value("--backdrop", [&O](auto N, auto V) { O.Backdrop = ParseColor(N, V); }),
      TCommandOption{"--alpha", false, [&O](std::string_view) { O.Alpha = true; }},
      Value("--zoom", [&O](auto N, auto V) { O.Zoom = ParseInt(N, V, 1, MaxZoom); }),
  };
}

// The format an output is written in: --format, else the name's extension, else PNG for
// standard output.
TImageFormat FormatOf(const TOptions& O, const TOutput& Output) {
  // --format wins over the name: with --format png, "out.bmp" is written as PNG. Without it, "-"
  // has no extension and falls to PNG.
  if (O.Format) return *O.Format;
  if (std::optional<TImageFormat> Format = ImageFormatOf(Output.FileName)) return *Format;
  if (Output.FileName == "-") return ifPng;
  BadOption(Output.Option, Quote(Output.FileName) + " does not end in .bmp or .png; name the format with --format");
}

// Whether two outputs name one place: the same name, or the same existing file by another name.
bool SameOutput(const std::string& A, const std::string& B) {
  // "-" only equals "-". The error_code overload of equivalent does not throw, and a path that
  // does not exist yet makes it false. An existing "a.png" and "./a.png" compare equal.
  if (A == B) return true;
  if (A == "-" || B == "-") return false;
  std::error_code Error;  // either missing: not the same file
  return std::filesystem::equivalent(A, B, Error) && !Error;
}

// All option checks run here before the button is built, so a bad combination is reported before
// any file is written.
void CheckRequired(const TOptions& O) {
  if (!O.Size) BadOption("--size", "missing; the button's size is required");
  if (!O.OutReleased && !O.OutPressed)
    BadOption("--out-released", "nothing to write; give --out-released or --out-pressed");
  // FormatOf is called for each output even without --alpha, so a name with neither extension nor
  // --format is refused here.
  for (const std::optional<TOutput>& Output : {O.OutReleased, O.OutPressed}) {
    if (!Output) continue;
    const TImageFormat Format = FormatOf(O, *Output);
    if (O.Alpha && Format != ifPng) BadOption("--alpha", "needs PNG; " + Quote(Output->FileName) + " is a bitmap file");
  }
  if (O.OutReleased && O.OutPressed && SameOutput(O.OutReleased->FileName, O.OutPressed->FileName))
    BadOption("--out-pressed", Quote(O.OutPressed->FileName) +
                                   " is the output of --out-released too: the two images would end up in one file, "
                                   "one after the other or one instead of the other; give each its own output");
  if (O.Alpha && O.Backdrop) BadOption("--alpha", "an image painted over a --backdrop has no transparent corners");
  // The larger side times the zoom must fit, for example 4096 × 16 = 65536 against
  // MaxBitmapDimension. Zoomed builds the image with these sizes.
  if (std::max(O.Size->Width, O.Size->Height) * O.Zoom > MaxBitmapDimension)
    BadOption("--zoom", std::to_string(O.Zoom) + " makes the image larger than " + std::to_string(MaxBitmapDimension) +
                            " pixels, the largest an image may be");
}

// The look the options ask for; what they leave out keeps a new button's value.
TKalotLook LookOf(const TOptions& O) {
  // Size is dereferenced without a check; CheckRequired has already refused a missing --size
  // before Run reaches here.
  TKalotLook Look;
  Look.Width = O.Size->Width;
  Look.Height = O.Size->Height;
  if (O.ColorDark) Look.ColorDark = *O.ColorDark;
  if (O.ColorBright) Look.ColorBright = *O.ColorBright;
  if (O.BevelOuter) Look.BevelOuter = *O.BevelOuter;
  if (O.BevelInner) Look.BevelInner = *O.BevelInner;
  if (O.BevelWidth) Look.BevelWidth = *O.BevelWidth;
  if (O.Border) Look.BorderStyle = *O.Border;
  if (O.BorderColor) Look.BorderColor = *O.BorderColor;
  if (O.Caption) Look.Caption = *O.Caption;
  if (O.FontName) Look.Font.SetName(*O.FontName);
  if (O.FontHeight) Look.Font.SetHeight(*O.FontHeight);
  if (O.FontColor) Look.Font.SetColor(*O.FontColor);
  if (O.FontStyle) Look.Font.SetStyle(*O.FontStyle);
  if (O.CaptionDirection) Look.CaptionDirection = *O.CaptionDirection;
  return Look;
}

// Takes the look as form loading does, so that the images are built once at the end.
void Configure(TKalotButton& Button, const TOptions& O) {
  // While loading, the look's properties are set without building images; RebuildImages then
  // builds them from the whole look once.
  Button.SetLoading(true);
  Button.SetLook(LookOf(O));
  Button.SetLoading(false);
  Button.RebuildImages();
}

// The surface of a window of the backdrop colour after a paint cycle with the button on it.
TSurface Painted(TKalotButton& Button, TColor Backdrop, bool Pressed) {
  // The host covers exactly the button's bounds at the origin, so its surface has the image's size
  // and pixel order. The button is unparented before the host goes out of scope, so the host does
  // not keep it, and the next call can parent it again.
  TWinControl Host(nullptr);
  Host.SetBounds(0, 0, Button.Width(), Button.Height());
  Host.SetColor(Backdrop);
  Button.SetParent(&Host);
  Button.SetPressed(Pressed);
  Host.Repaint();
  TSurface Result = Host.Surface();
  Button.SetParent(nullptr);
  return Result;
}

// Opaque (255) where the button paints its image, transparent (0) where it leaves what lies
// beneath: the pixels that come out the same over a black and over a white backdrop.
std::vector<uint8_t> PaintedMask(TKalotButton& Button, bool Pressed) {
  // Paints the same state twice. A pixel the button draws comes out equal over black and over
  // white, and a corner it leaves shows the backdrop and differs. Alpha then holds one value per
  // surface pixel in the surface's order, which is the order Zoomed and SaveImageSafely read it
  // in.
  const TSurface OverBlack = Painted(Button, clBlack, Pressed), OverWhite = Painted(Button, clWhite, Pressed);
  std::vector<uint8_t> Alpha;
  Alpha.reserve(OverBlack.Pixels().size());
  for (size_t I = 0; I < OverBlack.Pixels().size(); ++I)
    Alpha.push_back(OverBlack.Pixels()[I] == OverWhite.Pixels()[I] ? 255 : 0);
  return Alpha;
}

// Each pixel (and alpha value) as a Zoom by Zoom square, to show small images large and sharp.
TSurface Zoomed(const TSurface& Image, int Zoom) {
  // Each large pixel reads the source pixel at its coordinates divided by the zoom: at zoom 3,
  // large pixel (7,4) takes source pixel (2,1).
  if (Zoom == 1) return Image;
  TSurface Large;
  Large.SetSize(Image.Width() * Zoom, Image.Height() * Zoom);
  for (int Y = 0; Y < Large.Height(); ++Y)
    for (int X = 0; X < Large.Width(); ++X) Large.SetPixel(X, Y, Image.Pixel(X / Zoom, Y / Zoom));
  return Large;
}

// Alpha is row-major, with Width values per row, and the height follows by division. An empty mask
// means no alpha and stays empty, so the image is saved without a channel.
std::vector<uint8_t> Zoomed(const std::vector<uint8_t>& Alpha, int Width, int Zoom) {
  if (Zoom == 1 || Alpha.empty()) return Alpha;
  const int Height = int(Alpha.size()) / Width;
  std::vector<uint8_t> Large;
  Large.reserve(Alpha.size() * size_t(Zoom) * size_t(Zoom));
  for (int Y = 0; Y < Height * Zoom; ++Y)
    for (int X = 0; X < Width * Zoom; ++X) Large.push_back(Alpha[size_t((Y / Zoom) * Width + X / Zoom)]);
  return Large;
}

// The checks come first, then the button is built once, and both outputs are taken from that same
// button.
void Run(const TOptions& O) {
  CheckRequired(O);
  TKalotButton Button(nullptr);
  Button.SetName("KalotRender");
  Configure(Button, O);
  // The released output is written before the pressed one, and a missing output is skipped.
  for (auto [Output, Pressed] : {std::pair{O.OutReleased, false}, std::pair{O.OutPressed, true}}) {
    if (!Output) continue;
    const TImageFormat Format = FormatOf(O, *Output);
    if (O.Backdrop) {
      SaveImageSafely(Zoomed(Painted(Button, *O.Backdrop, Pressed), O.Zoom), Format, Output->FileName);
    } else {
      // Without a backdrop the stored image is written raw: ImageIn when pressed, ImageOut when
      // released. Only --alpha needs the two paint cycles that PaintedMask runs.
      const TSurface& Image = (Pressed ? Button.ImageIn() : Button.ImageOut()).Surface();
      const std::vector<uint8_t> Alpha = O.Alpha ? PaintedMask(Button, Pressed) : std::vector<uint8_t>();
      SaveImageSafely(Zoomed(Image, O.Zoom), Format, Output->FileName, Zoomed(Alpha, Image.Width(), O.Zoom));
    }
  }
}

}  // namespace

// Options lives here for the whole run, because the option handlers and Run refer to it by
// reference. The program takes no positional arguments.
int main(int argc, char** argv) {
  TOptions Options;
  const TProgram Program{.Name = "kalot-render",
                         .Usage = Usage,
                         .UsageAfterError = false,
                         .Options = OptionTable(Options),
                         .Positional = nullptr,
                         .Run = [&Options] { Run(Options); }};
  return RunProgram(Program, argc, argv);
}
