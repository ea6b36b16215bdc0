// Single-byte code pages, their tables made once each from the C library's converters.
#include <kalot/vcl/core/CodePages.h>

#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <kalot/vcl/core/SysUtils.h>
#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace {

// A code page's short name, the C library's name for it and the other names it goes by.
struct TKnownCodePage {
  std::string Name;
  std::string Converter;
  std::vector<std::string> Aliases;
};

const std::vector<TKnownCodePage>& KnownCodePages() {
  static const std::vector<TKnownCodePage> Pages = [] {
    std::vector<TKnownCodePage> P;
    for (int N = 1250; N <= 1258; ++N) {
      const std::string Number = std::to_string(N);
      P.push_back({"cp" + Number, "CP" + Number, {"windows-" + Number}});
    }
    for (int N = 1; N <= 16; ++N) {
      if (N == 12) continue;  // never finished
      const std::string Number = std::to_string(N);
      P.push_back({"iso-8859-" + Number, "ISO-8859-" + Number, {"iso8859-" + Number}});
      if (N == 1) P.back().Aliases.push_back("latin1");
    }
    P.push_back({"koi8-r", "KOI8-R", {}});
    P.push_back({"koi8-u", "KOI8-U", {}});
    return P;
  }();
  return Pages;
}

// Names compare without case, hyphens or underscores: "CP-1251" is "cp1251".
std::string NameKey(std::string_view Name) {
  std::string Key;
  for (char C : Name)
    if (C != '-' && C != '_' && C != ' ') Key += LowerCaseChar(C);
  return Key;
}

const TKnownCodePage* FindKnown(std::string_view Name) {
  const std::string Key = NameKey(Name);
  for (const TKnownCodePage& P : KnownCodePages()) {
    if (NameKey(P.Name) == Key) return &P;
    for (const std::string& A : P.Aliases)
      if (NameKey(A) == Key) return &P;
  }
  return nullptr;
}

// The characters of the 256 byte values by the C library's converter. A byte the code page
// leaves undefined stands for the character of the same number (as the designer's system
// takes it), or for a private-use character when that one is taken, so that every byte
// keeps a character of its own and text comes back to the same bytes.
std::array<char32_t, 256> TableOf(const TKnownCodePage& Known) {
  iconv_t Converter = iconv_open("UTF-32LE", Known.Converter.c_str());
  if (Converter == iconv_t(-1)) throw EConvertError("The system has no converter for the code page " + Known.Name);
  std::array<char32_t, 256> Table{};
  std::array<bool, 256> Defined{};
  for (int Byte = 0; Byte < 256; ++Byte) {
    char In = char(Byte);
    unsigned char Out[16];
    char* InPtr = &In;
    char* OutPtr = reinterpret_cast<char*>(Out);
    size_t InLeft = 1, OutLeft = sizeof Out;
    const bool Converted = iconv(Converter, &InPtr, &InLeft, &OutPtr, &OutLeft) != size_t(-1);
    // Some converters hold a letter back for a combining mark that may follow: flush it.
    iconv(Converter, nullptr, nullptr, &OutPtr, &OutLeft);
    iconv(Converter, nullptr, nullptr, nullptr, nullptr);
    if (Converted && sizeof Out - OutLeft == 4) {
      Table[size_t(Byte)] = char32_t(Out[0] | Out[1] << 8 | Out[2] << 16 | uint32_t(Out[3]) << 24);
      Defined[size_t(Byte)] = true;
    }
  }
  iconv_close(Converter);
  for (int Byte = 0; Byte < 256; ++Byte) {
    if (Defined[size_t(Byte)]) continue;
    bool Taken = false;
    for (int Other = 0; Other < 256; ++Other) Taken |= Defined[size_t(Other)] && Table[size_t(Other)] == char32_t(Byte);
    Table[size_t(Byte)] = Taken ? char32_t(0xF700 + Byte) : char32_t(Byte);
  }
  return Table;
}

}  // namespace

TCodePage::TCodePage(std::string Name, const std::array<char32_t, 256>& Characters)
    : FName(std::move(Name)), FCharacters(Characters) {
  for (int Byte = 0; Byte < 256; ++Byte) FBytes.emplace(FCharacters[size_t(Byte)], (unsigned char)Byte);
}

std::optional<unsigned char> TCodePage::Encode(char32_t Character) const {
  const auto It = FBytes.find(Character);
  if (It == FBytes.end()) return std::nullopt;
  return It->second;
}

bool TCodePage::IsPrintable(unsigned char Byte) const {
  const char32_t C = FCharacters[Byte];
  return C >= 0x20 && C != 0x7F && !(C >= 0x80 && C < 0xA0) && !(C >= 0xE000 && C < 0xF900);
}

std::string TCodePage::ToUtf8(std::string_view Bytes) const {
  std::string Out;
  Out.reserve(Bytes.size());
  for (char B : Bytes) AppendUtf8(Out, Decode(static_cast<unsigned char>(B)));
  return Out;
}

std::optional<std::string> TCodePage::FromUtf8(std::string_view Utf8) const {
  std::string Out;
  Out.reserve(Utf8.size());
  for (size_t I = 0; I < Utf8.size();) {
    const std::optional<unsigned char> B = Encode(NextCodePoint(Utf8, I, buReplace));
    if (!B) return std::nullopt;
    Out += char(*B);
  }
  return Out;
}

const TCodePage& CodePage(std::string_view Name) {
  const TKnownCodePage* Known = FindKnown(Name);
  if (!Known) throw EConvertError("Unknown encoding '" + std::string(Name) + "'; known are utf-8, " + CodePageNames());
  static std::mutex Lock;
  static std::map<std::string, std::unique_ptr<TCodePage>> Made;
  const std::lock_guard<std::mutex> Guard(Lock);
  std::unique_ptr<TCodePage>& Page = Made[Known->Name];
  if (!Page) Page = std::make_unique<TCodePage>(Known->Name, TableOf(*Known));
  return *Page;
}

std::string CodePageNames() {
  std::string Names;
  for (const TKnownCodePage& P : KnownCodePages()) Names += (Names.empty() ? "" : ", ") + P.Name;
  return Names;
}

const TCodePage* EncodingCodePage(std::string_view Name) {
  if (Name.empty() || NameKey(Name) == "utf8") return nullptr;
  return &CodePage(Name);
}

const TCodePage& DefaultCodePage() { return CodePage("cp1252"); }

}  // namespace vcl
