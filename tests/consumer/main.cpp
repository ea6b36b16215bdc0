// Builds one dome button's images and prints their size.
#include <cstdio>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Controls.h>

int main() {
  int unused = 0;  // would break the build if the library's -Wall -Werror came along
  vcl::TWinControl Host(nullptr);
  Host.SetBounds(0, 0, 30, 20);
  kalot::TKalotButton Button(nullptr);
  Button.SetParent(&Host);
  Button.SetBounds(0, 0, 30, 20);
  std::printf("%dx%d\n", Button.ImageOut().Width(), Button.ImageIn().Height());
  return 0;
}
