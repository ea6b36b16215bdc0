#pragma once
// The reference of the classes a form may name: each registered class with the properties it
// publishes, what each takes and its default, as Markdown. Internal, not installed.
#include <string>

namespace kalot::programs {

std::string ClassReference();

}  // namespace kalot::programs
