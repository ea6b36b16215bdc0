#pragma once
// Types that input events and windows carry, below the controls that use them: the window
// systems deliver mouse events and take a border style without knowing any control.
#include <cstdint>

namespace vcl {

// Border of a window; controls that have a border use only bsNone and bsSingle (TBorderStyle).
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : uint16_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = uint16_t;

}  // namespace vcl
