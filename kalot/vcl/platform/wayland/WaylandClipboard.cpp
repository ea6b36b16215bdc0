/*
 * Exchanges clipboard text over the Wayland data device. TSelection follows the seat's selection:
 * each new offer stays pending while its types arrive and keeps the best-ranked text type, and the
 * selection event makes it current only if it offered text. TClipboard owns the program's own
 * selection as a data source holding the text, writes that text to each requester's fd, and drops
 * it when the compositor cancels it. Receive reads the current offer's text through a pipe within
 * a deadline.
 */
#include <kalot/vcl/platform/wayland/WaylandClipboard.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace vcl::wayland {

namespace {

// The rank of a type among the text types (lower is better); none for other types.
size_t TextRank(const char* Type) {
  // The index in TextTypes, or its size when absent, so any other type ranks after every text
  // type; "text/plain" gives 2.
  const auto& Types = TextTypes();
  return size_t(std::find(Types.begin(), Types.end(), Type) - Types.begin());
}

}  // namespace

const std::vector<std::string>& TextTypes() {
  static const std::vector<std::string> Types = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                                 "STRING"};
  return Types;
}

const wl_data_offer_listener TSelection::OfferListener = {
    [](void* Data, wl_data_offer*, const char* Type) {
      auto* Self = static_cast<TSelection*>(Data);
      // An empty pending type ranks as absent, so the first text type offered is taken and a later
      // one replaces it only when it ranks better.
      if (TextRank(Type) < TextRank(Self->FPendingType.c_str())) Self->FPendingType = Type;
    },
    [](void*, wl_data_offer*, uint32_t) {},
    [](void*, wl_data_offer*, uint32_t) {},
};

const wl_data_device_listener TSelection::DeviceListener = {
    [](void* Data, wl_data_device*, wl_data_offer* Offer) {
      auto* Self = static_cast<TSelection*>(Data);
      // A newer offer replaces a pending one that never became the selection.
      if (Self->FPending) wl_data_offer_destroy(Self->FPending);
      Self->FPending = Offer;
      Self->FPendingType.clear();
      wl_data_offer_add_listener(Offer, &OfferListener, Self);
    },
    // Drag and drop is not taken: its offers go when the drag leaves.
    [](void* Data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* Offer) {
      auto* Self = static_cast<TSelection*>(Data);
      // Forgetting the offer here keeps the destructor and later events from destroying it a
      // second time.
      if (Offer && Offer == Self->FPending) Self->FPending = nullptr;
      if (Offer) wl_data_offer_destroy(Offer);
    },
    [](void*, wl_data_device*) {},
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_data_device*) {},
    [](void* Data, wl_data_device*, wl_data_offer* Offer) {
      auto* Self = static_cast<TSelection*>(Data);
      // The same offer announced again changes nothing.
      if (Offer && Offer == Self->FOffer) return;
      if (Self->FOffer) wl_data_offer_destroy(Self->FOffer);
      Self->FOffer = nullptr;
      Self->FType.clear();
      // Only the offer that was just introduced is promoted; a null offer clears the selection,
      // and an offer without a text type is destroyed.
      if (Offer && Offer == Self->FPending) {
        Self->FPending = nullptr;
        if (Self->FPendingType.empty()) {
          wl_data_offer_destroy(Offer);
        } else {
          Self->FOffer = Offer;
          Self->FType = Self->FPendingType;
        }
      }
    },
};

TSelection::TSelection(wl_data_device_manager* Manager, wl_seat* Seat)
    : FDevice(wl_data_device_manager_get_data_device(Manager, Seat)) {
  wl_data_device_add_listener(FDevice, &DeviceListener, this);
}

TSelection::~TSelection() {
  if (FOffer) wl_data_offer_destroy(FOffer);
  if (FPending) wl_data_offer_destroy(FPending);
  // Where the bound version has release, the server frees its device as well; older versions only
  // destroy the proxy.
  if (wl_data_device_get_version(FDevice) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) wl_data_device_release(FDevice);
  else wl_data_device_destroy(FDevice);
}

const wl_data_source_listener TClipboard::SourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void* Data, wl_data_source*, const char*, int32_t Fd) {
      // The reader gets the whole text, or as much as it reads before it closes its end.
      // A reader that goes early must not end the program with SIGPIPE: the signal is held
      // while writing, and one it raised is taken before it is let through again.
      const std::string& Text = static_cast<TClipboard*>(Data)->FText;
      sigset_t Pipe, Before;
      sigemptyset(&Pipe);
      sigaddset(&Pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &Pipe, &Before);
      // The fd is made blocking, so write waits for a slow reader instead of failing with EAGAIN.
      fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
      bool Broken = false;
      for (size_t Done = 0; Done < Text.size();) {
        const ssize_t N = write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) {
          // Only EPIPE leaves a SIGPIPE pending; a zero write or any other error just stops.
          Broken = N < 0 && errno == EPIPE;
          break;
        }
        Done += size_t(N);
      }
      close(Fd);
      if (Broken) {
        const timespec Now = {0, 0};
        // A zero timeout takes the pending SIGPIPE without waiting, so restoring the mask below
        // does not deliver it.
        sigtimedwait(&Pipe, nullptr, &Now);
      }
      pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    },
    [](void* Data, wl_data_source*) { static_cast<TClipboard*>(Data)->Drop(); },
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, uint32_t) {},
};

TClipboard::~TClipboard() { Drop(); }

void TClipboard::Drop() {
  // This runs on cancel and before each Set, so the clipboard keeps at most one source and one
  // text.
  if (FSource) wl_data_source_destroy(FSource);
  FSource = nullptr;
  FText.clear();
}

void TClipboard::Set(wl_data_device_manager* Manager, wl_data_device* Device, uint32_t Serial,
                     const std::string& Text) {
  Drop();
  FText = Text;
  FSource = wl_data_device_manager_create_data_source(Manager);
  wl_data_source_add_listener(FSource, &SourceListener, this);
  // Every text type is offered, and a reader asking for any of them gets the same bytes.
  for (const std::string& Type : TextTypes()) wl_data_source_offer(FSource, Type.c_str());
  wl_data_device_set_selection(Device, FSource, Serial);
}

std::string TClipboard::Receive(wl_display* Display, const TSelection& Selection, int TimeoutMs) {
  int Pipe[2];
  // No offer or no pipe gives an empty string, as a timeout does.
  if (!Selection.Offer() || pipe2(Pipe, O_CLOEXEC) != 0) return {};
  wl_data_offer_receive(Selection.Offer(), Selection.TextType().c_str(), Pipe[1]);
  // The write end held here is closed so that the read sees end of file once the sender closes the
  // copy it was passed.
  close(Pipe[1]);
  // Flushing sends the request at once, because the loop below only reads the pipe and dispatches
  // no events.
  wl_display_flush(Display);
  std::string Text;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // Time left is worked out again on each pass, so TimeoutMs bounds the whole read, not each
    // chunk; 500 ms with 200 spent leaves a 300 ms poll.
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
    pollfd Fd = {Pipe[0], POLLIN, 0};
    if (Left <= 0 || poll(&Fd, 1, int(Left)) <= 0) {
      Text.clear();  // a writer that does not finish gives nothing rather than a part
      break;
    }
    char Buffer[4096];
    const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    // End of file ends the read with the whole text; a read error also stops with what was read.
    if (N <= 0) break;
    Text.append(Buffer, size_t(N));
  }
  close(Pipe[0]);
  return Text;
}

}  // namespace vcl::wayland
