#pragma once
// The pixels a surface shows: shared-memory buffers that the program writes while the
// compositor reads another, each knowing which part of it is older than the form's surface.
#include <wayland-client.h>

#include <cstddef>
#include <memory>
#include <vector>

#include <kalot/vcl/graphics/Graphics.h>

namespace vcl::wayland {

class TBuffer {
public:
  // EInvalidOperation when the memory cannot be had.
  TBuffer(wl_shm* Shm, int Width, int Height);
  ~TBuffer();
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;
  wl_buffer* Handle() const { return FBuffer; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Busy() const { return FBusy; }
  // Copies the part of it that is out of date from Surface (white beyond the surface's edges)
  // and hands it to the compositor until it releases it.
  void Refresh(const TSurface& Surface);
  void Attached() { FBusy = true; }
  // R of the surface changed; the buffer shows it on its next refresh.
  void Outdate(const TRect& R);

private:
  static const wl_buffer_listener Listener;
  wl_buffer* FBuffer = nullptr;
  uint32_t* FPixels = nullptr;
  size_t FBytes = 0;
  int FWidth, FHeight;
  bool FBusy = false;
  TRect FStale;  // the part older than the surface
};

// Buffers of one surface: two as a rule, more only while the compositor holds them.
class TBufferChain {
public:
  explicit TBufferChain(wl_shm* Shm) : FShm(Shm) {}
  // A buffer of that size that the compositor does not hold, with R marked as changed in
  // every buffer; buffers of another size are dropped.
  TBuffer& Next(int Width, int Height, const TRect& R);

private:
  wl_shm* FShm;
  std::vector<std::unique_ptr<TBuffer>> FBuffers;
};

}  // namespace vcl::wayland
