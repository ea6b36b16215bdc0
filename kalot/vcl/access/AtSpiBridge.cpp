// The connection to the accessibility bus: finding it, registering the application with the
// registry, serving the bus from the application's loop, and sending events that a client
// listens to.
#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/access/AtSpiBridge.h>

#include <sys/stat.h>

#include <kalot/vcl/access/AtSpiInterfaces.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vcl {

void EnableAccessibility() {
  // Nothing happens without an application, and a second call is ignored once a bridge is
  // installed.
  if (!Application || Application->AccessibilityBridge()) return;
  // Without a bus to try nothing is made: no bridge, no thread, no connection.
  if (!atspi::AccessibilityBusNamed() && !atspi::SessionBusMayExist()) return;
  // The watcher thread wakes the application's loop through this waker. WindowSystemChanged
  // replaces it later.
  auto Bridge = std::make_unique<atspi::TBridge>(Application->WindowSystem().Waker());
  // The bridge is kept only when Start has a connection. Otherwise it is destroyed here, and its
  // destructor closes whatever it opened.
  if (Bridge->Start()) Application->SetAccessibilityBridge(std::move(Bridge));
}

namespace atspi {

namespace {

constexpr const char* RegistryName = "org.a11y.atspi.Registry";
constexpr const char* RegistryPath = "/org/a11y/atspi/registry";
constexpr const char* RegistryInterface = "org.a11y.atspi.Registry";

// Hyphens and underscores are dropped and letters lowered, so "State_Changed" and "state-changed"
// both give "statechanged".
std::string Normalised(std::string_view Part) {
  std::string Out;
  for (char C : Part)
    if (C != '-' && C != '_') Out += char(std::tolower(static_cast<unsigned char>(C)));
  return Out;
}

// Every colon starts a new part. Text without colons gives one part, and "object:" gives "object"
// plus an empty part, which Listened treats as matching anything.
std::vector<std::string> SplitColons(std::string_view Text) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (size_t Colon; (Colon = Text.find(':', Start)) != std::string_view::npos; Start = Colon + 1)
    Parts.push_back(Normalised(Text.substr(Start, Colon - Start)));
  Parts.push_back(Normalised(Text.substr(Start)));
  return Parts;
}

// "state-changed" as the member name "StateChanged".
std::string MemberName(const std::string& Name) {
  std::string Out;
  // Upper starts true so the first letter is raised. Each hyphen is dropped and raises the letter
  // after it.
  bool Upper = true;
  for (char C : Name) {
    if (C == '-') {
      Upper = true;
      continue;
    }
    Out += Upper ? char(std::toupper(static_cast<unsigned char>(C))) : C;
    Upper = false;
  }
  return Out;
}

// These are the detail strings of state-changed events. asStateCount and any other value give an
// empty detail.
const char* StateName(TAccessibleState State) {
  switch (State) {
    case asEnabled: return "enabled";
    case asVisible: return "visible";
    case asShowing: return "showing";
    case asFocusable: return "focusable";
    case asFocused: return "focused";
    case asPressed: return "pressed";
    case asCheckable: return "checkable";
    case asChecked: return "checked";
    case asDefault: return "is-default";
    case asModal: return "modal";
    case asActive: return "active";
    case asEditable: return "editable";
    case asReadOnly: return "read-only";
    case asSingleLine: return "single-line";
    case asStateCount: break;
  }
  return "";
}

// Emit sends type 's' as a string inside the event's variant.
TBridge::TEventValue TextValue(const std::string& Text) {
  TBridge::TEventValue Value;
  Value.Type = 's';
  Value.Text = Text;
  return Value;
}

// Emit sends type 'r' as a (bus name, path) reference to the control.
TBridge::TEventValue ReferenceValue(const TControl* Control) {
  TBridge::TEventValue Value;
  Value.Type = 'r';
  Value.Reference = Control;
  return Value;
}

}  // namespace

bool AccessibilityBusNamed() {
  const char* Address = std::getenv("AT_SPI_BUS_ADDRESS");
  // An empty variable counts as unset.
  return Address && *Address;
}

