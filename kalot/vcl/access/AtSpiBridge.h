#pragma once
// The AT-SPI2 bridge: the connection to the accessibility bus and the objects it serves. The
// application is the object ".../accessible/root"; each form and control gets a number of its
// own the first time a client or an event names it (".../accessible/N").
#include <systemd/sd-bus.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <kalot/vcl/access/AtSpiKeys.h>
#include <kalot/vcl/access/BusWatcher.h>
#include <kalot/vcl/controls/Forms.h>

namespace vcl::atspi {

constexpr const char* ObjectPrefix = "/org/a11y/atspi/accessible";
constexpr const char* RootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* NullPath = "/org/a11y/atspi/null";

// An object of the tree: the application (Control null) or a form or control.
struct TNode {
  TControl* Control = nullptr;
  bool IsRoot() const { return !Control; }
};

// An object on the bus: its connection's name and its path (so).
struct TReference {
  std::string Name, Path;
};

class TBridge : public TAccessibilityBridge {
public:
  explicit TBridge(std::function<void()> Wake);
  ~TBridge() override;

  // Connects (without waiting) when there is a bus to try; false when there is none.
  bool Start();
  void Changed(TControl& Control, const TAccessibleChange& Change) override;
  void Serve() override;
  void WindowSystemChanged(std::function<void()> Waker) override;
  // Keys go to the registry's device event controller first (AtSpiKeys.cpp).
  TKeyVerdict OfferKey(uint64_t Serial, const TAccessibleKey& Key, uint64_t Now) override;
  int MillisecondsToKeyVerdict(uint64_t Now) const override;
  const TKeyForwarder& Keys() const { return FKeys; }

  // ---- For the objects (AtSpiObjects.cpp) ----
  static TBridge* Current() { return FCurrent; }
  sd_bus* Bus() const { return FBus; }
  // Embedded in the registry's tree: events go out and keys go to the registry.
  bool Registered() const { return FRegistered; }
  std::string PathOf(const TControl* Control);
  // The object a path names, when it exists.
  bool Find(const char* Path, TNode& Node) const;
  // The node's children: the showing forms of the application, or a control's children.
  std::vector<TControl*> Children(const TNode& Node) const;
  TNode ParentOf(const TNode& Node) const;
  // The object of a control (the application's for null), and a node's parent.
  TReference ReferenceTo(const TControl* Control);
  TReference ParentReference(const TNode& Node);
  // Runs Action from the loop, after the bus call that asked for it has been answered.
  void Post(TControl& Control, std::function<void(TControl&)> Action);
  int32_t ApplicationId() const { return FApplicationId; }
  void SetApplicationId(int32_t Id) { FApplicationId = Id; }

  // The value an event carries: a number ('i'), a text ('s') or an object ('r').
  struct TEventValue {
    char Type = 'i';
    int32_t Number = 0;
    std::string Text;
    const TControl* Reference = nullptr;
  };

private:
  static TBridge* FCurrent;

  bool OpenSessionBus();
  bool AskStatus();
  void ReadStatus(sd_bus_message* Status);
  void FollowStatus();
  void OpenAccessibilityBus(const std::string& Address);
  void Register();
  void Close();
  // Lets go of the accessibility bus alone (accessibility was switched off).
  void CloseAccessibilityBus();
  // Says on standard error, the first time only, which step failed and why, and lets go of
  // the buses (inside a bus call, once Serve has finished it): the program goes on without.
  void Fail(const char* Step, const std::string& Reason);
  // Whether Result (an sd-bus result) or Reply succeeded; Fail otherwise.
  bool Check(const char* Step, int Result);
  bool CheckReply(const char* Step, sd_bus_message* Reply);
  void ArmWatcher();
  // Sends an event (category:name:detail) from Control's object when a client listens to it.
  void Emit(const TControl* Control, const std::string& Category, const std::string& Name, const std::string& Detail,
            int32_t Detail1, int32_t Detail2, const TEventValue& Value);
  void Forget(const TControl& Control);
  bool Listened(const std::string& Category, const std::string& Name, const std::string& Detail) const;
  void FollowActiveForm();
  void RunPosted();

  static int OnStatus(sd_bus_message* Reply, void* Self, sd_bus_error* Error);
  static int OnStatusChanged(sd_bus_message* Signal, void* Self, sd_bus_error* Error);
  static int OnLauncherChanged(sd_bus_message* Signal, void* Self, sd_bus_error* Error);
  static int OnAddress(sd_bus_message* Reply, void* Self, sd_bus_error* Error);
  static int OnRegisteredEvents(sd_bus_message* Reply, void* Self, sd_bus_error* Error);
  static int OnEmbedded(sd_bus_message* Reply, void* Self, sd_bus_error* Error);
  static int OnListenerRegistered(sd_bus_message* Message, void* Self, sd_bus_error* Error);
  static int OnListenerDeregistered(sd_bus_message* Message, void* Self, sd_bus_error* Error);

  std::function<void()> FWake;
  std::unique_ptr<TBusWatcher> FWatcher;
  sd_bus* FSession = nullptr;  // says whether accessibility is on (not when the address is given)
  sd_bus* FBus = nullptr;  // the accessibility bus
  std::vector<sd_bus_slot*> FSlots;
  // org.a11y.Status on the session bus: either switches accessibility on.
  bool FIsEnabled = false, FScreenReaderEnabled = false;
  bool FAskingAddress = false;
  bool FRegistered = false;
  bool FFailed = false;  // a step failed: the buses are let go of, for good
  std::string FDesktopName, FDesktopPath;  // the registry's root, our parent
  int32_t FApplicationId = 0;
  // Registered listeners: bus name and event.
  std::vector<std::pair<std::string, std::string>> FListeners;
  std::unordered_map<const TControl*, uint64_t> FIds;
  std::unordered_map<uint64_t, TControl*> FControls;
  uint64_t FNextId = 1;
  struct TPosted {
    TControl* Control;
    TLivenessGuard Guard;
    std::function<void(TControl&)> Action;
  };
  std::deque<TPosted> FPosted;
  bool FInBusCall = false;
  TForm* FActiveForm = nullptr;
  TKeyForwarder FKeys;
};

// Whether AT_SPI_BUS_ADDRESS names the accessibility bus, and whether there may be a session
// bus to ask for it (its address in the environment, or the session's usual socket).
bool AccessibilityBusNamed();
bool SessionBusMayExist();

// Adds the interfaces of the objects (Accessible, Application, Component, Action, Text,
// EditableText) to the bus.
int AddObjectInterfaces(sd_bus* Bus, std::vector<sd_bus_slot*>& Slots);

}  // namespace vcl::atspi
