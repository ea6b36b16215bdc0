// The scale settings from the environment and the X resource database: the input is split at
// its zero bytes into KALOT_SCALE, GDK_SCALE, QT_SCALE_FACTOR and the resource database (a
// field that is not there is not set). Whatever they say, the scale is a quarter step from 1
// to 8, or a malformed KALOT_SCALE is refused.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <kalot/vcl/platform/ScreenScale.h>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  vcl::TScaleSettings Settings;
  std::optional<std::string>* Fields[] = {&Settings.KalotScale, &Settings.GdkScale, &Settings.QtScaleFactor,
                                          &Settings.XResources};
  size_t Start = 0;
  for (std::optional<std::string>* Field : Fields) {
    if (Start > Input.size()) break;
    const size_t End = std::min(Input.find('\0', Start), Input.size());
    *Field = std::string(Input.substr(Start, End - Start));
    Start = End + 1;
  }
  if (Settings.XResources) Settings.DisplayDpi = double(Settings.XResources->size());
  fuzz::Accepted([&] {
    const vcl::TScreenScale Scale = vcl::ChooseScreenScale(Settings);
    if (Scale.PixelsPerInch < vcl::DefaultPixelsPerInch || Scale.PixelsPerInch > vcl::MaxPixelsPerInch ||
        Scale.PixelsPerInch % (vcl::DefaultPixelsPerInch / 4) != 0)
      std::abort();
  });
  return 0;
}
