/*
 * Keeps the shared-memory pixel buffers of a Wayland surface. Each TBuffer maps a memfd that the
 * compositor reads as an XRGB wl_buffer, and keeps in FStale the rectangle not yet copied from the
 * surface. TBufferChain::Next marks a changed rectangle stale in every buffer of the wanted size
 * and returns one the compositor has released, making a new one only when all are busy. Attached
 * sets the busy flag, and the release event clears it.
 */
#include <kalot/vcl/platform/wayland/WaylandBuffers.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <kalot/vcl/core/SysUtils.h>

namespace vcl::wayland {

const wl_buffer_listener TBuffer::Listener = {
    [](void* Data, wl_buffer*) { static_cast<TBuffer*>(Data)->FBusy = false; }};

// A new buffer starts wholly stale, so its first Refresh copies the whole surface.
TBuffer::TBuffer(wl_shm* Shm, int Width, int Height) : FWidth(Width), FHeight(Height), FStale{0, 0, Width, Height} {
  // Four bytes per pixel, so 800x600 gives 1,920,000 bytes; the size_t factors keep the product
  // out of int arithmetic.
  FBytes = size_t(Width) * size_t(Height) * 4;
  const int Fd = memfd_create("kalot-frame", MFD_CLOEXEC);
  if (Fd < 0 || ftruncate(Fd, off_t(FBytes)) != 0) {
    const int Error = errno;
    if (Fd >= 0) close(Fd);
    throw EInvalidOperation("cannot make a frame buffer of " + std::to_string(Width) + "x" + std::to_string(Height) +
                            " pixels: " + std::strerror(Error));
  }
  void* Map = mmap(nullptr, FBytes, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  if (Map == MAP_FAILED) {
    const int Error = errno;
    close(Fd);
    throw EInvalidOperation("cannot map a frame buffer: " + std::string(std::strerror(Error)));
  }
  FPixels = static_cast<uint32_t*>(Map);
  // The pool only lends the fd, so destroying the pool and closing the fd afterwards leaves the
  // buffer and the mapping in place.
  wl_shm_pool* Pool = wl_shm_create_pool(Shm, Fd, int32_t(FBytes));
  FBuffer = wl_shm_pool_create_buffer(Pool, 0, Width, Height, Width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(Pool);
  close(Fd);
  wl_buffer_add_listener(FBuffer, &Listener, this);
}

TBuffer::~TBuffer() {
  wl_buffer_destroy(FBuffer);
  munmap(FPixels, FBytes);
}

// The stale part only grows, by union clipped to the buffer, until Refresh empties it.
void TBuffer::Outdate(const TRect& R) { FStale = FStale.Union(R.Intersect({0, 0, FWidth, FHeight})); }

void TBuffer::Refresh(const TSurface& Surface) {
  // The stale rectangle is taken and cleared before copying, so a buffer refreshed twice copies
  // nothing the second time.
  const TRect R = FStale;
  FStale = {};
  if (R.IsEmpty()) return;
  // The surface's 0x00BBGGRR as the buffer's 0xFFRRGGBB: the unused byte opaque, as some
  // compositors read it.
  const int Right = std::min(R.Right, Surface.Width());
  for (int Y = R.Top; Y < R.Bottom; ++Y) {
    uint32_t* Out = FPixels + size_t(Y) * size_t(FWidth);
    if (Y >= Surface.Height()) {
      std::fill(Out + R.Left, Out + R.Right, 0xFFFFFFFFu);
      continue;
    }
    const uint32_t* In = Surface.Row(Y);
    for (int X = R.Left; X < Right; ++X) {
      const uint32_t C = In[X];
      // Red and blue trade places: 0x00332211 becomes 0xFF112233.
      Out[X] = 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
    }
    // Columns past the surface's width turn white; max starts them at R.Left when the surface
    // reaches past R.
    for (int X = std::max(Right, R.Left); X < R.Right; ++X) Out[X] = 0xFFFFFFFFu;
  }
}

TBuffer& TBufferChain::Next(int Width, int Height, const TRect& R) {
  // Buffers of another size go; the compositor may still read one, which is fine for a
  // shared-memory buffer destroyed on our side.
  std::erase_if(FBuffers, [&](const auto& B) { return B->Width() != Width || B->Height() != Height; });
  for (auto& B : FBuffers) B->Outdate(R);
  // The first buffer the compositor has released is reused; the chain grows only while every
  // buffer is busy.
  for (auto& B : FBuffers)
    if (!B->Busy()) return *B;
  FBuffers.push_back(std::make_unique<TBuffer>(FShm, Width, Height));
  return *FBuffers.back();
}

}  // namespace vcl::wayland
