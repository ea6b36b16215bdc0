// The bitmap file: written as 24-bit bottom-up rows, read from 24- and 32-bit files.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <kalot/vcl/core/LittleEndian.h>
#include <kalot/vcl/graphics/Graphics.h>

namespace vcl {

namespace {

// Byte sizes of the file header and the information header written here; their sum, 54, is where
// saved pixel data starts.
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
// Compression codes: 0 for plain rows, 3 for rows described by colour masks.
constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

// Every failed check in the loader ends here, so each error carries the same prefix before its
// reason.
[[noreturn]] void Invalid(const std::string& Reason) { throw EInvalidGraphic("Bitmap image is not valid: " + Reason); }

// Bytes of one stored row: whole 32-bit words.
uint64_t RowBytes(uint64_t Width, uint64_t BitsPerPixel) { return (Width * BitsPerPixel + 31) / 32 * 4; }

}  // namespace

// Writes nothing for an empty bitmap. Otherwise the headers go first, then rows padded to whole
// 32-bit words. For example, width 5 has 15 pixel bytes, and RowBytes(5, 24) = 16, so each row
// gets one zero byte.
void TBitmap::SaveToStream(TStream& Stream) const {
  if (Empty()) return;
  const int W = Width(), H = Height();
  const uint64_t P = RowBytes(uint64_t(W), 24);
  const uint64_t ImageSize = P * uint64_t(H);
  const uint64_t FileSize = FileHeaderSize + InfoHeaderSize + ImageSize;
  // The size field is 32 bits wide, so an image too large for it throws before any byte reaches
  // the stream.
  if (FileSize > UINT32_MAX) throw EInvalidGraphic("Bitmap too large for a bitmap file");

  // Zero-filled, so the fields left unset below (reserved, resolution, palette counts) are written
  // as zero.
  uint8_t Header[FileHeaderSize + InfoHeaderSize] = {};
  Header[0] = 'B';
  Header[1] = 'M';
  PutLE<uint32_t>(Header + 2, uint32_t(FileSize));
  PutLE<uint32_t>(Header + 10, FileHeaderSize + InfoHeaderSize);
  PutLE<uint32_t>(Header + 14, InfoHeaderSize);
  PutLE<uint32_t>(Header + 18, uint32_t(W));
  // A positive height declares the rows bottom-up, which is why the loop below starts at the last
  // surface row.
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
      // Files hold each pixel as blue, green, red, while the surface holds 0x00BBGGRR, so the
      // bytes are picked out one at a time.
      Row[size_t(X) * 3] = GetBValue(C);
      Row[size_t(X) * 3 + 1] = GetGValue(C);
      Row[size_t(X) * 3 + 2] = GetRValue(C);
    }
    Stream.WriteBuffer(Row.data(), int64_t(P));
  }
}

