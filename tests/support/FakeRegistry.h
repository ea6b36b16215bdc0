/*
 * Starts a private session-type dbus-daemon and plays the accessibility registry on it.
 * TFakeRegistry connects to the daemon's address and claims the registry name. It then serves
 * three object paths from a thread of its own. Every key question the controller path receives is
 * recorded, then answered at once or, while silent, kept until AnswerKept. Tests read and set the
 * state from their own thread, and FMutex serialises that with the bus processing.
 */
#pragma once
// A bus of a test's own (dbus-daemon) and the registry's part on it: the registry answers the
// application's registration and the device event controller's questions about keys,
// consuming the keys whose keysym it is told, or keeping every question unanswered.
#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalot_test {

// A session-type bus of the test's own.
class TPrivateBus {
public:
  TPrivateBus() {
    // The daemon forks and prints its address line, then its pid line, so pclose returns once both
    // are read. If a line is missing, Address stays empty or Pid stays 0.
    FILE* Out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!Out) return;
    char Line[512];
    if (fgets(Line, sizeof Line, Out)) Address = std::string(Line, strcspn(Line, "\n"));
    if (fgets(Line, sizeof Line, Out)) Pid = atoi(Line);
    pclose(Out);
  }
  ~TPrivateBus() {
    // The daemon is killed only when a positive pid was read.
    if (Pid > 0) kill(Pid, SIGTERM);
  }
  std::string Address;
  int Pid = 0;
};

struct TSeenKey {
  uint32_t Type;
  int32_t KeySym, HardwareCode, Modifiers;
  std::string Text;
  bool IsText;
};

// The registry: embeds the application and answers the device event controller.
class TFakeRegistry {
public:
  explicit TFakeRegistry(const std::string& Address) {
    // If any step fails, no handlers are added, no thread starts and Ready stays false.
    if (sd_bus_new(&FBus) < 0 || sd_bus_set_address(FBus, Address.c_str()) < 0 || sd_bus_set_bus_client(FBus, 1) < 0 ||
        sd_bus_start(FBus) < 0 || sd_bus_request_name(FBus, "org.a11y.atspi.Registry", 0) < 0)
      return;
    sd_bus_add_object(FBus, nullptr, "/org/a11y/atspi/registry", OnRegistry, this);
    sd_bus_add_object(FBus, nullptr, "/org/a11y/atspi/accessible/root", OnRoot, this);
    sd_bus_add_object(FBus, nullptr, "/org/a11y/atspi/registry/deviceeventcontroller", OnController, this);
    Ready = true;
    FThread = std::thread([this] {
      // Each pass drains every pending message under FMutex, so the handlers run with it held. It
      // then waits unlocked for at most 20000 microseconds, which bounds how long the destructor's
      // join can take after FStop is set.
      while (!FStop) {
        std::unique_lock Lock(FMutex);
        while (sd_bus_process(FBus, nullptr) > 0) {
        }
        Lock.unlock();
        sd_bus_wait(FBus, 20000);
      }
    });
  }
  ~TFakeRegistry() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    // Questions still kept when the registry is destroyed are released without an answer.
    for (sd_bus_message* M : FUnanswered) sd_bus_message_unref(M);
    if (FBus) sd_bus_flush_close_unref(FBus);
  }
  std::vector<TSeenKey> Seen() {
    const std::lock_guard Lock(FMutex);
    return FSeen;
  }
  void SetConsumed(int32_t KeySym) {
    const std::lock_guard Lock(FMutex);
    FConsumed = KeySym;
  }
  void SetSilent(bool Value) {
    const std::lock_guard Lock(FMutex);
    FSilent = Value;
  }
  // Answers the questions kept so far: nothing consumed.
  void AnswerKept() {
    const std::lock_guard Lock(FMutex);
    for (sd_bus_message* M : FUnanswered) {
      sd_bus_reply_method_return(M, "b", 0);
      sd_bus_message_unref(M);
    }
    FUnanswered.clear();
    // Flushing sends the kept replies now instead of at the thread's next pass.
    sd_bus_flush(FBus);
  }
  bool Ready = false;

private:
  static int OnRegistry(sd_bus_message* M, void*, sd_bus_error*) {
    // Returning 0 leaves any other call on this path unhandled by this callback.
    if (!sd_bus_message_is_method_call(M, "org.a11y.atspi.Registry", "GetRegisteredEvents")) return 0;
    return sd_bus_reply_method_return(M, "a(ss)", 0);
  }
  static int OnRoot(sd_bus_message* M, void* Self, sd_bus_error*) {
    if (!sd_bus_message_is_method_call(M, "org.a11y.atspi.Socket", "Embed")) return 0;
    const char* Unique = nullptr;
    sd_bus_get_unique_name(static_cast<TFakeRegistry*>(Self)->FBus, &Unique);
    return sd_bus_reply_method_return(M, "(so)", Unique, "/org/a11y/atspi/accessible/root");
  }
  static int OnController(sd_bus_message* M, void* Self, sd_bus_error*) {
    auto& R = *static_cast<TFakeRegistry*>(Self);
    if (!sd_bus_message_is_method_call(M, "org.a11y.atspi.DeviceEventController", "NotifyListenersSync")) return 0;
    TSeenKey Key{};
    const char* Text = "";
    int IsText = 0;
    // A call whose arguments cannot be read is refused with -EINVAL and is not recorded.
    if (sd_bus_message_read(M, "(uiiiisb)", &Key.Type, &Key.KeySym, &Key.HardwareCode, &Key.Modifiers, nullptr, &Text,
                            &IsText) < 0)
      return -EINVAL;
    Key.Text = Text;
    Key.IsText = IsText;
    R.FSeen.push_back(Key);
    if (R.FSilent) {
      // The extra reference keeps the call alive after the handler returns. Returning 1 marks it
      // handled, so no reply goes out until AnswerKept.
      R.FUnanswered.push_back(sd_bus_message_ref(M));
      return 1;
    }
    // With FConsumed 65, a key with KeySym 65 gets true and every other key gets false. Until
    // SetConsumed is called, only keysym 0 counts as consumed.
    return sd_bus_reply_method_return(M, "b", int(Key.KeySym == R.FConsumed));
  }

  sd_bus* FBus = nullptr;
  std::thread FThread;
  std::atomic<bool> FStop = false;
  std::mutex FMutex;  // held while the bus is processed
  std::vector<TSeenKey> FSeen;
  std::vector<sd_bus_message*> FUnanswered;
  int32_t FConsumed = 0;
  bool FSilent = false;
};

}  // namespace kalot_test
