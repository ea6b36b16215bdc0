#pragma once
// Building binary form data by hand, byte by byte, for fixtures that do not rely on the writer.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/Classes.h>

using namespace vcl;

struct TFormBytes {
  std::vector<uint8_t> V;

  TFormBytes& operator()(std::initializer_list<int> Bytes) {
    for (int B : Bytes) V.push_back(uint8_t(B));
    return *this;
  }
  TFormBytes& Raw(std::string_view S) {
    for (char C : S) V.push_back(uint8_t(C));
    return *this;
  }
  // A short string: length byte and bytes.
  TFormBytes& Str(std::string_view S) {
    V.push_back(uint8_t(S.size()));
    return Raw(S);
  }
  TFormBytes& LE(uint64_t Value, int Size) {
    for (int I = 0; I < Size; ++I) V.push_back(uint8_t(Value >> (8 * I)));
    return *this;
  }
  TFormBytes& Append(const std::vector<uint8_t>& Bytes) {
    for (uint8_t B : Bytes) V.push_back(B);
    return *this;
  }
  size_t Size() const { return V.size(); }
};

inline std::vector<uint8_t> BytesOf(TStream& S) {
  S.SetPosition(0);
  std::vector<uint8_t> B(size_t(S.Size()));
  S.ReadBuffer(B.data(), int64_t(B.size()));
  return B;
}

inline TMemoryStream StreamOf(std::vector<uint8_t> Bytes) {
  TMemoryStream S;
  S.SetBytes(std::move(Bytes));
  return S;
}