// True means only that connecting is worth trying, not that it will succeed.
bool SessionBusMayExist() {
  if (const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); Address && *Address) return true;
  // Without the variable sd-bus tries the session's usual socket.
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat Info;
  // Without XDG_RUNTIME_DIR, or without a "bus" entry in it, there is nothing to try.
  return Runtime && stat((std::string(Runtime) + "/bus").c_str(), &Info) == 0;
}

// This is the single bridge in use. The constructor sets it, and the destructor clears it only if
// it still points at this bridge.
TBridge* TBridge::FCurrent = nullptr;

TBridge::TBridge(std::function<void()> Wake) : FWake(std::move(Wake)) { FCurrent = this; }

TBridge::~TBridge() {
  FWatcher.reset();  // before the connections it watches go
  Close();
  if (FCurrent == this) FCurrent = nullptr;
}

void TBridge::WindowSystemChanged(std::function<void()> Waker) {
  FWake = std::move(Waker);
  if (FWatcher) FWatcher->SetWake(FWake);
}

void TBridge::Close() {
  CloseAccessibilityBus();
  // The session closes after the accessibility bus, and the pointer becomes null from the call's
  // return.
  if (FSession) FSession = sd_bus_flush_close_unref(FSession);
}

void TBridge::CloseAccessibilityBus() {
  // Only the accessibility side is reset here. The session stays, so a later status change can
  // connect again.
  FKeys.Reset();
  // The object and match slots belong to FBus, so they are freed before it closes.
  for (sd_bus_slot* Slot : FSlots) sd_bus_slot_unref(Slot);
  FSlots.clear();
  if (FBus) FBus = sd_bus_flush_close_unref(FBus);
  // While this is false, Emit sends nothing and Changed only forgets destroyed controls, until a
  // new Embed reply arrives.
  FRegistered = false;
  FListeners.clear();
  FDesktopName.clear();
  FDesktopPath.clear();
  // Registered again, the bridge says anew which window is active.
  FActiveForm = nullptr;
}

void TBridge::Fail(const char* Step, const std::string& Reason) {
  // Only the first failure is printed. Every later one is silent but still closes the connections.
  if (!FFailed)
    std::fprintf(stderr, "Accessibility bus: %s failed (%s); the program goes on without it\n", Step, Reason.c_str());
  FFailed = true;
  // Inside a bus call the connection is still in use: Serve closes it once the call is done.
  if (!FInBusCall) Close();
}

bool TBridge::Check(const char* Step, int Result) {
  // sd-bus reports failure as a negative errno, whose text strerror gives for the message.
  if (Result >= 0) return true;
  Fail(Step, std::strerror(-Result));
  return false;
}

bool TBridge::CheckReply(const char* Step, sd_bus_message* Reply) {
  const sd_bus_error* Error = sd_bus_message_get_error(Reply);
  if (!Error) return true;
  // A missing error name or message prints as an empty string.
  Fail(Step, std::string(Error->name ? Error->name : "") + ": " + (Error->message ? Error->message : ""));
  return false;
}

bool TBridge::Start() {
  // A bus named by AT_SPI_BUS_ADDRESS is joined directly. No session is opened, so enabling and
  // disabling are not followed.
  if (AccessibilityBusNamed()) {
    OpenAccessibilityBus(std::getenv("AT_SPI_BUS_ADDRESS"));
  } else if (!OpenSessionBus()) {
    return false;
  }
  // A failed open called Fail, which closed everything, so there is nothing to watch and the
  // caller drops the bridge.
  if (!FBus && !FSession) return false;
  // The thread starts only once there is a connection to watch; without a waker yet it wakes
  // nothing until the application installs a window system that has one.
  FWatcher = std::make_unique<TBusWatcher>(FWake);
  // The first arm hands the watcher the connections' descriptors and deadline. Serve arms it again
  // after each pass.
  ArmWatcher();
  return true;
}

