#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <kalot/vcl/graphics/PngFile.h>

namespace kalot::programs {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void CannotWrite(const std::string& FileName, int Error) {
  throw vcl::EWriteError("Cannot write file " + FileName + ": " + std::strerror(Error));
}

// Writes all of Bytes to a descriptor; 0 or the error number.
int WriteAll(int Descriptor, std::span<const uint8_t> Bytes) {
  while (!Bytes.empty()) {
    const ssize_t Written = write(Descriptor, Bytes.data(), Bytes.size());
    if (Written < 0 && errno == EINTR) continue;
    if (Written < 0) return errno;
    Bytes = Bytes.subspan(size_t(Written));
  }
  return 0;
}

// An open file descriptor of a temporary file that is removed unless it was renamed into place.
class TTemporaryFile {
public:
  TTemporaryFile(const fs::path& Target, const std::string& FileName) {
    const fs::path Folder = Target.parent_path().empty() ? fs::path(".") : Target.parent_path();
    for (int Attempt = 0; FDescriptor < 0; ++Attempt) {
      // Cut so that the temporary name stays within the length a folder entry may have.
      FPath = (Folder / ("." + Target.filename().string().substr(0, 200) + "." + std::to_string(getpid()) + "." +
                         std::to_string(Attempt) + ".tmp"))
                  .string();
      FDescriptor = open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (FDescriptor < 0 && (errno != EEXIST || Attempt == 99)) CannotWrite(FileName, errno);
    }
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  ~TTemporaryFile() {
    if (FDescriptor >= 0) close(FDescriptor);
    if (!FPath.empty()) unlink(FPath.c_str());
  }

  // Gives the file the permission bits of the one it replaces; 0 or the error number.
  int TakeMode(mode_t Mode) { return fchmod(FDescriptor, Mode & 07777) == 0 ? 0 : errno; }

  // The error number of the first write, sync or close that fails; 0 when all succeed.
  int WriteAndClose(std::span<const uint8_t> Bytes) {
    if (const int Error = WriteAll(FDescriptor, Bytes)) return Error;
    if (fsync(FDescriptor) != 0) return errno;
    const int Result = close(FDescriptor);
    FDescriptor = -1;
    return Result == 0 ? 0 : errno;
  }

  // Moves the file to Target; 0 or the error number.
  int RenameTo(const fs::path& Target) {
    if (rename(FPath.c_str(), Target.c_str()) != 0) return errno;
    FPath.clear();
    return 0;
  }

private:
  std::string FPath;
  int FDescriptor = -1;
};

// The path a name finally stands for once its symbolic links are followed (the last one may
// point where nothing is yet); a link that leads round in a circle is an error (ELOOP).
fs::path FinalTarget(const std::string& FileName) {
  fs::path Path(FileName);
  for (int Links = 0; Links < 40; ++Links) {
    std::error_code Error;
    if (!fs::is_symlink(fs::symlink_status(Path, Error))) return Path;
    const fs::path Target = fs::read_symlink(Path, Error);
    if (Error) CannotWrite(FileName, Error.value());
    Path = Target.is_absolute() ? Target : Path.parent_path() / Target;
  }
  CannotWrite(FileName, ELOOP);
}

void WriteWholeOrNothing(const std::string& FileName, const fs::path& Target, std::span<const uint8_t> Bytes,
                         const struct stat* Existing) {
  // Past the file size limit a write fails with EFBIG instead of the signal ending the
  // program, so that the temporary file can still be removed.
  std::signal(SIGXFSZ, SIG_IGN);
  TTemporaryFile File(Target, FileName);
  if (Existing)
    if (const int Error = File.TakeMode(Existing->st_mode)) CannotWrite(FileName, Error);
  if (const int Error = File.WriteAndClose(Bytes)) CannotWrite(FileName, Error);
  if (const int Error = File.RenameTo(Target)) CannotWrite(FileName, Error);
}

void WriteThrough(const std::string& FileName, std::span<const uint8_t> Bytes) {
  const int Descriptor = open(FileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (Descriptor < 0) CannotWrite(FileName, errno);
  const int Error = WriteAll(Descriptor, Bytes);
  const int Closed = close(Descriptor);
  if (Error) CannotWrite(FileName, Error);
  if (Closed != 0) CannotWrite(FileName, errno);
}

}  // namespace

void SaveFileSafely(const std::string& FileName, std::span<const uint8_t> Bytes) {
  if (FileName == "-") {
    std::fflush(stdout);
    if (const int Error = WriteAll(STDOUT_FILENO, Bytes)) CannotWrite("(standard output)", Error);
    return;
  }
  struct stat Status;
  if (stat(FileName.c_str(), &Status) != 0) {
    if (errno != ENOENT) CannotWrite(FileName, errno);
    WriteWholeOrNothing(FileName, FinalTarget(FileName), Bytes, nullptr);
  } else if (S_ISREG(Status.st_mode)) {
    WriteWholeOrNothing(FileName, FinalTarget(FileName), Bytes, &Status);
  } else if (S_ISDIR(Status.st_mode)) {
    CannotWrite(FileName, EISDIR);
  } else {
    WriteThrough(FileName, Bytes);
  }
}

std::optional<TImageFormat> ImageFormatOf(std::string_view FileName) {
  std::string Lower(FileName);
  std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  if (Lower.ends_with(".bmp")) return ifBmp;
  if (Lower.ends_with(".png")) return ifPng;
  return std::nullopt;
}

void SaveImageSafely(const vcl::TSurface& Surface, TImageFormat Format, const std::string& FileName,
                     std::span<const uint8_t> Alpha) {
  vcl::TMemoryStream Content;
  if (Format == ifPng) {
    vcl::SavePng(Surface, Content, Alpha);
  } else {
    if (!Alpha.empty())
      throw vcl::EWriteError("Cannot write image " + FileName + ": a bitmap file has no alpha channel");
    vcl::TBitmap Bitmap;
    Bitmap.Surface() = Surface;
    Bitmap.SaveToStream(Content);
  }
  SaveFileSafely(FileName, Content.Bytes());
}

void SaveImageSafely(const vcl::TSurface& Surface, const std::string& FileName) {
  const std::optional<TImageFormat> Format = ImageFormatOf(FileName);
  if (!Format) throw vcl::EWriteError("Cannot write image " + FileName + ": the name does not end in .bmp or .png");
  SaveImageSafely(Surface, *Format, FileName);
}

}  // namespace kalot::programs
