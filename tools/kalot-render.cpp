// kalot-render: builds the released and pressed images of a dome button with the given
// properties and writes them as .bmp (exactly as built) or .png files, raw or painted over a
// backdrop as the button shows them.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/graphics/Graphics.h>
#include <kalot/KalotBtn.h>
#include <kalot/vcl/graphics/PngFile.h>

using namespace vcl;
using namespace kalot;

namespace {

constexpr int MaxSize = 4096;
constexpr int MaxBevelWidth = 256;
constexpr int MaxFontHeight = 2048;

constexpr const char* Usage =
    "Usage: kalot-render --size WxH [options]\n"
    "Builds the released and pressed images of a dome button and writes them to files.\n"
    "\n"
    "  --size WxH                 size of the button in pixels, 2 to 4096 each (required)\n"
    "  --color-dark C             dark colour of the dome (default clGray)\n"
    "  --color-bright C           bright colour of the dome (default clWhite)\n"
    "  --bevel-outer none|lowered|raised   outer bevel ring (default lowered)\n"
    "  --bevel-inner none|lowered|raised   inner bevel ring (default none)\n"
    "  --bevel-width N            width of each ring, 1 to 256 (default 1)\n"
    "  --border none|single       border ellipse (default none)\n"
    "  --border-color C           colour of the border (default clGray)\n"
    "  --caption TEXT             caption (default none)\n"
    "  --font-name NAME           font family (default MS Sans Serif)\n"
    "  --font-height N            font height: negative for the character height in pixels\n"
    "  --font-color C             caption colour (default clWindowText)\n"
    "  --font-style bold,italic   font style, a comma-separated list (may be empty)\n"
    "  --out-released FILE        write the released image (.bmp or .png)\n"
    "  --out-pressed FILE         write the pressed image (.bmp or .png)\n"
    "  --backdrop C               write the images as painted over this colour instead of raw\n"
    "  --help                     show this help\n"
    "\n"
    "Colours are names (clTeal) or numbers as 0x00BBGGRR (0x808000, $808000 or decimal).\n"
    "A .bmp file holds the 24-bit image exactly; .png is 8-bit RGB.\n";

// A usage error: reported on one line, exit status 2.
struct TUsageError {
  std::string Message;
};

// GCC 12 warns falsely about "text" + std::string; this builds from the string side.
std::string Quote(std::string_view Text) {
  std::string S(1, '\'');
  S.append(Text);
  S += '\'';
  return S;
}

[[noreturn]] void Bad(std::string_view Option, const std::string& What) {
  throw TUsageError{std::string(Option) + ": " + What};
}

int ParseInt(std::string_view Option, std::string_view Text, int Min, int Max) {
  int Value = 0;
  auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size())
    Bad(Option, Quote(Text) + " is not a number");
  if (Value < Min || Value > Max)
    Bad(Option, std::to_string(Value) + " is out of range " + std::to_string(Min) + " to " + std::to_string(Max));
  return Value;
}

TColor ParseColor(std::string_view Option, std::string_view Text) {
  try {
    return StringToColor(Text);
  } catch (const EConvertError&) {
    Bad(Option, Quote(Text) + " is not a colour name or number");
  }
}

TKalotBevel ParseBevel(std::string_view Option, std::string_view Text) {
  if (Text == "none") return kbNone;
  if (Text == "lowered") return kbLowered;
  if (Text == "raised") return kbRaised;
  Bad(Option, Quote(Text) + " is not one of none, lowered, raised");
}

TBorderStyle ParseBorder(std::string_view Option, std::string_view Text) {
  if (Text == "none") return bsNone;
  if (Text == "single") return bsSingle;
  Bad(Option, Quote(Text) + " is not one of none, single");
}

TFontStyles ParseFontStyle(std::string_view Option, std::string_view Text) {
  TFontStyles Style = 0;
  while (!Text.empty()) {
    const size_t Comma = Text.find(',');
    const std::string_view Item = Text.substr(0, Comma);
    if (Item == "bold") Style |= FontStyle(fsBold);
    else if (Item == "italic") Style |= FontStyle(fsItalic);
    else Bad(Option, Quote(Item) + " is not one of bold, italic");
    Text = Comma == std::string_view::npos ? std::string_view() : Text.substr(Comma + 1);
  }
  return Style;
}

struct TSize {
  int Width = 0, Height = 0;
};

TSize ParseSize(std::string_view Option, std::string_view Text) {
  const size_t X = Text.find_first_of("xX");
  if (X == std::string_view::npos) Bad(Option, Quote(Text) + " is not WxH");
  const std::string Range = "2 to " + std::to_string(MaxSize);
  TSize Size;
  for (auto [Part, Value] : {std::pair{Text.substr(0, X), &Size.Width}, std::pair{Text.substr(X + 1), &Size.Height}}) {
    auto [End, Error] = std::from_chars(Part.data(), Part.data() + Part.size(), *Value);
    if (Part.empty() || Error != std::errc() || End != Part.data() + Part.size())
      Bad(Option, Quote(Text) + " is not WxH");
    if (*Value < 2 || *Value > MaxSize)
      Bad(Option, "width and height must be " + Range + " pixels, not " + Quote(Text));
  }
  return Size;
}

enum TFormat { ffBmp, ffPng };

TFormat ParseFormat(std::string_view Option, std::string_view FileName) {
  std::string Lower(FileName);
  std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  if (Lower.ends_with(".bmp")) return ffBmp;
  if (Lower.ends_with(".png")) return ffPng;
  Bad(Option, Quote(FileName) + " does not end in .bmp or .png");
}

