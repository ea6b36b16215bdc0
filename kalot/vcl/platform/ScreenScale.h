#pragma once
// The scale at which forms are drawn, and where it comes from. A scale is held as the pixels
// per inch it stands for, 96 for each 1: 1.25 is 120, 1.5 is 144, 2 is 192. Scales go in
// quarter steps from 1 to 8.
//
// The sources, in the order they are taken (the first that gives a scale decides):
//   1. KALOT_SCALE, this library's own setting: a factor ("1.5"); anything else is an error.
//   2. GDK_SCALE, the desktop's integer factor for GTK programs.
//   3. QT_SCALE_FACTOR, the factor for Qt programs.
//   4. Xft.dpi in the X server's resource database (what desktops set for their font DPI).
//   5. The display's density as the window system reports it from the monitor's physical
//      size, which X servers often get wrong; hence last.
//   6. Scale 1.
// Settings of other toolkits that do not read as a factor or a density are passed over.
// Factors are rounded to the nearest quarter step; densities down to a quarter step, so that
// 84 to 119 dots per inch (Xvfb's 100 among them) give scale 1, and 120 gives 1.25. Nothing
// scales below 1: a form is never drawn smaller than it was designed.
#include <kalot/vcl/core/Cpp20.h>

#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// The density forms are designed at: scale 1.
constexpr int DefaultPixelsPerInch = 96;
constexpr int MaxScale = 8;
constexpr int MaxPixelsPerInch = MaxScale * DefaultPixelsPerInch;

// A decimal number ("2", "1.5", " 1.75 "); nothing when the text is not a finite number.
std::optional<double> ParseScaleFactor(std::string_view Text);
// A factor's pixels per inch, rounded to the nearest quarter step and held within 1 to 8.
int PixelsPerInchOfFactor(double Factor);
// A scale the program is given (KALOT_SCALE, a command-line option): a factor from 1 to 8,
// rounded to the nearest quarter step. Nothing for anything else.
std::optional<int> PixelsPerInchOfScale(std::string_view Text);
// A density in dots per inch: rounded down to a quarter step of 24, held within scale 1 to 8.
// Nothing for a density that is not a positive finite number.
std::optional<int> PixelsPerInchOfDensity(double Dpi);
// The value of Xft.dpi in an X resource database as the server keeps it ("Xft.dpi:\t144" on
// a line of its own); nothing when it is missing or not a number.
std::optional<double> XftDpi(std::string_view Resources);

// What the user and the display say about the scale, as found; absent ones are empty.
struct TScaleSettings {
  std::optional<std::string> KalotScale;  // KALOT_SCALE
  std::optional<std::string> GdkScale;  // GDK_SCALE
  std::optional<std::string> QtScaleFactor;  // QT_SCALE_FACTOR
  std::optional<std::string> XResources;  // the X resource database
  std::optional<double> DisplayDpi;  // the display's own density
};

struct TScreenScale {
  int PixelsPerInch = DefaultPixelsPerInch;
  // Which setting decided: "KALOT_SCALE", "GDK_SCALE", "QT_SCALE_FACTOR", "Xft.dpi",
  // "display" or "default".
  const char* Source = "default";
};

// The scale by the order above. A KALOT_SCALE that is not a factor from 1 to 8 raises
// EConvertError naming the variable and its value.
TScreenScale ChooseScreenScale(const TScaleSettings& Settings);

// The three environment variables of the settings, those set and not empty (the rest is the
// window system's to find).
TScaleSettings ScaleSettingsFromEnvironment();

// The pixels per inch of KALOT_SCALE when it is set (EConvertError when it is malformed),
// otherwise of scale 1: the scale of pictures drawn without a display.
int HeadlessPixelsPerInch();

}  // namespace vcl