// The session bus, when the session has one: the bus launcher there says whether
// accessibility is on, now and whenever it is switched on or off.
bool TBridge::OpenSessionBus() {
  if (!SessionBusMayExist()) return false;
  if (!Check("connecting to the session bus", sd_bus_open_user(&FSession))) {
    FSession = nullptr;
    return false;
  }
  // Both matches and the first status request must be sent. Any failure has already closed the
  // session through Fail, and the false return makes EnableAccessibility drop the bridge.
  const char* Step = "following whether accessibility is on";
  // The launcher may start, and accessibility be switched on, after the program did.
  return Check(Step, sd_bus_add_match_async(FSession, nullptr,
                                            "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                                            "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                            "arg0='org.a11y.Status'",
                                            OnStatusChanged, nullptr, this)) &&
         Check(Step, sd_bus_add_match_async(FSession, nullptr,
                                            "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                            "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                            "arg0='org.a11y.Bus'",
                                            OnLauncherChanged, nullptr, this)) &&
         AskStatus();
}

bool TBridge::AskStatus() {
  sd_bus_message* Call = nullptr;
  // The bus launcher is asked only when it runs already: a session without it has no
  // accessibility to switch on until it starts.
  const bool Asked = Check("asking the session whether accessibility is on", [&] {
    int R = sd_bus_message_new_method_call(FSession, &Call, "org.a11y.Bus", "/org/a11y/bus",
                                           "org.freedesktop.DBus.Properties", "GetAll");
    if (R >= 0) R = sd_bus_message_set_auto_start(Call, 0);
    if (R >= 0) R = sd_bus_message_append(Call, "s", "org.a11y.Status");
    if (R >= 0) R = sd_bus_call_async(FSession, nullptr, Call, OnStatus, this, 0);
    return R;
  }());
  // The call message is released here on every path, whether or not building or sending it
  // succeeded.
  sd_bus_message_unref(Call);
  return Asked;
}

// Reads the properties of org.a11y.Status that Status (a{sv}) holds; the others keep their
// values.
void TBridge::ReadStatus(sd_bus_message* Status) {
  // A message whose next item is not an a{sv} array changes no flag.
  if (sd_bus_message_enter_container(Status, 'a', "{sv}") <= 0) return;
  while (sd_bus_message_enter_container(Status, 'e', "sv") > 0) {
    const char* Name = nullptr;
    int Value = 0;
    if (sd_bus_message_read(Status, "s", &Name) < 0) break;
    const std::string_view Property(Name);
    // Only these two properties are kept. Any other property's variant is skipped so the loop
    // stays on the next entry.
    bool* Flag = Property == "IsEnabled"             ? &FIsEnabled
                 : Property == "ScreenReaderEnabled" ? &FScreenReaderEnabled
                                                     : nullptr;
    // A value that is not a boolean fails the read and is skipped instead.
    if (Flag && sd_bus_message_read(Status, "v", "b", &Value) >= 0) *Flag = Value != 0;
    else if (sd_bus_message_skip(Status, "v") < 0) break;
    sd_bus_message_exit_container(Status);
  }
  sd_bus_message_exit_container(Status);
}

int TBridge::OnStatus(sd_bus_message* Reply, void* Self, sd_bus_error* Error) {
  auto& B = *static_cast<TBridge*>(Self);
  return Guarded(Error, [&] {
    // An error says that the bus launcher does not run: accessibility is off, nothing failed.
    B.FIsEnabled = B.FScreenReaderEnabled = false;
    // Both flags are cleared first, so a property missing from the reply reads as off.
    if (!sd_bus_message_is_method_error(Reply, nullptr)) B.ReadStatus(Reply);
    B.FollowStatus();
    return 0;
  });
}

int TBridge::OnStatusChanged(sd_bus_message* Signal, void* Self, sd_bus_error* Error) {
  auto& B = *static_cast<TBridge*>(Self);
  return Guarded(Error, [&] {
    // The first argument, the interface name, is skipped. The match already required
    // org.a11y.Status.
    if (sd_bus_message_skip(Signal, "s") < 0) return 0;
    B.ReadStatus(Signal);
    // A property said changed without its value is asked for.
    if (sd_bus_message_enter_container(Signal, 'a', "s") > 0 && sd_bus_message_at_end(Signal, false) == 0)
      B.AskStatus();
    else B.FollowStatus();
    return 0;
  });
}

