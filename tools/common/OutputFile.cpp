#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <kalot/vcl/graphics/PngFile.h>

namespace kalot::programs {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void CannotWrite(const std::string& FileName, int Error) {
  throw vcl::EWriteError("Cannot write file " + FileName + ": " + std::strerror(Error));
}

// An open file descriptor of a temporary file that is removed unless it was renamed into place.
class TTemporaryFile {
public:
  explicit TTemporaryFile(const std::string& FileName) {
    const fs::path Target(FileName);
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

  // The error number of the first write, sync or close that fails; 0 when all succeed.
  int WriteAndClose(std::span<const uint8_t> Bytes) {
    while (!Bytes.empty()) {
      const ssize_t Written = write(FDescriptor, Bytes.data(), Bytes.size());
      if (Written < 0 && errno == EINTR) continue;
      if (Written < 0) return errno;
      Bytes = Bytes.subspan(size_t(Written));
    }
    if (fsync(FDescriptor) != 0) return errno;
    const int Result = close(FDescriptor);
    FDescriptor = -1;
    return Result == 0 ? 0 : errno;
  }

  // Moves the file to FileName; 0 or the error number.
  int RenameTo(const std::string& FileName) {
    if (rename(FPath.c_str(), FileName.c_str()) != 0) return errno;
    FPath.clear();
    return 0;
  }

private:
  std::string FPath;
  int FDescriptor = -1;
};

}  // namespace

void SaveFileSafely(const std::string& FileName, std::span<const uint8_t> Bytes) {
  // Past the file size limit a write fails with EFBIG instead of the signal ending the
  // program, so that the temporary file can still be removed.
  std::signal(SIGXFSZ, SIG_IGN);
  TTemporaryFile File(FileName);
  if (const int Error = File.WriteAndClose(Bytes)) CannotWrite(FileName, Error);
  if (const int Error = File.RenameTo(FileName)) CannotWrite(FileName, Error);
}

std::optional<TImageFormat> ImageFormatOf(std::string_view FileName) {
  std::string Lower(FileName);
  std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  if (Lower.ends_with(".bmp")) return ifBmp;
  if (Lower.ends_with(".png")) return ifPng;
  return std::nullopt;
}

void SaveImageSafely(const vcl::TSurface& Surface, const std::string& FileName) {
  const std::optional<TImageFormat> Format = ImageFormatOf(FileName);
  if (!Format) throw vcl::EWriteError("Cannot write image " + FileName + ": the name does not end in .bmp or .png");
  vcl::TMemoryStream Content;
  if (*Format == ifPng) {
    vcl::SavePng(Surface, Content);
  } else {
    vcl::TBitmap Bitmap;
    Bitmap.Surface() = Surface;
    Bitmap.SaveToStream(Content);
  }
  SaveFileSafely(FileName, Content.Bytes());
}

}  // namespace kalot::programs
