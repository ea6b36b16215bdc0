// The scale of the screen from the user's settings and the display's density.
#include <kalot/vcl/platform/ScreenScale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <kalot/vcl/core/SysUtils.h>

namespace vcl {

namespace {

// Pixels per inch of a quarter step.
constexpr int QuarterStep = DefaultPixelsPerInch / 4;

std::string_view Trim(std::string_view Text) {
  // Only spaces, tabs, CR and LF are trimmed.
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
  while (!Text.empty() && Blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && Blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

// A variable that is set and not empty.
std::optional<std::string> Environment(const char* Name) {
  const char* Value = std::getenv(Name);
  if (!Value || !*Value) return std::nullopt;
  return std::string(Value);
}

}  // namespace

std::optional<double> ParseScaleFactor(std::string_view Text) {
  Text = Trim(Text);
  double Value = 0;
  // from_chars skips no whitespace and takes no leading '+', so the text is trimmed first;
  // trailing text such as "1.5x" leaves End short and fails, and infinities or NaN are rejected.
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || !std::isfinite(Value))
    return std::nullopt;
  return Value;
}

int PixelsPerInchOfFactor(double Factor) {
  // Factors below 1 become 1 and the result is rounded to a quarter step: 1.3 gives 5.2, rounded
  // to 5, times QuarterStep.
  const double Held = std::clamp(Factor, 1.0, double(MaxScale));
  return int(std::lround(Held * 4)) * QuarterStep;
}

std::optional<int> PixelsPerInchOfScale(std::string_view Text) {
  const std::optional<double> Factor = ParseScaleFactor(Text);
  // Unlike PixelsPerInchOfFactor, an out-of-range factor is refused here rather than clamped.
  if (!Factor || *Factor < 1 || *Factor > MaxScale) return std::nullopt;
  return PixelsPerInchOfFactor(*Factor);
}

std::optional<int> PixelsPerInchOfDensity(double Dpi) {
  if (!std::isfinite(Dpi) || Dpi <= 0) return std::nullopt;
  const double Held = std::clamp(Dpi, double(DefaultPixelsPerInch), double(MaxPixelsPerInch));
  // Rounds down to a quarter step after clamping: 150 dpi is 6.25 steps, giving 6 steps; a density
  // below DefaultPixelsPerInch gives DefaultPixelsPerInch.
  return int(std::floor(Held / QuarterStep)) * QuarterStep;
}

std::optional<double> XftDpi(std::string_view Resources) {
  std::optional<double> Found;
  while (!Resources.empty()) {
    // find gives npos on the last line without a newline; min turns that into the line's end.
    const size_t End = std::min(Resources.find('\n'), Resources.size());
    const std::string_view Line = Resources.substr(0, End);
    Resources.remove_prefix(std::min(End + 1, Resources.size()));
    const size_t Colon = Line.find(':');
    if (Colon == std::string_view::npos || Trim(Line.substr(0, Colon)) != "Xft.dpi") continue;
    // A later entry overrides an earlier one, as in the resource database itself.
    Found = ParseScaleFactor(Line.substr(Colon + 1));
  }
  return Found;
}

TScreenScale ChooseScreenScale(const TScaleSettings& Settings) {
  // KALOT_SCALE is strict: a bad value throws instead of falling through to the other sources.
  if (Settings.KalotScale) {
    const std::optional<int> PixelsPerInch = PixelsPerInchOfScale(*Settings.KalotScale);
    if (!PixelsPerInch)
      throw EConvertError("KALOT_SCALE='" + *Settings.KalotScale + "' is not a scale from 1 to " +
                          std::to_string(MaxScale) + " (such as 1.5 or 2)");
    return {*PixelsPerInch, "KALOT_SCALE"};
  }
  const auto Factor = [](const std::optional<std::string>& Text) -> std::optional<int> {
    const std::optional<double> Value = Text ? ParseScaleFactor(*Text) : std::nullopt;
    // Zero or negative factors skip to the next source; positive ones below 1 are clamped up to
    // scale 1.
    if (!Value || *Value <= 0) return std::nullopt;
    return PixelsPerInchOfFactor(*Value);
  };
  if (const std::optional<int> P = Factor(Settings.GdkScale)) return {*P, "GDK_SCALE"};
  if (const std::optional<int> P = Factor(Settings.QtScaleFactor)) return {*P, "QT_SCALE_FACTOR"};
  if (const std::optional<double> Dpi = Settings.XResources ? XftDpi(*Settings.XResources) : std::nullopt)
    if (const std::optional<int> P = PixelsPerInchOfDensity(*Dpi)) return {*P, "Xft.dpi"};
  if (Settings.DisplayDpi)
    if (const std::optional<int> P = PixelsPerInchOfDensity(*Settings.DisplayDpi)) return {*P, "display"};
  // No source gave a value: a default-constructed TScreenScale.
  return {};
}

// Only the environment variables are read; XResources and DisplayDpi are left empty for the caller
// to fill in.
TScaleSettings ScaleSettingsFromEnvironment() {
  TScaleSettings Settings;
  Settings.KalotScale = Environment("KALOT_SCALE");
  Settings.GdkScale = Environment("GDK_SCALE");
  Settings.QtScaleFactor = Environment("QT_SCALE_FACTOR");
  return Settings;
}

// Without a display only KALOT_SCALE counts, and a bad value throws as it does in
// ChooseScreenScale.
int HeadlessPixelsPerInch() {
  TScaleSettings Settings;
  Settings.KalotScale = Environment("KALOT_SCALE");
  return ChooseScreenScale(Settings).PixelsPerInch;
}

}  // namespace vcl