int TBridge::OnLauncherChanged(sd_bus_message* Signal, void* Self, sd_bus_error* Error) {
  auto& B = *static_cast<TBridge*>(Self);
  return Guarded(Error, [&] {
    const char *Name = nullptr, *Old = nullptr, *New = nullptr;
    // A non-empty new owner means the launcher has started, so its status is asked for. An empty
    // one, the launcher leaving, asks nothing.
    if (sd_bus_message_read(Signal, "sss", &Name, &Old, &New) >= 0 && *New) B.AskStatus();
    return 0;
  });
}

// Connects to the accessibility bus when accessibility is on, lets go of it when it is off.
void TBridge::FollowStatus() {
  // Either flag being set is enough to connect.
  const bool On = FIsEnabled || FScreenReaderEnabled;
  if (!On && FBus) CloseAccessibilityBus();
  // Only one GetAddress is ever outstanding. A bridge without a session, one joined through
  // AT_SPI_BUS_ADDRESS, never asks.
  if (!On || FBus || FAskingAddress || !FSession) return;
  FAskingAddress = Check("asking for the accessibility bus's address",
                         sd_bus_call_method_async(FSession, nullptr, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                  "GetAddress", OnAddress, this, ""));
}

int TBridge::OnAddress(sd_bus_message* Reply, void* Self, sd_bus_error* Error) {
  auto& B = *static_cast<TBridge*>(Self);
  return Guarded(Error, [&] {
    const char* Address = nullptr;
    // The flag is cleared before the reply is checked, so a failed reply does not block later
    // requests.
    B.FAskingAddress = false;
    if (!B.CheckReply("asking for the accessibility bus's address", Reply) ||
        !B.Check("reading the accessibility bus's address", sd_bus_message_read(Reply, "s", &Address)))
      return 0;
    // Switched off, or on again, while the address was on its way.
    if (!(B.FIsEnabled || B.FScreenReaderEnabled) || B.FBus) return 0;
    // An empty address connects nothing. The next status change may ask again.
    if (*Address) B.OpenAccessibilityBus(Address);
    return 0;
  });
}

void TBridge::OpenAccessibilityBus(const std::string& Address) {
  sd_bus* Bus = nullptr;
  const char* Step = "connecting to the accessibility bus";
  if (!Check(Step, sd_bus_new(&Bus))) return;
  // FBus is set before the remaining steps, so a failure in any of them (Check, then Fail, then
  // Close) frees this connection.
  FBus = Bus;
  if (Check(Step, sd_bus_set_address(Bus, Address.c_str())) && Check(Step, sd_bus_set_bus_client(Bus, 1)) &&
      Check(Step, sd_bus_start(Bus)))
    Register();
}

// Serves the objects, follows the registry's listeners and asks to be embedded in its tree.
void TBridge::Register() {
  // The interfaces' slots go into FSlots, so CloseAccessibilityBus frees them with the match
  // slots.
  if (!Check("serving the objects", AddObjectInterfaces(FBus, FSlots))) return;
  for (const char* Signal : {"EventListenerRegistered", "EventListenerDeregistered"}) {
    sd_bus_slot* Slot = nullptr;
    const bool Registered = std::string_view(Signal) == "EventListenerRegistered";
    // Each signal gets its own handler: registered listeners are added, deregistered ones removed.
    if (!Check("following the registry's listeners",
               sd_bus_match_signal_async(FBus, &Slot, RegistryName, RegistryPath, RegistryInterface, Signal,
                                         Registered ? OnListenerRegistered : OnListenerDeregistered, nullptr, this)))
      return;
    FSlots.push_back(Slot);
  }
  // Its reply comes after the bus's answer to our Hello: the unique name to embed is known.
  Check("GetRegisteredEvents", sd_bus_call_method_async(FBus, nullptr, RegistryName, RegistryPath, RegistryInterface,
                                                        "GetRegisteredEvents", OnRegisteredEvents, this, ""));
}

