// One dome button's two images, released and pressed, written as PNG files; no window opens.
//   render_png [RELEASED.png PRESSED.png]
#include <cstdio>
#include <exception>
#include <string>

#include <kalot/images/Look.h>
#include <kalot/vcl/graphics/PngFile.h>

int main(int argc, char** argv) {
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: render_png [RELEASED.png PRESSED.png]\n");
    return 2;
  }
  const std::string Released = argc == 3 ? argv[1] : "released.png";
  const std::string Pressed = argc == 3 ? argv[2] : "pressed.png";
  try {
    // The pictures of a button's look, without a button.
    kalot::TKalotLook Look;
    Look.Width = 64;
    Look.Height = 64;
    Look.ColorDark = vcl::clNavy;
    Look.ColorBright = vcl::clAqua;
    Look.BevelOuter = kalot::kbLowered;
    Look.BevelInner = kalot::kbRaised;
    Look.BevelWidth = 3;
    Look.Caption = "OK";
    vcl::TBitmap ImageOut, ImageIn;
    kalot::BuildImages(Look, ImageOut, ImageIn);
    vcl::SavePng(ImageOut.Surface(), Released);
    vcl::SavePng(ImageIn.Surface(), Pressed);
    std::printf("%s %s %dx%d\n", Released.c_str(), Pressed.c_str(), Look.Width, Look.Height);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "render_png: %s\n", E.what());
    return 1;
  }
  return 0;
}
