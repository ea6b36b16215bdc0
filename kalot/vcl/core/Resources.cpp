/*
 * Keeps one process-wide table from upper-cased names to spans over bytes that the registering
 * code keeps alive. Registration, lookup and the stream constructor fold names the same way, so
 * case never matters. TResourceStream copies the bytes it finds into its own memory stream.
 */
#include <kalot/vcl/core/Resources.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace vcl {

namespace {

std::string UpperCase(std::string_view Name) {
  std::string Result(Name);
  for (char& C : Result) C = char(std::toupper(static_cast<unsigned char>(C)));
  return Result;
}

std::map<std::string, std::span<const uint8_t>>& Table() {
  // A function-local static is built at its first use, so registrations made by static objects in
  // other files at start-up find it ready.
  static std::map<std::string, std::span<const uint8_t>> Resources;
  return Resources;
}

}  // namespace

void RegisterResource(std::string_view Name, std::span<const uint8_t> Data) { Table()[UpperCase(Name)] = Data; }

std::span<const uint8_t> FindResource(std::string_view Name) {
  auto It = Table().find(UpperCase(Name));
  return It == Table().end() ? std::span<const uint8_t>() : It->second;
}

bool ResourceExists(std::string_view Name) { return Table().contains(UpperCase(Name)); }

TResourceStream::TResourceStream(std::string_view Name) {
  // Testing existence rather than an empty span lets a registered empty resource open as an empty
  // stream.
  if (!ResourceExists(Name)) throw EResNotFound("Resource " + std::string(Name) + " not found");
  const std::span<const uint8_t> Data = FindResource(Name);
  SetBytes(std::vector<uint8_t>(Data.begin(), Data.end()));
}

}  // namespace vcl
