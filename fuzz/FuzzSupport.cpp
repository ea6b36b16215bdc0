/*
 * Gives the application an in-memory window system and registers TForm1 once per process. It then
 * reads a binary form from the same start position twice, the second time with a do-nothing skip
 * handler installed.
 */
#include "FuzzSupport.h"

#include <memory>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/streaming/Filer.h>

#include "Unit1.h"

namespace fuzz {

void PrepareFormClasses() {
  // The function-local static runs this setup only on the first call.
  static const bool Prepared = [] {
    vcl::Application->SetWindowSystem(std::make_unique<vcl::TMemoryWindowSystem>());
    vcl::Application->Initialize();
    vcl::RegisterClass<TForm1>();
    return true;
  }();
  (void)Prepared;
}

void ReadForm(vcl::TMemoryStream& Binary) {
  PrepareFormClasses();
  const int64_t Start = Binary.Position();
  for (const bool Lenient : {false, true}) {
    Binary.SetPosition(Start);
    vcl::TReader Reader(Binary);
    if (Lenient) Reader.SetOnSkip([](vcl::TReader::TSkipKind, const std::string&) {});
    Accepted([&] { std::unique_ptr<vcl::TComponent> Root(Reader.ReadRootComponent(nullptr)); });
  }
}

}  // namespace fuzz
