#pragma once
// Named binary resources compiled into the program, such as the stored data of its forms.
// A generated source file registers each one at start-up.
#include <kalot/vcl/core/Cpp20.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <kalot/vcl/core/Classes.h>

namespace vcl {

class EResNotFound : public Exception {
  using Exception::Exception;
};

// Registers Data (which must outlive the program) under Name; names are compared without
// regard to case and a later registration of the same name replaces the earlier one.
void RegisterResource(std::string_view Name, std::span<const uint8_t> Data);
// The bytes of a resource; empty when there is none of that name.
std::span<const uint8_t> FindResource(std::string_view Name);
bool ResourceExists(std::string_view Name);

// For generated sources: registers a resource when the program starts.
struct TResourceRegistration {
  TResourceRegistration(std::string_view Name, const uint8_t* Data, size_t Size) {
    RegisterResource(Name, {Data, Size});
  }
};

// A stream over a copy of a resource's bytes; EResNotFound naming it when there is none.
class TResourceStream : public TMemoryStream {
public:
  explicit TResourceStream(std::string_view Name);
};

}  // namespace vcl
