// Streams: in memory and on files.
#include <kalot/vcl/core/Classes.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vcl {

// Seeks to the end to learn the size, then back; with the position at 7 in a 20-byte stream it
// returns 20 and leaves the position at 7.
int64_t TStream::Size() {
  int64_t Here = Seek(0, soCurrent);
  int64_t End = Seek(0, soEnd);
  Seek(Here, soBeginning);
  return End;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A short read also throws: with 3 bytes left and Count 5, Read returns 3 and the position has
  // already moved by 3.
  if (Count < 0 || Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  // The bytes left, limited to Count and never negative: size 10 at position 4 with Count 100
  // gives 6; position 12 gives 0.
  int64_t N = std::clamp<int64_t>(int64_t(FBytes.size()) - FPosition, 0, std::max<int64_t>(Count, 0));
  if (N > 0) std::memcpy(Buffer, FBytes.data() + FPosition, size_t(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Writing past the end grows the vector; a gap left by seeking beyond the end is filled with
  // zeros. With size 4, position 8 and Count 2 the size becomes 10 and bytes 4 to 7 are zero.
  if (FPosition + Count > int64_t(FBytes.size())) FBytes.resize(size_t(FPosition + Count));
  std::memcpy(FBytes.data() + FPosition, Buffer, size_t(Count));
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : int64_t(FBytes.size());
  int64_t Target = Base + Offset;
  // Seeking past the end is allowed; a negative target throws and leaves the position unchanged.
  if (Target < 0) throw EStreamError("Seek before the start of a stream");
  FPosition = Target;
  return FPosition;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead);
  // The buffer is sized from the file's length, and ReadBuffer throws when fewer bytes arrive.
  std::vector<uint8_t> Bytes(size_t(File.Size()));
  File.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
  SetBytes(std::move(Bytes));
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  // fmCreate opens with "wb", which empties an existing file.
  TFileStream File(FileName, fmCreate);
  File.WriteBuffer(FBytes.data(), int64_t(FBytes.size()));
}

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
  const char* What = Mode == fmCreate ? "Cannot create file " : "Cannot open file ";
  // Only fmCreate opens for writing; every other mode opens for reading.
  FFile = std::fopen(FileName.c_str(), Mode == fmCreate ? "wb" : "rb");
  if (!FFile) throw EFOpenError(What + FileName + ": " + std::strerror(errno));
  // A directory opens for reading, but holds no bytes to read.
  struct stat Status;
  if (fstat(fileno(FFile), &Status) == 0 && S_ISDIR(Status.st_mode)) {
    // A constructor that throws never runs its destructor, so the file has to be closed here.
    std::fclose(FFile);
    FFile = nullptr;
    throw EFOpenError(What + FileName + ": it is a directory");
  }
  // Unbuffered writes report a full disk at the write that fails, not at a close whose
  // error a destructor could only swallow.
  if (Mode == fmCreate) std::setvbuf(FFile, nullptr, _IONBF, 0);
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // fread gives fewer bytes at the end of the file or on an error without telling which;
  // ReadBuffer turns either into EReadError.
  return int64_t(std::fread(Buffer, 1, size_t(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t N = int64_t(std::fwrite(Buffer, 1, size_t(Count), FFile));
  // A short write throws here already, with the system's reason.
  if (N != Count) throw EWriteError("Cannot write file " + FFileName + ": " + std::strerror(errno));
  return N;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  // Offset goes through long for fseek, and the result is the position that ftell reports after
  // the move.
  if (std::fseek(FFile, long(Offset), Whence) != 0) throw EStreamError("Cannot seek in file " + FFileName);
  return int64_t(std::ftell(FFile));
}

}  // namespace vcl
