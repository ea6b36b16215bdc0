/*
 * Text clipboard access that forwards reads and writes to the window system of the global
 * Application; Clipboard() hands out one process-wide TClipboard.
 */
#include <kalot/vcl/controls/Clipbrd.h>

#include <kalot/vcl/controls/Application.h>

namespace vcl {

std::string TClipboard::AsText() const { return Application->WindowSystem().ClipboardText(); }

void TClipboard::SetAsText(const std::string& Value) { Application->WindowSystem().SetClipboardText(Value); }

TClipboard& Clipboard() {
  static TClipboard TheClipboard;
  return TheClipboard;
}

}  // namespace vcl
