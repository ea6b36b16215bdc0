// The bitmap file: written as 24-bit bottom-up rows, read from 24- and 32-bit files.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/graphics/Graphics.h>

namespace vcl {

namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

[[noreturn]] void Invalid(const std::string& Reason) { throw EInvalidGraphic("Bitmap image is not valid: " + Reason); }

// Bytes of one stored row: whole 32-bit words.
uint64_t RowBytes(uint64_t Width, uint64_t BitsPerPixel) { return (Width * BitsPerPixel + 31) / 32 * 4; }

}  // namespace

void TBitmap::SaveToStream(TStream& Stream) const {
  if (Empty()) return;
  const int W = Width(), H = Height();
  const uint64_t P = RowBytes(uint64_t(W), 24);
  const uint64_t ImageSize = P * uint64_t(H);
  const uint64_t FileSize = FileHeaderSize + InfoHeaderSize + ImageSize;
  if (FileSize > UINT32_MAX) throw EInvalidGraphic("Bitmap too large for a bitmap file");

  uint8_t Header[FileHeaderSize + InfoHeaderSize] = {};
  Header[0] = 'B';
  Header[1] = 'M';
  PutLE<uint32_t>(Header + 2, uint32_t(FileSize));
  PutLE<uint32_t>(Header + 10, FileHeaderSize + InfoHeaderSize);
  PutLE<uint32_t>(Header + 14, InfoHeaderSize);
  PutLE<uint32_t>(Header + 18, uint32_t(W));
  PutLE<uint32_t>(Header + 22, uint32_t(H));
  PutLE<uint16_t>(Header + 26, 1);
  PutLE<uint16_t>(Header + 28, 24);
  PutLE<uint32_t>(Header + 30, BI_RGB);
  PutLE<uint32_t>(Header + 34, uint32_t(ImageSize));
  Stream.WriteBuffer(Header, sizeof Header);

  std::vector<uint8_t> Row(P, 0);  // the padding stays zero
  for (int Y = H - 1; Y >= 0; --Y) {
    const uint32_t* Src = FSurface.Row(Y);
    for (int X = 0; X < W; ++X) {
      const uint32_t C = Src[X];
      Row[size_t(X) * 3] = GetBValue(C);
      Row[size_t(X) * 3 + 1] = GetGValue(C);
      Row[size_t(X) * 3 + 2] = GetRValue(C);
    }
    Stream.WriteBuffer(Row.data(), int64_t(P));
  }
}