int TBridge::OnRegisteredEvents(sd_bus_message* Reply, void* Self, sd_bus_error* Error) {
  auto& B = *static_cast<TBridge*>(Self);
  return Guarded(Error, [&] {
    // Embed is sent only after the whole listener array has been read without error.
    if (!B.CheckReply("GetRegisteredEvents", Reply) ||
        !B.Check("GetRegisteredEvents", sd_bus_message_enter_container(Reply, 'a', "(ss)")))
      return 0;
    const char *Name = nullptr, *Event = nullptr;
    int R;
    while ((R = sd_bus_message_read(Reply, "(ss)", &Name, &Event)) > 0) B.FListeners.emplace_back(Name, Event);
    const char* Unique = nullptr;
    if (B.Check("GetRegisteredEvents", R) && B.Check("Embed", sd_bus_get_unique_name(B.FBus, &Unique)))
      B.Check("Embed", sd_bus_call_method_async(B.FBus, nullptr, RegistryName, RootPath, "org.a11y.atspi.Socket",
                                                "Embed", OnEmbedded, &B, "(so)", Unique, RootPath));
    return 0;
  });
}

int TBridge::OnEmbedded(sd_bus_message* Reply, void* Self, sd_bus_error* Error) {
  auto& B = *static_cast<TBridge*>(Self);
  return Guarded(Error, [&] {
    const char *Name = nullptr, *Path = nullptr;
    // The reply names the desktop object that ParentReference returns for the root.
    if (!B.CheckReply("Embed", Reply) || !B.Check("Embed", sd_bus_message_read(Reply, "(so)", &Name, &Path))) return 0;
    B.FDesktopName = Name;
    B.FDesktopPath = Path;
    // From here on, Emit sends events and Serve follows the active form.
    B.FRegistered = true;
    return 0;
  });
}

int TBridge::OnListenerRegistered(sd_bus_message* Message, void* Self, sd_bus_error* Error) {
  return Guarded(Error, [&] {
    const char *Name = nullptr, *Event = nullptr;
    if (sd_bus_message_read(Message, "ss", &Name, &Event) >= 0)
      static_cast<TBridge*>(Self)->FListeners.emplace_back(Name, Event);
    return 0;
  });
}

int TBridge::OnListenerDeregistered(sd_bus_message* Message, void* Self, sd_bus_error* Error) {
  return Guarded(Error, [&] {
    const char *Name = nullptr, *Event = nullptr;
    if (sd_bus_message_read(Message, "ss", &Name, &Event) < 0) return 0;
    auto& Listeners = static_cast<TBridge*>(Self)->FListeners;
    // Only the first entry equal to the pair is removed.
    const auto It = std::find(Listeners.begin(), Listeners.end(), std::pair<std::string, std::string>(Name, Event));
    if (It != Listeners.end()) Listeners.erase(It);
    return 0;
  });
}

// ---- The loop ------------------------------------------------------------------------------

void TBridge::Serve() {
  // A bus call being answered ran a loop (a handler showed a modal form): the bus waits.
  if (FInBusCall) return;
  // The session is served first, then the accessibility bus. Each is served until sd_bus_process
  // reports nothing more to do, an error, a replaced connection, or a failure.
  for (sd_bus** Connection : {&FSession, &FBus}) {
    while (*Connection) {
      // Held, so that its address stays its own until it is compared below.
      sd_bus* Bus = sd_bus_ref(*Connection);
      FInBusCall = true;
      const int Result = sd_bus_process(Bus, nullptr);
      FInBusCall = false;
      // Actions run between messages, so that a client's next call sees what its last did.
      // One may run a loop of its own that serves the bridge and closes this connection: it
      // is looked up again, and never processed from here once closed.
      RunPosted();
      const bool Kept = *Connection == Bus;
      sd_bus_unref(Bus);
      // An error is reported only for a connection that is still the same one. A connection an
      // action closed is not failed again.
      if (Result < 0 && Kept) Check("serving the accessibility bus", Result);
      if (Result <= 0 || !Kept || FFailed) break;
    }
  }
  // A connection the bus dropped counts as a failure, and Fail then closes the session too.
  if (FBus && sd_bus_is_open(FBus) <= 0) Fail("serving the accessibility bus", "the bus closed the connection");
  if (FFailed) Close();
  // The session bus says whether accessibility is on for as long as it is there.
  if (FSession && sd_bus_is_open(FSession) <= 0) FSession = sd_bus_flush_close_unref(FSession);
  // Nothing left to serve: the bridge rests, and its thread with it.
  if (!FSession && !FBus) FWatcher.reset();
  // The active form is compared once per pass instead of on each activation change.
  if (FRegistered) FollowActiveForm();
  // Processing changes which events each connection waits for and when it times out, so the
  // watcher is armed again.
  ArmWatcher();
}

