#pragma once
// A private D-Bus daemon for a test, and a registry on it that answers as the accessibility
// registry does (GetRegisteredEvents, Embed), so that a bridge connects, registers and is
// served without a desktop session.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

extern char** environ;

class TPrivateBus {
public:
  TPrivateBus() {
    int Out[2];
    if (pipe(Out) != 0) return;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    posix_spawn_file_actions_addclose(&Actions, Out[0]);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);  // its notices
    char Program[] = "dbus-daemon", Session[] = "--session", NoFork[] = "--nofork", Print[] = "--print-address=1";
    char* Args[] = {Program, Session, NoFork, Print, nullptr};
    if (posix_spawnp(&FPid, Program, &Actions, nullptr, Args, environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    close(Out[1]);
    char C;
    while (FPid > 0 && read(Out[0], &C, 1) == 1 && C != '\n') FAddress += C;
    close(Out[0]);
  }
  ~TPrivateBus() { Stop(); }
  TPrivateBus(const TPrivateBus&) = delete;
  TPrivateBus& operator=(const TPrivateBus&) = delete;

  const std::string& Address() const { return FAddress; }
  // Ends the daemon: every connection to it is closed by the other side.
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

  // A new client connection to the bus (null when it fails).
  sd_bus* Connect() const {
    sd_bus* Bus = nullptr;
    if (sd_bus_new(&Bus) < 0) return nullptr;
    if (sd_bus_set_address(Bus, FAddress.c_str()) < 0 || sd_bus_set_bus_client(Bus, 1) < 0 || sd_bus_start(Bus) < 0)
      return sd_bus_unref(Bus);
    return Bus;
  }

private:
  pid_t FPid = -1;
  std::string FAddress;
};

// The registry's side of a bridge's registration; Embedded is the name of the last client that
// asked to be embedded. With FailEmbed set, Embed answers with an error.
class TFakeRegistry {
public:
  explicit TFakeRegistry(const TPrivateBus& Daemon) : FBus(Daemon.Connect()) {
    if (!FBus) return;
    sd_bus_request_name(FBus, "org.a11y.atspi.Registry", 0);
    sd_bus_add_object_vtable(FBus, &FSlots[0], "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", RegistryTable,
                             this);
    sd_bus_add_object_vtable(FBus, &FSlots[1], "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Socket", SocketTable,
                             this);
  }
  ~TFakeRegistry() {
    for (sd_bus_slot* Slot : FSlots) sd_bus_slot_unref(Slot);
    sd_bus_flush_close_unref(FBus);
  }
  TFakeRegistry(const TFakeRegistry&) = delete;
  TFakeRegistry& operator=(const TFakeRegistry&) = delete;

  sd_bus* Bus() const { return FBus; }
  bool FailEmbed = false;
  std::string Embedded;

  // Serves the registry and runs Loop (the application's loop) until Done or ten seconds.
  bool RunUntil(const std::function<void()>& Loop, const std::function<bool()>& Done) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > Until) return false;
      while (FBus && sd_bus_process(FBus, nullptr) > 0) {
      }
      Loop();
      if (FBus) sd_bus_wait(FBus, 1000);
    }
    return true;
  }

private:
  static int GetRegisteredEvents(sd_bus_message* Call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(Call, "a(ss)", 0);
  }
  static int Embed(sd_bus_message* Call, void* Self, sd_bus_error* Error) {
    auto& R = *static_cast<TFakeRegistry*>(Self);
    const char *Name = nullptr, *Path = nullptr;
    if (int Result = sd_bus_message_read(Call, "(so)", &Name, &Path); Result < 0) return Result;
    R.Embedded = Name;
    if (R.FailEmbed) return sd_bus_error_set(Error, "org.a11y.atspi.Error.Refused", "Not today");
    const char* Unique = "";
    sd_bus_get_unique_name(R.FBus, &Unique);
    return sd_bus_reply_method_return(Call, "(so)", Unique, "/org/a11y/atspi/accessible/root");
  }
  static constexpr sd_bus_vtable RegistryTable[] = {
      SD_BUS_VTABLE_START(0), SD_BUS_METHOD("GetRegisteredEvents", "", "a(ss)", GetRegisteredEvents, 0),
      SD_BUS_VTABLE_END};
  static constexpr sd_bus_vtable SocketTable[] = {SD_BUS_VTABLE_START(0),
                                                  SD_BUS_METHOD("Embed", "(so)", "(so)", Embed, 0), SD_BUS_VTABLE_END};

  sd_bus* FBus = nullptr;
  sd_bus_slot* FSlots[2] = {nullptr, nullptr};
};