// Offsets in the file count from the stream's current position. If nothing remains in the stream,
// the bitmap becomes empty; any other failure throws EInvalidGraphic. Pixels go into a separate
// surface that replaces FSurface only at the end, so a throw leaves the previous image in place.
void TBitmap::LoadFromStream(TStream& Stream) {
  const int64_t Start = Stream.Position();
  const int64_t Available = std::max<int64_t>(Stream.Size() - Start, 0);
  if (Available == 0) {
    FSurface.SetSize(0, 0);
    return;
  }

  // Both headers (and the masks that may follow a 40-byte header) are read at once.
  uint8_t Header[FileHeaderSize + 124] = {};
  // At least the file header and the 4-byte size of the information header are needed to tell
  // which header follows.
  if (Available < FileHeaderSize + 4) Invalid("the file is too short for its headers");
  const int64_t HeaderBytes = std::min<int64_t>(Available, int64_t(sizeof Header));
  Stream.ReadBuffer(Header, HeaderBytes);
  if (Header[0] != 'B' || Header[1] != 'M') Invalid("the signature is not \"BM\"");
  const uint32_t DataOffset = GetLE<uint32_t>(Header + 10);
  const uint32_t InfoSize = GetLE<uint32_t>(Header + 14);
  // Every accepted size starts with the same 40-byte layout, which is all that is read here
  // besides the masks.
  if (InfoSize != 40 && InfoSize != 52 && InfoSize != 56 && InfoSize != 108 && InfoSize != 124)
    Invalid("unsupported information header size " + std::to_string(InfoSize));
  if (HeaderBytes < FileHeaderSize + int64_t(InfoSize)) Invalid("the information header is truncated");

  const uint8_t* Info = Header + FileHeaderSize;
  const int32_t Width = int32_t(GetLE<uint32_t>(Info + 4));
  const int32_t Height = int32_t(GetLE<uint32_t>(Info + 8));
  const uint16_t Planes = GetLE<uint16_t>(Info + 12);
  const uint16_t Bits = GetLE<uint16_t>(Info + 14);
  const uint32_t Compression = GetLE<uint32_t>(Info + 16);

  if (Width <= 0) Invalid("width " + std::to_string(Width) + " is not positive");
  if (Height == 0) Invalid("height is zero");
  const bool TopDown = Height < 0;
  // Negated in 64 bits, so a height of INT32_MIN cannot overflow. For example, height -3 gives
  // TopDown true and AbsHeight 3.
  const int64_t AbsHeight = TopDown ? -int64_t(Height) : int64_t(Height);
  if (Width > MaxBitmapDimension || AbsHeight > MaxBitmapDimension)
    Invalid("dimensions " + std::to_string(Width) + " by " + std::to_string(AbsHeight) +
            " are too large: a bitmap is at most " + std::to_string(MaxBitmapDimension) + " by " +
            std::to_string(MaxBitmapDimension));
  if (Planes != 1) Invalid(std::to_string(Planes) + " colour planes");
  if (Bits != 24 && Bits != 32) Invalid(std::to_string(Bits) + " bits per pixel is not supported");

  uint32_t MasksEnd = FileHeaderSize + InfoSize;
  // Masks are accepted only at 32 bits; 24-bit rows with masks fall to the branch below and are
  // rejected.
  if (Compression == BI_BITFIELDS && Bits == 32) {
    // The masks follow a 40-byte header and are part of the longer ones.
    if (InfoSize == 40) {
      MasksEnd += 12;
      if (HeaderBytes < MasksEnd) Invalid("the colour masks are truncated");
    }
    // Only masks matching the blue, green, red byte order that the reading loop assumes pass this
    // check.
    if (GetLE<uint32_t>(Info + 40) != 0x00FF0000 || GetLE<uint32_t>(Info + 44) != 0x0000FF00 ||
        GetLE<uint32_t>(Info + 48) != 0x000000FF)
      Invalid("colour masks other than 8 bits each of red, green and blue are not supported");
  } else if (Compression != BI_RGB) {
    Invalid("compression " + std::to_string(Compression) + " is not supported");
  }

  // For example, width 3 gives 12 bytes at 24 bits (9 pixel bytes plus 3 of padding) and 12 bytes
  // at 32 bits.
  const uint64_t P = RowBytes(uint64_t(Width), Bits);
  const uint64_t DataSize = P * uint64_t(AbsHeight);
  if (DataOffset < MasksEnd) Invalid("the pixel data overlaps the headers");
  // The offset is compared with the size before it is subtracted, so the subtraction cannot wrap.
  // Both dimensions being at most 32768 keeps DataSize within 2^32.
  if (uint64_t(DataOffset) > uint64_t(Available) || DataSize > uint64_t(Available) - DataOffset)
    Invalid("the pixel data is truncated (" + std::to_string(DataSize) + " bytes needed at offset " +
            std::to_string(DataOffset) + ", " + std::to_string(Available) + " bytes in the file)");

  // Everything is known to be present: only now is memory reserved.
  TSurface Loaded;
  Loaded.SetSize(Width, int(AbsHeight));
  // DataOffset counts from Start, the position where the bitmap data began in the stream.
  Stream.SetPosition(Start + DataOffset);
  std::vector<uint8_t> Row(P);
  // 3 or 4 bytes per pixel; at 32 bits, the byte after blue, green and red is skipped.
  const size_t Step = Bits / 8;
  for (int64_t I = 0; I < AbsHeight; ++I) {
    Stream.ReadBuffer(Row.data(), int64_t(P));
    // Bottom-up files store the last surface row first: with AbsHeight 3, file row 0 goes to
    // surface row 2.
    uint32_t* Dst = Loaded.Row(int(TopDown ? I : AbsHeight - 1 - I));
    for (int X = 0; X < Width; ++X) {
      const uint8_t* S = Row.data() + size_t(X) * Step;
      Dst[X] = RGB(S[2], S[1], S[0]);
    }
  }
  FSurface = std::move(Loaded);
}

void TBitmap::SaveToFile(const std::string& FileName) const {
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}

// Adds the file name as context to a loading error and rethrows the same object; errors from
// opening the file pass through unchanged.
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