void TBridge::ArmWatcher() {
  if (!FWatcher) return;
  std::vector<pollfd> Fds;
  // UINT64_MAX means no deadline. The earlier of the two connections' timeouts wins.
  uint64_t Deadline = UINT64_MAX;
  for (sd_bus* Bus : {FSession, FBus}) {
    if (!Bus) continue;
    const int Fd = sd_bus_get_fd(Bus), Events = sd_bus_get_events(Bus);
    // A connection without a usable descriptor adds none, but its timeout still counts.
    if (Fd >= 0 && Events >= 0) Fds.push_back({Fd, short(Events), 0});
    uint64_t Timeout = UINT64_MAX;
    if (sd_bus_get_timeout(Bus, &Timeout) >= 0) Deadline = std::min(Deadline, Timeout);
  }
  FWatcher->Arm(std::move(Fds), Deadline);
}

void TBridge::Post(TControl& Control, std::function<void(TControl&)> Action) {
  // The guard lets RunPosted skip an action whose control was destroyed while it waited.
  FPosted.push_back({&Control, TLivenessGuard(Control), std::move(Action)});
}

void TBridge::RunPosted() {
  // Actions run in the order they were posted. Actions posted while these run are run by the same
  // loop, which goes on until the queue is empty.
  while (!FPosted.empty()) {
    TPosted Posted = std::move(FPosted.front());
    FPosted.pop_front();
    if (!Posted.Guard.Alive()) continue;
    try {
      Posted.Action(*Posted.Control);
    } catch (const std::exception& E) {
      // As for any handler the loop runs: the error is shown and the loop goes on.
      Application->ShowMessage(E.what());
    }
  }
}

// ---- Objects -------------------------------------------------------------------------------

std::string TBridge::PathOf(const TControl* Control) {
  // A null control stands for the application's root object.
  if (!Control) return RootPath;
  // A control keeps the id it first got. A new one takes FNextId, which only grows, so forgotten
  // ids are not reused.
  auto [It, New] = FIds.try_emplace(Control, FNextId);
  if (New) FControls[FNextId++] = const_cast<TControl*>(Control);
  return std::string(ObjectPrefix) + "/" + std::to_string(It->second);
}

bool TBridge::Find(const char* Path, TNode& Node) const {
  const std::string_view P(Path);
  if (P == RootPath) {
    Node = {};
    return true;
  }
  const std::string_view Prefix = std::string_view(ObjectPrefix);
  // The path must be the prefix, a slash, and at least one more character. The prefix alone, or
  // prefix plus "/", is not an object.
  if (P.size() <= Prefix.size() + 1 || P.substr(0, Prefix.size()) != Prefix || P[Prefix.size()] != '/') return false;
  uint64_t Id = 0;
  for (char C : P.substr(Prefix.size() + 1)) {
    // Any non-digit character means the path is not one of this bridge's objects.
    if (C < '0' || C > '9') return false;
    Id = Id * 10 + uint64_t(C - '0');
  }
  const auto It = FControls.find(Id);
  // Forgotten and never-issued ids are not found.
  if (It == FControls.end()) return false;
  Node.Control = It->second;
  return true;
}

