#pragma once
// The clipboard: the selection of the seats' data devices. Text we put there is served from
// memory to whoever pastes it; text another client put there is read through a pipe.
#include <wayland-client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vcl::wayland {

// What a seat's data device tells of the selection: the offer that stands for it, if it holds
// text.
class TSelection {
public:
  TSelection(wl_data_device_manager* Manager, wl_seat* Seat);
  ~TSelection();
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;
  wl_data_device* Device() const { return FDevice; }
  // The offer of the selection and the text type it is best read in; null when it holds no
  // text.
  wl_data_offer* Offer() const { return FOffer; }
  const std::string& TextType() const { return FType; }

private:
  static const wl_data_device_listener DeviceListener;
  static const wl_data_offer_listener OfferListener;
  wl_data_device* FDevice;
  wl_data_offer* FOffer = nullptr;  // the selection's
  std::string FType;
  wl_data_offer* FPending = nullptr;  // offered, not yet the selection
  std::string FPendingType;
};

// The text types we offer and read, the best first.
const std::vector<std::string>& TextTypes();

class TClipboard {
public:
  TClipboard() = default;
  ~TClipboard();
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;
  // Puts Text on the selection of Device, as of the input event Serial.
  void Set(wl_data_device_manager* Manager, wl_data_device* Device, uint32_t Serial, const std::string& Text);
  // Whether the selection is still ours, and its text.
  bool Owned() const { return FSource != nullptr; }
  const std::string& Text() const { return FText; }
  // Reads the text of another client's selection (empty after TimeoutMs without its end).
  static std::string Receive(wl_display* Display, const TSelection& Selection, int TimeoutMs);
  // Gives the selection up (before the connection goes).
  void Drop();

private:
  static const wl_data_source_listener SourceListener;
  wl_data_source* FSource = nullptr;
  std::string FText;
};

}  // namespace vcl::wayland