struct TOptions {
  std::optional<TSize> Size;
  std::optional<TColor> ColorDark, ColorBright, BorderColor, FontColor, Backdrop;
  std::optional<TKalotBevel> BevelOuter, BevelInner;
  std::optional<int> BevelWidth, FontHeight;
  std::optional<TBorderStyle> Border;
  std::optional<std::string> Caption, FontName;
  std::optional<TFontStyles> FontStyle;
  std::optional<std::string> OutReleased, OutPressed;
  bool Help = false;
};

TOptions ParseOptions(const std::vector<std::string_view>& Args) {
  TOptions O;
  for (size_t I = 0; I < Args.size(); ++I) {
    std::string_view Option = Args[I];
    std::optional<std::string_view> Inline;  // --option=value
    if (const size_t Eq = Option.find('='); Option.starts_with("--") && Eq != std::string_view::npos) {
      Inline = Option.substr(Eq + 1);
      Option = Option.substr(0, Eq);
    }
    if (Option == "--help" || Option == "-h") {
      O.Help = true;
      return O;
    }
    auto Value = [&]() -> std::string_view {
      if (Inline) return *Inline;
      if (I + 1 >= Args.size()) Bad(Option, "missing value");
      return Args[++I];
    };
    if (Option == "--size") O.Size = ParseSize(Option, Value());
    else if (Option == "--color-dark") O.ColorDark = ParseColor(Option, Value());
    else if (Option == "--color-bright") O.ColorBright = ParseColor(Option, Value());
    else if (Option == "--bevel-outer") O.BevelOuter = ParseBevel(Option, Value());
    else if (Option == "--bevel-inner") O.BevelInner = ParseBevel(Option, Value());
    else if (Option == "--bevel-width") O.BevelWidth = ParseInt(Option, Value(), 1, MaxBevelWidth);
    else if (Option == "--border") O.Border = ParseBorder(Option, Value());
    else if (Option == "--border-color") O.BorderColor = ParseColor(Option, Value());
    else if (Option == "--caption") O.Caption = std::string(Value());
    else if (Option == "--font-name") O.FontName = std::string(Value());
    else if (Option == "--font-height") O.FontHeight = ParseInt(Option, Value(), -MaxFontHeight, MaxFontHeight);
    else if (Option == "--font-color") O.FontColor = ParseColor(Option, Value());
    else if (Option == "--font-style") O.FontStyle = ParseFontStyle(Option, Value());
    else if (Option == "--out-released") {
      O.OutReleased = std::string(Value());
      ParseFormat(Option, *O.OutReleased);
    } else if (Option == "--out-pressed") {
      O.OutPressed = std::string(Value());
      ParseFormat(Option, *O.OutPressed);
    } else if (Option == "--backdrop") O.Backdrop = ParseColor(Option, Value());
    else if (Option.starts_with("-")) Bad(Option, "unknown option");
    else Bad(Option, "unexpected argument");
  }
  if (!O.Size) Bad("--size", "missing; the button's size is required");
  if (!O.OutReleased && !O.OutPressed) Bad("--out-released", "nothing to write; give --out-released or --out-pressed");
  return O;
}

// Sets the properties as form loading does, so that the images are built once at the end.
void Configure(TKalotButton& Button, const TOptions& O) {
  Button.SetLoading(true);
  Button.SetBounds(0, 0, O.Size->Width, O.Size->Height);
  if (O.ColorDark) Button.SetColorDark(*O.ColorDark);
  if (O.ColorBright) Button.SetColorBright(*O.ColorBright);
  if (O.BevelOuter) Button.SetBevelOuter(*O.BevelOuter);
  if (O.BevelInner) Button.SetBevelInner(*O.BevelInner);
  if (O.BevelWidth) Button.SetBevelWidth(*O.BevelWidth);
  if (O.Border) Button.SetBorderStyle(*O.Border);
  if (O.BorderColor) Button.SetBorderColor(*O.BorderColor);
  if (O.Caption) Button.SetCaption(*O.Caption);
  TFont Font;
  Font.Assign(Button.Font());
  if (O.FontName) Font.SetName(*O.FontName);
  if (O.FontHeight) Font.SetHeight(*O.FontHeight);
  if (O.FontColor) Font.SetColor(*O.FontColor);
  if (O.FontStyle) Font.SetStyle(*O.FontStyle);
  Button.SetFont(Font);
  Button.SetLoading(false);
  Button.BuildImages();
}

void Write(const TSurface& Surface, const std::string& FileName) {
  if (ParseFormat("", FileName) == ffPng) {
    SavePng(Surface, FileName);
    return;
  }
  TBitmap Bitmap;
  Bitmap.Surface() = Surface;
  Bitmap.SaveToFile(FileName);
}

// The surface of a window of the backdrop colour after a paint cycle with the button on it.
TSurface Painted(TKalotButton& Button, TColor Backdrop, bool Pressed) {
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

int Run(const TOptions& O) {
  TKalotButton Button(nullptr);
  Button.SetName("KalotRender");
  Configure(Button, O);
  for (auto [File, Pressed] : {std::pair{O.OutReleased, false}, std::pair{O.OutPressed, true}}) {
    if (!File) continue;
    if (O.Backdrop) Write(Painted(Button, *O.Backdrop, Pressed), *File);
    else Write((Pressed ? Button.ImageIn() : Button.ImageOut()).Surface(), *File);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions Options;
  try {
    Options = ParseOptions(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const TUsageError& E) {
    std::cerr << "kalot-render: " << E.Message << " (see --help)\n";
    return 2;
  }
  if (Options.Help) {
    std::cout << Usage;
    return 0;
  }
  try {
    return Run(Options);
  } catch (const std::exception& E) {
    std::cerr << "kalot-render: " << E.what() << "\n";
    return 1;
  }
}