std::vector<TControl*> TBridge::Children(const TNode& Node) const {
  std::vector<TControl*> List;
  // The root's children are the application's showing forms, in component order.
  if (Node.IsRoot()) {
    for (int I = 0; I < Application->ComponentCount(); ++I)
      if (auto* Form = dynamic_cast<TForm*>(Application->Components(I)); Form && Form->Showing()) List.push_back(Form);
    return List;
  }
  // A control that is not a TWinControl has no children.
  if (auto* W = dynamic_cast<TWinControl*>(Node.Control)) List = W->Controls();
  return List;
}

TNode TBridge::ParentOf(const TNode& Node) const {
  if (Node.IsRoot()) return {};
  return {Node.Control->Parent()};
}

TReference TBridge::ReferenceTo(const TControl* Control) {
  const char* Unique = "";
  // If the unique name cannot be read, the reference has an empty bus name.
  sd_bus_get_unique_name(FBus, &Unique);
  return {Unique, PathOf(Control)};
}

TReference TBridge::ParentReference(const TNode& Node) {
  if (!Node.IsRoot()) return ReferenceTo(Node.Control->Parent());
  // Until the Embed reply arrives, the root's parent is an empty name with NullPath.
  if (FDesktopPath.empty()) return {"", NullPath};
  return {FDesktopName, FDesktopPath};
}

// ---- Events --------------------------------------------------------------------------------

bool TBridge::Listened(const std::string& Category, const std::string& Name, const std::string& Detail) const {
  // The event's parts are normalised like the listener's, so case, hyphens and underscores do not
  // matter.
  const std::string Event[3] = {Normalised(Category), Normalised(Name), Normalised(Detail)};
  for (const auto& [Bus, Listener] : FListeners) {
    const std::vector<std::string> Parts = SplitColons(Listener);
    bool Match = true;
    // Parts are compared by position, up to three, and an empty or absent part matches anything.
    // For example, "object:state-changed" matches any detail of that event, and "object" matches
    // every object event.
    for (size_t I = 0; I < Parts.size() && I < 3 && Match; ++I) Match = Parts[I].empty() || Parts[I] == Event[I];
    if (Match) return true;
  }
  return false;
}

void TBridge::Emit(const TControl* Control, const std::string& Category, const std::string& Name,
                   const std::string& Detail, int32_t Detail1, int32_t Detail2, const TEventValue& Value) {
  // Nothing is built unless registered and some client listens for this event.
  if (!FRegistered || !Listened(Category, Name, Detail)) return;
  const std::string Interface = "org.a11y.atspi.Event." + MemberName(Category);
  // Focus events always use member "Focus". Others go, for example, from "state-changed" to member
  // "StateChanged" on "org.a11y.atspi.Event.Object".
  const std::string Member = Category == "focus" ? "Focus" : MemberName(Name);
  sd_bus_message* Signal = nullptr;
  if (sd_bus_message_new_signal(FBus, &Signal, PathOf(Control).c_str(), Interface.c_str(), Member.c_str()) < 0) return;
  // The type code as a one-character string, the signature of the variant's content.
  const char Type[2] = {Value.Type, 0};
  // The body is the detail, two integers, a variant, and an empty a{sv}. If any step fails, the
  // signal is dropped unsent.
  const bool Built = sd_bus_message_append(Signal, "sii", Detail.c_str(), Detail1, Detail2) >= 0 &&
                     sd_bus_message_open_container(Signal, 'v', Value.Type == 'r' ? "(so)" : Type) >= 0 &&
                     (Value.Type == 'r'   ? TBusType<TReference>::Append(Signal, ReferenceTo(Value.Reference)) >= 0
                      : Value.Type == 's' ? sd_bus_message_append(Signal, "s", Value.Text.c_str()) >= 0
                                          : sd_bus_message_append(Signal, "i", Value.Number) >= 0) &&
                     sd_bus_message_close_container(Signal) >= 0 &&
                     sd_bus_message_open_container(Signal, 'a', "{sv}") >= 0 &&
                     sd_bus_message_close_container(Signal) >= 0;
  if (Built) sd_bus_send(FBus, Signal, nullptr);
  sd_bus_message_unref(Signal);
}