// The session's bus launcher (org.a11y.Bus) on a connection of the test's: it says where the
// accessibility bus is and whether accessibility is on, and tells when that changes.
class TFakeLauncher {
public:
  TFakeLauncher(sd_bus* Bus, std::string Address) : FBus(Bus), FAddress(std::move(Address)) {
    sd_bus_add_object_vtable(FBus, &FSlots[0], "/org/a11y/bus", "org.a11y.Bus", BusTable, this);
    sd_bus_add_object_vtable(FBus, &FSlots[1], "/org/a11y/bus", "org.a11y.Status", StatusTable, this);
    sd_bus_request_name(FBus, "org.a11y.Bus", 0);
  }
  ~TFakeLauncher() {
    sd_bus_release_name(FBus, "org.a11y.Bus");
    for (sd_bus_slot* Slot : FSlots) sd_bus_slot_unref(Slot);
  }
  TFakeLauncher(const TFakeLauncher&) = delete;
  TFakeLauncher& operator=(const TFakeLauncher&) = delete;

  // Sets one of the two properties ("IsEnabled", "ScreenReaderEnabled") and says so.
  void Set(const char* Property, bool Value) {
    (std::string_view(Property) == "IsEnabled" ? FIsEnabled : FScreenReaderEnabled) = Value;
    sd_bus_emit_properties_changed(FBus, "/org/a11y/bus", "org.a11y.Status", Property, nullptr);
  }
  int StatusAsked() const { return FStatusAsked; }

private:
  static int GetAddress(sd_bus_message* Call, void* Self, sd_bus_error*) {
    return sd_bus_reply_method_return(Call, "s", static_cast<TFakeLauncher*>(Self)->FAddress.c_str());
  }
  static int GetStatus(sd_bus*, const char*, const char*, const char* Property, sd_bus_message* Reply, void* Self,
                       sd_bus_error*) {
    auto& L = *static_cast<TFakeLauncher*>(Self);
    ++L.FStatusAsked;
    return sd_bus_message_append(
        Reply, "b", int(std::string_view(Property) == "IsEnabled" ? L.FIsEnabled : L.FScreenReaderEnabled));
  }
  static constexpr sd_bus_vtable BusTable[] = {SD_BUS_VTABLE_START(0),
                                               SD_BUS_METHOD("GetAddress", "", "s", GetAddress, 0), SD_BUS_VTABLE_END};
  static constexpr sd_bus_vtable StatusTable[] = {
      SD_BUS_VTABLE_START(0), SD_BUS_PROPERTY("IsEnabled", "b", GetStatus, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
      SD_BUS_PROPERTY("ScreenReaderEnabled", "b", GetStatus, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
      SD_BUS_VTABLE_END};

  sd_bus* FBus;
  std::string FAddress;
  sd_bus_slot* FSlots[2] = {nullptr, nullptr};
  bool FIsEnabled = false, FScreenReaderEnabled = false;
  int FStatusAsked = 0;
};

// Sets an environment variable (or unsets it, for null) until the end of the scope.
class TScopedVariable {
public:
  TScopedVariable(const char* Name, const char* Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) {
      FHad = true;
      FOld = Old;
    }
    if (Value) setenv(Name, Value, 1);
    else unsetenv(Name);
  }
  ~TScopedVariable() {
    if (FHad) setenv(FName, FOld.c_str(), 1);
    else unsetenv(FName);
  }
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
  const char* FName;
  bool FHad = false;
  std::string FOld;
};
