// One dome button's two images, released and pressed, written as PNG files; no window opens.
//   render_png [RELEASED.png PRESSED.png]
#include <cstdio>
#include <exception>
#include <string>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/graphics/PngFile.h>

int main(int argc, char** argv) {
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: render_png [RELEASED.png PRESSED.png]\n");
    return 2;
  }
  const std::string Released = argc == 3 ? argv[1] : "released.png";
  const std::string Pressed = argc == 3 ? argv[2] : "pressed.png";
  try {
    // The button draws itself on its parent at each change of look: a bare windowed control
    // serves as one, and no window ever opens.
    vcl::TWinControl Host(nullptr);
    Host.SetBounds(0, 0, 64, 64);
    kalot::TKalotButton Button(nullptr);
    Button.SetParent(&Host);
    Button.SetBounds(0, 0, 64, 64);
    Button.SetColorDark(vcl::clNavy);
    Button.SetColorBright(vcl::clAqua);
    Button.SetBevelOuter(kalot::kbLowered);
    Button.SetBevelInner(kalot::kbRaised);
    Button.SetBevelWidth(3);
    Button.SetCaption("OK");
    vcl::SavePng(Button.ImageOut().Surface(), Released);
    vcl::SavePng(Button.ImageIn().Surface(), Pressed);
    std::printf("%s %s %dx%d\n", Released.c_str(), Pressed.c_str(), Button.Width(), Button.Height());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "render_png: %s\n", E.what());
    return 1;
  }
  return 0;
}