void TBridge::Changed(TControl& Control, const TAccessibleChange& Change) {
  // Before registration, a destroyed control is still forgotten, so Find cannot return it.
  if (!FRegistered) {
    if (Change.Kind == acDestroying) Forget(Control);
    return;
  }
  TControl* C = &Control;
  switch (Change.Kind) {
    case acFocus:
      Emit(C, "object", "state-changed", "focused", 1, 0, {});
      Emit(C, "focus", "", "", 0, 0, {});
      break;
    case acName: {
      TAccessibleInfo Info;
      Control.Describe(Info);
      Emit(C, "object", "property-change", "accessible-name", 0, 0, TextValue(Info.Name));
      break;
    }
    case acState:
      // Change.Value is sent as detail1: 1 when the state is set, 0 when cleared.
      Emit(C, "object", "state-changed", StateName(Change.State), Change.Value, 0, {});
      // enabled is also reported as sensitive, and visible also as showing.
      if (Change.State == asEnabled) Emit(C, "object", "state-changed", "sensitive", Change.Value, 0, {});
      if (Change.State == asVisible) Emit(C, "object", "state-changed", "showing", Change.Value, 0, {});
      break;
    case acChildAdded:
    case acChildRemoved: {
      // This is the child's index in the parent's current list. A removed child is usually absent,
      // giving -1.
      const std::vector<TControl*> Siblings = Children({C});
      const auto It = std::find(Siblings.begin(), Siblings.end(), Change.Child);
      const int Index = It == Siblings.end() ? -1 : int(It - Siblings.begin());
      Emit(C, "object", "children-changed", Change.Kind == acChildAdded ? "add" : "remove", Index, 0,
           ReferenceValue(Change.Child));
      break;
    }
    case acTextInserted:
    case acTextDeleted:
      Emit(C, "object", "text-changed", Change.Kind == acTextInserted ? "insert" : "delete", Change.Position,
           Change.Length, TextValue(Change.Text));
      break;
    case acCaret: Emit(C, "object", "text-caret-moved", "", Change.Position, 0, {}); break;
    case acShown:
    case acHidden: {
      const bool Shown = Change.Kind == acShown;
      // A hidden active form is deactivated here. FollowActiveForm would then find no showing form
      // equal to the cleared FActiveForm and send nothing twice.
      if (!Shown && FActiveForm == C) {
        Emit(C, "window", "deactivate", "", 0, 0, TextValue(""));
        FActiveForm = nullptr;
      }
      // A null control puts the event on the root: the form is added to or removed from the root's
      // children.
      Emit(nullptr, "object", "children-changed", Shown ? "add" : "remove", -1, 0, ReferenceValue(C));
      Emit(C, "window", Shown ? "create" : "destroy", "", 0, 0, TextValue(""));
      break;
    }
    case acActivated:
    case acDeactivated: break;  // followed in Serve
    case acDestroying: Forget(Control); break;
  }
}

void TBridge::Forget(const TControl& Control) {
  // Clearing this keeps FollowActiveForm from emitting for a destroyed control.
  if (FActiveForm == &Control) FActiveForm = nullptr;
  const auto It = FIds.find(&Control);
  if (It == FIds.end()) return;
  // Both maps drop the control, so the same address later gets a new id from PathOf.
  FControls.erase(It->second);
  FIds.erase(It);
}

// The active form is the application's to say; the bus hears when it changes.
void TBridge::FollowActiveForm() {
  TForm* Active = Application->FocusedForm();
  // A focused form that is not showing counts as none.
  if (Active && !Active->Showing()) Active = nullptr;
  if (Active == FActiveForm) return;
  // The old form is deactivated before the new one is activated.
  if (FActiveForm) {
    Emit(FActiveForm, "object", "state-changed", "active", 0, 0, {});
    Emit(FActiveForm, "window", "deactivate", "", 0, 0, TextValue(""));
  }
  FActiveForm = Active;
  if (Active) {
    Emit(Active, "object", "state-changed", "active", 1, 0, {});
    Emit(Active, "window", "activate", "", 0, 0, TextValue(""));
  }
}

}  // namespace atspi
}  // namespace vcl