namespace {

// What a bitmap file's headers say about its pixels, once checked.
struct TPixelLayout {
  int32_t Width = 0;
  int64_t Height = 0;  // rows, whatever their order
  bool TopDown = false;
  uint16_t Bits = 0;  // 24 or 32
  uint32_t DataOffset = 0;  // from the start of the file
  uint32_t HeadersEnd = 0;  // where the headers and masks end
  uint64_t RowBytes = 0;
};

// Both headers (and the masks that may follow a 40-byte header), read at once.
struct THeaders {
  uint8_t Bytes[FileHeaderSize + 124] = {};
  int64_t Count = 0;  // how many of them the file holds
  uint32_t InfoSize = 0;
  const uint8_t* Info() const { return Bytes + FileHeaderSize; }
};

THeaders ReadHeaders(TStream& Stream, int64_t Available) {
  THeaders H;
  if (Available < FileHeaderSize + 4) Invalid("the file is too short for its headers");
  H.Count = std::min<int64_t>(Available, int64_t(sizeof H.Bytes));
  Stream.ReadBuffer(H.Bytes, H.Count);
  if (H.Bytes[0] != 'B' || H.Bytes[1] != 'M') Invalid("the signature is not \"BM\"");
  H.InfoSize = GetLE<uint32_t>(H.Bytes + 14);
  if (H.InfoSize != 40 && H.InfoSize != 52 && H.InfoSize != 56 && H.InfoSize != 108 && H.InfoSize != 124)
    Invalid("unsupported information header size " + std::to_string(H.InfoSize));
  if (H.Count < FileHeaderSize + int64_t(H.InfoSize)) Invalid("the information header is truncated");
  return H;
}

// Size, planes and depth: positive width, any non-zero height (negative: top-down rows),
// one plane of 24 or 32 bits.
TPixelLayout SizeAndDepth(const THeaders& H) {
  const uint8_t* Info = H.Info();
  TPixelLayout L;
  L.Width = int32_t(GetLE<uint32_t>(Info + 4));
  const int32_t Height = int32_t(GetLE<uint32_t>(Info + 8));
  const uint16_t Planes = GetLE<uint16_t>(Info + 12);
  L.Bits = GetLE<uint16_t>(Info + 14);
  if (L.Width <= 0) Invalid("width " + std::to_string(L.Width) + " is not positive");
  if (Height == 0) Invalid("height is zero");
  L.TopDown = Height < 0;
  L.Height = L.TopDown ? -int64_t(Height) : int64_t(Height);
  if (L.Width > MaxBitmapDimension || L.Height > MaxBitmapDimension)
    Invalid("dimensions " + std::to_string(L.Width) + " by " + std::to_string(L.Height) +
            " are too large: a bitmap is at most " + std::to_string(MaxBitmapDimension) + " by " +
            std::to_string(MaxBitmapDimension));
  if (Planes != 1) Invalid(std::to_string(Planes) + " colour planes");
  if (L.Bits != 24 && L.Bits != 32) Invalid(std::to_string(L.Bits) + " bits per pixel is not supported");
  L.RowBytes = RowBytes(uint64_t(L.Width), L.Bits);
  L.DataOffset = GetLE<uint32_t>(H.Bytes + 10);
  return L;
}

// Uncompressed pixels only; 32-bit pixels may name their channels by masks, which must be
// the plain 8 bits each of red, green and blue. Returns where the headers and masks end.
uint32_t CheckCompression(const THeaders& H, uint16_t Bits) {
  const uint32_t Compression = GetLE<uint32_t>(H.Info() + 16);
  uint32_t MasksEnd = FileHeaderSize + H.InfoSize;
  if (Compression == BI_BITFIELDS && Bits == 32) {
    // The masks follow a 40-byte header and are part of the longer ones.
    if (H.InfoSize == 40) {
      MasksEnd += 12;
      if (H.Count < MasksEnd) Invalid("the colour masks are truncated");
    }
    if (GetLE<uint32_t>(H.Info() + 40) != 0x00FF0000 || GetLE<uint32_t>(H.Info() + 44) != 0x0000FF00 ||
        GetLE<uint32_t>(H.Info() + 48) != 0x000000FF)
      Invalid("colour masks other than 8 bits each of red, green and blue are not supported");
  } else if (Compression != BI_RGB) {
    Invalid("compression " + std::to_string(Compression) + " is not supported");
  }
  return MasksEnd;
}

// Every row lies after the headers and inside the file.
void CheckPixelData(const TPixelLayout& L, int64_t Available) {
  const uint64_t DataSize = L.RowBytes * uint64_t(L.Height);
  if (L.DataOffset < L.HeadersEnd) Invalid("the pixel data overlaps the headers");
  if (uint64_t(L.DataOffset) > uint64_t(Available) || DataSize > uint64_t(Available) - L.DataOffset)
    Invalid("the pixel data is truncated (" + std::to_string(DataSize) + " bytes needed at offset " +
            std::to_string(L.DataOffset) + ", " + std::to_string(Available) + " bytes in the file)");
}

// The rows from the stream's position, in file order, into a surface of the image's size.
TSurface ReadPixels(TStream& Stream, const TPixelLayout& L) {
  TSurface Pixels;
  Pixels.SetSize(L.Width, int(L.Height));
  std::vector<uint8_t> Row(L.RowBytes);
  const size_t Step = L.Bits / 8;
  for (int64_t I = 0; I < L.Height; ++I) {
    Stream.ReadBuffer(Row.data(), int64_t(L.RowBytes));
    uint32_t* Dst = Pixels.Row(int(L.TopDown ? I : L.Height - 1 - I));
    for (int X = 0; X < L.Width; ++X) {
      const uint8_t* S = Row.data() + size_t(X) * Step;
      Dst[X] = RGB(S[2], S[1], S[0]);
    }
  }
  return Pixels;
}

}  // namespace

void TBitmap::LoadFromStream(TStream& Stream) {
  const int64_t Start = Stream.Position();
  const int64_t Available = std::max<int64_t>(Stream.Size() - Start, 0);
  if (Available == 0) {
    FSurface.SetSize(0, 0);
    return;
  }
  const THeaders Headers = ReadHeaders(Stream, Available);
  TPixelLayout Layout = SizeAndDepth(Headers);
  Layout.HeadersEnd = CheckCompression(Headers, Layout.Bits);
  CheckPixelData(Layout, Available);
  // Everything is known to be present: only now is memory reserved.
  Stream.SetPosition(Start + Layout.DataOffset);
  FSurface = ReadPixels(Stream, Layout);
}

void TBitmap::SaveToFile(const std::string& FileName) const {
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}

void TBitmap::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead);
  try {
    LoadFromStream(File);
  } catch (EInvalidGraphic& E) {
    E.SetContext({FileName, "", ""});
    throw;
  }
}

}  // namespace vcl
