#pragma once
// The system clipboard, through the application's window system (the in-memory window system
// keeps a clipboard of its own).
#include <kalot/vcl/core/Cpp20.h>

#include <string>

namespace vcl {

class TClipboard {
public:
  // The text on the clipboard; empty when it holds none.
  std::string AsText() const;
  void SetAsText(const std::string& Value);
};

TClipboard& Clipboard();

}  // namespace vcl
