// The objects of the tree on the bus: the interfaces Accessible, Application, Component and
// Action, answered from what each control describes (TControl::Describe), and how the bus finds
// the object of a path.
#include <kalot/vcl/access/AtSpiInterfaces.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vcl::atspi {

namespace {

// The object that the find callbacks give for the application.
char RootTag;

}  // namespace

// Turns what a find callback stored back into a node. The address of RootTag means the
// application, and any other pointer is taken as a control, so NodeOf and FoundOf must stay in
// step.
TNode NodeOf(void* Found) { return Found == &RootTag ? TNode{} : TNode{static_cast<TControl*>(Found)}; }

// The application root has no control to point at, so it is marked by RootTag's address, which can
// never equal a control's address.
void* FoundOf(const TNode& Node) {
  return Node.IsRoot() ? static_cast<void*>(&RootTag) : static_cast<void*>(Node.Control);
}

// Dereferences the current bridge without a check. The table handlers run only for objects that
// FindObject resolved, and FindObject needs a current bridge to resolve anything.
TBridge& Bridge() { return *TBridge::Current(); }

// The root describes only its name, which is the application title; every other field keeps
// TAccessibleInfo's defaults. Controls fill the whole of Info through Describe.
TAccessibleInfo InfoOf(const TNode& Node) {
  TAccessibleInfo Info;
  if (Node.IsRoot()) {
    Info.Name = Application->Title();
    return Info;
  }
  Node.Control->Describe(Info);
  return Info;
}

// The kinds of coordinates a client passes with each geometry call.
enum : uint32_t { CoordScreen = 0, CoordWindow = 1, CoordParent = 2 };

// Gives C's box in the kind of coordinates asked for. Example: a control at surface origin
// (10,20), 30 by 40, on a form whose client origin is (100,200) gives (10,20)-(40,60) in window
// coordinates and (110,220)-(140,260) on screen.
TRect Extents(const TControl& C, uint32_t Coords) {
  // A control with a parent is placed at its origin on the drawing surface; a parentless control
  // (a form) starts at 0,0 of its own surface.
  const TPoint Origin = C.Parent() ? C.SurfaceOrigin() : TPoint{};
  TRect R = Bounds(Origin.X, Origin.Y, C.Width(), C.Height());
  // Parent coordinates are the control's BoundsRect. A control without a parent gets its surface
  // box instead.
  if (Coords == CoordParent) return C.Parent() ? C.BoundsRect() : R;
  if (Coords == CoordScreen) {
    // The form is the control's top window, or the control itself when it has none. Only a TForm
    // that has a native window can give a screen origin.
    const auto* Form = dynamic_cast<const TForm*>(C.TopWindow() ? C.TopWindow() : &C);
    // Without a native window, screen coordinates fall back to the window box R.
    if (Form && Form->NativeWindow()) {
      const TPoint Screen = Form->NativeWindow()->ClientOrigin();
      R = R.Offset(Screen.X, Screen.Y);
    }
  }
  // For window coordinates, R is already relative to the top form's surface.
  return R;
}

namespace {

// ---- Roles, states and geometry -----------------------------------------------------------

// The roles and states as the bus numbers them.
enum : uint32_t {
  RoleAlert = 2,
  RoleDialog = 16,
  RoleFiller = 20,
  RoleFrame = 23,
  RoleLabel = 29,
  RolePanel = 39,
  RolePushButton = 43,
  RoleText = 61,
  RoleToggleButton = 62,
  RoleUnknown = 67,
  RoleApplication = 75
};

// The root always answers the application role, whatever its info says. arUnknown, and any role
// without a case, ends as RoleUnknown.
uint32_t RoleNumber(const TNode& Node, TAccessibleRole Role) {
  if (Node.IsRoot()) return RoleApplication;
  switch (Role) {
    case arPushButton: return RolePushButton;
    case arToggleButton: return RoleToggleButton;
    case arLabel: return RoleLabel;
    case arText: return RoleText;
    case arPanel: return RolePanel;
    case arFrame: return RoleFrame;
    case arDialog: return RoleDialog;
    case arAlert: return RoleAlert;
    case arDecoration: return RoleFiller;
    case arUnknown: break;
  }
  return RoleUnknown;
}

// Covers the numbers RoleNumber can give; any other number reads "unknown". GetLocalizedRoleName
// is served by this too, so the names are not translated.
const char* RoleName(uint32_t Role) {
  switch (Role) {
    case RoleAlert: return "alert";
    case RoleDialog: return "dialog";
    case RoleFiller: return "filler";
    case RoleFrame: return "frame";
    case RoleLabel: return "label";
    case RolePanel: return "panel";
    case RolePushButton: return "push button";
    case RoleText: return "text";
    case RoleToggleButton: return "toggle button";
    case RoleApplication: return "application";
  }
  return "unknown";
}

// Each state's numbers on the bus (enabled is also sensitive).
std::vector<uint32_t> StateNumbers(TAccessibleState State) {
  // One state can set more than one bus number: asEnabled sets both 8 and 24. asStateCount only
  // counts the states and sets nothing.
  switch (State) {
    case asEnabled: return {8, 24};
    case asVisible: return {30};
    case asShowing: return {25};
    case asFocusable: return {11};
    case asFocused: return {12};
    case asPressed: return {20};
    case asCheckable: return {41};
    case asChecked: return {4};
    case asDefault: return {39};
    case asModal: return {16};
    case asActive: return {1};
    case asEditable: return {7};
    case asReadOnly: return {43};
    case asSingleLine: return {26};
    case asStateCount: break;
  }
  return {};
}

// The topmost showing control at a point of C's client area that contains it, or null.
TControl* ControlAt(TControl& C, int X, int Y) {
  // X and Y are in C's client area. A point outside C answers null, which lets the caller go on to
  // the next sibling.
  if (!C.ContainsPoint(X, Y)) return nullptr;
  if (auto* W = dynamic_cast<TWinControl*>(&C)) {
    const std::vector<TControl*>& Children = W->Controls();
    // Walking from the last child to the first makes the last-listed control win where siblings
    // overlap. Hidden children are skipped, and each child gets the point shifted by its Left and
    // Top.
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
      if ((*It)->Visible())
        if (TControl* Found = ControlAt(**It, X - (*It)->Left(), Y - (*It)->Top())) return Found;
  }
  // No visible child holds the point, so C itself is the hit. A control that is not a TWinControl
  // has no children to search.
  return &C;
}

// ---- Accessible ----------------------------------------------------------------------------

std::string Name(const TNode& Node) { return InfoOf(Node).Name; }
std::string Description(const TNode& Node) { return InfoOf(Node).Description; }
// Parent and children both come from the bridge. ChildCount counts the same list that GetChildren
// and GetChildAtIndex use, so the three agree.
TReference Parent(const TNode& Node) { return Bridge().ParentReference(Node); }
int32_t ChildCount(const TNode& Node) { return int32_t(Bridge().Children(Node).size()); }
// No locale is reported.
std::string NoLocale(const TNode&) { return ""; }
// The id is the control's Name; the root has none.
std::string AccessibleId(const TNode& Node) { return Node.IsRoot() ? "" : Node.Control->Name(); }

TReference GetChildAtIndex(const TNode& Node, int32_t Index) {
  // Holds the list in a local so that the range check and the lookup use the same children.
  const std::vector<TControl*> Children = Bridge().Children(Node);
  // Any index out of range, negative ones included, becomes a bus invalid-arguments error instead
  // of a reference.
  if (Index < 0 || Index >= int(Children.size())) throw EBusError(SD_BUS_ERROR_INVALID_ARGS, "No child at this index");
  return Bridge().ReferenceTo(Children[size_t(Index)]);
}

std::vector<TReference> GetChildren(const TNode& Node) {
  std::vector<TReference> List;
  for (TControl* C : Bridge().Children(Node)) List.push_back(Bridge().ReferenceTo(C));
  return List;
}

int32_t GetIndexInParent(const TNode& Node) {
  // The application has no parent, so it answers -1. A control missing from its parent's list also
  // answers -1.
  if (Node.IsRoot()) return -1;
  const std::vector<TControl*> Siblings = Bridge().Children(Bridge().ParentOf(Node));
  // Searches by pointer among the children the bridge lists under the parent, the same list
  // GetChildAtIndex indexes.
  const auto It = std::find(Siblings.begin(), Siblings.end(), Node.Control);
  return It == Siblings.end() ? -1 : int32_t(It - Siblings.begin());
}

// No relations are reported for any object.
std::vector<std::tuple<uint32_t, std::vector<TReference>>> GetRelationSet(const TNode&) { return {}; }

uint32_t GetRole(const TNode& Node) { return RoleNumber(Node, InfoOf(Node).Role); }
std::string GetRoleName(const TNode& Node) { return RoleName(GetRole(Node)); }

std::vector<uint32_t> GetState(const TNode& Node) {
  // States form a bit set of two 32-bit words: number N goes to word N / 32, bit N % 32.
  // asReadOnly (43) sets bit 11 of word 1, and asEnabled sets bits 8 and 24 of word 0. The root
  // reports no states.
  std::vector<uint32_t> Bits(2, 0);
  if (Node.IsRoot()) return Bits;
  const TAccessibleStates States = InfoOf(Node).States;
  // Tests each state of the enum through the mask AccessibleState gives for it.
  for (int S = 0; S < asStateCount; ++S)
    if (States & AccessibleState(TAccessibleState(S)))
      for (uint32_t N : StateNumbers(TAccessibleState(S))) Bits[N / 32] |= uint32_t(1) << (N % 32);
  return Bits;
}

std::vector<std::pair<std::string, std::string>> GetAttributes(const TNode& Node) {
  if (Node.IsRoot()) return {};
  // The only attribute is the control's class name, under "class".
  return {{"class", Node.Control->ClassName()}};
}

// Answers the reference the bridge gives for a null control.
TReference GetApplication(const TNode&) { return Bridge().ReferenceTo(nullptr); }

std::vector<std::string> GetInterfaces(const TNode& Node) {
  // These lists must match what FindObject accepts for each interface. Otherwise a client would be
  // told of an interface that the bus then refuses at that path.
  if (Node.IsRoot()) return {"org.a11y.atspi.Accessible", "org.a11y.atspi.Application"};
  std::vector<std::string> List{"org.a11y.atspi.Accessible", "org.a11y.atspi.Component"};
  const TAccessibleInfo Info = InfoOf(Node);
  // Action is listed only when the control describes at least one action, the same test
  // FindObject<ifAction> makes.
  if (!Info.Actions.empty()) List.push_back("org.a11y.atspi.Action");
  if (Info.HasText) List.push_back("org.a11y.atspi.Text");
  if (Node.Control->HasEditableText()) List.push_back("org.a11y.atspi.EditableText");
  return List;
}

}  // namespace

// Binds each bus property and method of Accessible to a handler above. Every handler receives the
// node that FindObject resolved for the path.
const sd_bus_vtable AccessibleTable[] = {SD_BUS_VTABLE_START(0),
                                         KALOT_BUS_PROPERTY("Name", Name),
                                         KALOT_BUS_PROPERTY("Description", Description),
                                         KALOT_BUS_PROPERTY("Parent", Parent),
                                         KALOT_BUS_PROPERTY("ChildCount", ChildCount),
                                         KALOT_BUS_PROPERTY("Locale", NoLocale),
                                         KALOT_BUS_PROPERTY("AccessibleId", AccessibleId),
                                         KALOT_BUS_METHOD("GetChildAtIndex", GetChildAtIndex),
                                         KALOT_BUS_METHOD("GetChildren", GetChildren),
                                         KALOT_BUS_METHOD("GetIndexInParent", GetIndexInParent),
                                         KALOT_BUS_METHOD("GetRelationSet", GetRelationSet),
                                         KALOT_BUS_METHOD("GetRole", GetRole),
                                         KALOT_BUS_METHOD("GetRoleName", GetRoleName),
                                         KALOT_BUS_METHOD("GetLocalizedRoleName", GetRoleName),
                                         KALOT_BUS_METHOD("GetState", GetState),
                                         KALOT_BUS_METHOD("GetAttributes", GetAttributes),
                                         KALOT_BUS_METHOD("GetApplication", GetApplication),
                                         KALOT_BUS_METHOD("GetInterfaces", GetInterfaces),
                                         SD_BUS_VTABLE_END};

namespace {

// ---- Application ---------------------------------------------------------------------------

std::string ToolkitName(const TNode&) { return "KalotButton"; }
std::string Version(const TNode&) { return KALOT_VERSION_STRING; }
std::string AtspiVersion(const TNode&) { return "2.1"; }
// The id lives in the bridge; the writable property lets a client set it through SetId.
int32_t Id(const TNode&) { return Bridge().ApplicationId(); }
void SetId(const TNode&, int32_t Value) { Bridge().SetApplicationId(Value); }
// The locale is empty for any category.
std::string GetApplicationLocale(const TNode&, uint32_t /*Category*/) { return ""; }
// No connection of its own is offered besides the accessibility bus: an empty address tells
// clients to keep using that bus.
std::string GetApplicationBusAddress(const TNode&) { return ""; }

}  // namespace

// Served only at the root, since FindObject<ifApplication> accepts nothing else.
const sd_bus_vtable ApplicationTable[] = {SD_BUS_VTABLE_START(0),
                                          KALOT_BUS_PROPERTY("ToolkitName", ToolkitName),
                                          KALOT_BUS_PROPERTY("Version", Version),
                                          KALOT_BUS_PROPERTY("AtspiVersion", AtspiVersion),
                                          KALOT_BUS_WRITABLE_PROPERTY("Id", Id, SetId),
                                          KALOT_BUS_METHOD("GetLocale", GetApplicationLocale),
                                          KALOT_BUS_METHOD("GetApplicationBusAddress", GetApplicationBusAddress),
                                          SD_BUS_VTABLE_END};

namespace {

// ---- Component -----------------------------------------------------------------------------

// Whether the control holds a point given in the coordinates asked for.
bool Contains(const TNode& Node, int32_t X, int32_t Y, uint32_t Coords) {
  // Component is served only for controls, because FindObject<ifComponent> refuses the root, so
  // Node.Control is set here.
  const TControl& C = *Node.Control;
  const TRect E = Extents(C, Coords);
  // Subtracts the top-left of the control's box, in the same kind of coordinates, to move the
  // point into the control's client area.
  return C.ContainsPoint(X - E.Left, Y - E.Top);
}

TReference GetAccessibleAtPoint(const TNode& Node, int32_t X, int32_t Y, uint32_t Coords) {
  TControl& C = *Node.Control;
  const TRect E = Extents(C, Coords);
  // Uses the same shift as Contains, then ControlAt walks down from this control. A miss answers
  // the null path with an empty bus name.
  TControl* Hit = ControlAt(C, X - E.Left, Y - E.Top);
  return Hit ? Bridge().ReferenceTo(Hit) : TReference{"", NullPath};
}

std::tuple<int32_t, int32_t, int32_t, int32_t> GetExtents(const TNode& Node, uint32_t Coords) {
  const TRect E = Extents(*Node.Control, Coords);
  // Width and height are the same in every kind of coordinates; only the position changes.
  return {E.Left, E.Top, E.Width(), E.Height()};
}

TReplies<int32_t, int32_t> GetPosition(const TNode& Node, uint32_t Coords) {
  const TRect E = Extents(*Node.Control, Coords);
  return {E.Left, E.Top};
}

// Size does not depend on the kind of coordinates, so no Coords is taken.
TReplies<int32_t, int32_t> GetSize(const TNode& Node) { return {Node.Control->Width(), Node.Control->Height()}; }

// Forms are windows (7), controls widgets (3).
uint32_t GetLayer(const TNode& Node) { return Node.Control->Parent() ? 3 : 7; }

// The z-order is always 0.
int16_t GetMDIZOrder(const TNode&) { return 0; }

bool GrabFocus(const TNode& Node) {
  // From the loop, like every change a client asks for: the controls' focus handlers run there.
  TControl& C = *Node.Control;
  // The answer says whether the control can take focus; the focus itself changes later, after the
  // reply.
  const bool Can = C.CanFocus();
  if (Can) Bridge().Post(C, [](TControl& T) { T.SetFocus(); });
  return Can;
}

// Every object reports full opacity.
double GetAlpha(const TNode&) { return 1.0; }

// Moving and resizing are the program's business, not a client's.
bool SetExtents(const TNode&, int32_t, int32_t, int32_t, int32_t, uint32_t) { return false; }
bool SetPosition(const TNode&, int32_t, int32_t, uint32_t) { return false; }
bool SetSize(const TNode&, int32_t, int32_t) { return false; }
bool ScrollTo(const TNode&, uint32_t) { return false; }
bool ScrollToPoint(const TNode&, uint32_t, int32_t, int32_t) { return false; }

}  // namespace

// Component members for controls; each Set and Scroll member refuses by answering false.
const sd_bus_vtable ComponentTable[] = {SD_BUS_VTABLE_START(0),
                                        KALOT_BUS_METHOD("Contains", Contains),
                                        KALOT_BUS_METHOD("GetAccessibleAtPoint", GetAccessibleAtPoint),
                                        KALOT_BUS_METHOD("GetExtents", GetExtents),
                                        KALOT_BUS_METHOD("GetPosition", GetPosition),
                                        KALOT_BUS_METHOD("GetSize", GetSize),
                                        KALOT_BUS_METHOD("GetLayer", GetLayer),
                                        KALOT_BUS_METHOD("GetMDIZOrder", GetMDIZOrder),
                                        KALOT_BUS_METHOD("GrabFocus", GrabFocus),
                                        KALOT_BUS_METHOD("GetAlpha", GetAlpha),
                                        KALOT_BUS_METHOD("SetExtents", SetExtents),
                                        KALOT_BUS_METHOD("SetPosition", SetPosition),
                                        KALOT_BUS_METHOD("SetSize", SetSize),
                                        KALOT_BUS_METHOD("ScrollTo", ScrollTo),
                                        KALOT_BUS_METHOD("ScrollToPoint", ScrollToPoint),
                                        SD_BUS_VTABLE_END};

namespace {

// ---- Action --------------------------------------------------------------------------------

int32_t NActions(const TNode& Node) { return int32_t(InfoOf(Node).Actions.size()); }

// One field of action Index (empty for no such action).
std::string ActionField(const TNode& Node, int32_t Index, std::string TAccessibleAction::*Field) {
  // Info is fetched on each call, so the answer follows the control's current description.
  const TAccessibleInfo Info = InfoOf(Node);
  // An index out of range gives an empty string rather than a bus error.
  return Index >= 0 && Index < int(Info.Actions.size()) ? Info.Actions[size_t(Index)].*Field : "";
}

std::string GetActionName(const TNode& Node, int32_t Index) {
  return ActionField(Node, Index, &TAccessibleAction::Name);
}
std::string GetActionDescription(const TNode& Node, int32_t Index) {
  return ActionField(Node, Index, &TAccessibleAction::Description);
}
std::string GetKeyBinding(const TNode& Node, int32_t Index) {
  return ActionField(Node, Index, &TAccessibleAction::KeyBinding);
}

std::vector<std::tuple<std::string, std::string, std::string>> GetActions(const TNode& Node) {
  std::vector<std::tuple<std::string, std::string, std::string>> List;
  // One tuple per action, in described order: name, description, key binding. A tuple's place in
  // the list is the index DoAction takes.
  for (const TAccessibleAction& A : InfoOf(Node).Actions) List.emplace_back(A.Name, A.Description, A.KeyBinding);
  return List;
}

// Answers at once; the action runs from the loop, so that a handler that opens a modal form
// does not keep the client waiting.
bool DoAction(const TNode& Node, int32_t Index) {
  TControl& C = *Node.Control;
  // Refuses an index outside the described actions and refuses a disabled control. The index is
  // checked against the description at call time, while the action runs later with that same
  // index.
  const bool Valid = Index >= 0 && Index < int(InfoOf(Node).Actions.size()) && C.Enabled();
  if (Valid) Bridge().Post(C, [Index](TControl& Target) { Target.DoAccessibleAction(Index); });
  return Valid;
}

}  // namespace

// GetLocalizedName reuses GetActionName, so action names are not translated.
const sd_bus_vtable ActionTable[] = {SD_BUS_VTABLE_START(0),
                                     KALOT_BUS_PROPERTY("NActions", NActions),
                                     KALOT_BUS_METHOD("GetDescription", GetActionDescription),
                                     KALOT_BUS_METHOD("GetName", GetActionName),
                                     KALOT_BUS_METHOD("GetLocalizedName", GetActionName),
                                     KALOT_BUS_METHOD("GetKeyBinding", GetKeyBinding),
                                     KALOT_BUS_METHOD("GetActions", GetActions),
                                     KALOT_BUS_METHOD("DoAction", DoAction),
                                     SD_BUS_VTABLE_END};

namespace {

// ---- Cache ---------------------------------------------------------------------------------

// An item of the cache: the object, its application, its parent, its index in the parent, its
// number of children, its interfaces, name, role, description and states.
using TCacheItem = std::tuple<TReference, TReference, TReference, int32_t, int32_t, std::vector<std::string>,
                              std::string, uint32_t, std::string, std::vector<uint32_t>>;

// The tree is built as clients walk it: there is nothing to hand over in advance.
std::vector<TCacheItem> GetItems(const TNode&) { return {}; }

}  // namespace

// The cache is a single object at a fixed path and always answers an empty item list.
const sd_bus_vtable CacheTable[] = {SD_BUS_VTABLE_START(0), KALOT_BUS_METHOD("GetItems", GetItems), SD_BUS_VTABLE_END};

namespace {

// ---- Finding the objects -------------------------------------------------------------------

enum TInterface { ifAccessible, ifApplication, ifComponent, ifAction, ifText, ifEditableText };

// Instantiated once per interface. Returning 0 tells sd-bus that the path has no object with this
// interface, and 1 that Found holds it.
template <TInterface Interface>
int FindObject(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error* Error) {
  // What the control describes decides some interfaces: it runs guarded like any handler.
  return Guarded(Error, [&] {
    TBridge* B = TBridge::Current();
    TNode Node;
    // With no current bridge, or a path the bridge does not know, there is no object.
    if (!B || !B->Find(Path, Node)) return 0;
    bool Has = false;
    switch (Interface) {
      // Every found node has Accessible and only the root has Application. The others need a
      // control, and Action, Text and EditableText also depend on what the control offers.
      case ifAccessible: Has = true; break;
      case ifApplication: Has = Node.IsRoot(); break;
      case ifComponent: Has = !Node.IsRoot(); break;
      // InfoOf runs the control's Describe, which is why the whole lookup runs inside Guarded.
      case ifAction: Has = !Node.IsRoot() && !InfoOf(Node).Actions.empty(); break;
      case ifText: Has = !Node.IsRoot() && InfoOf(Node).HasText; break;
      case ifEditableText: Has = !Node.IsRoot() && Node.Control->HasEditableText(); break;
    }
    if (!Has) return 0;
    *Found = FoundOf(Node);
    return 1;
  });
}

}  // namespace

// Registers every interface of the tree and the cache, appending each slot to Slots. It stops at
// the first negative sd-bus result and returns it; slots added before that stay in Slots.
int AddObjectInterfaces(sd_bus* Bus, std::vector<sd_bus_slot*>& Slots) {
  // Each entry pairs an interface name with its table and its find callback.
  const struct {
    const char* Name;
    const sd_bus_vtable* Table;
    sd_bus_object_find_t Find;
  } Interfaces[] = {
      {"org.a11y.atspi.Accessible", AccessibleTable, FindObject<ifAccessible>},
      {"org.a11y.atspi.Application", ApplicationTable, FindObject<ifApplication>},
      {"org.a11y.atspi.Component", ComponentTable, FindObject<ifComponent>},
      {"org.a11y.atspi.Action", ActionTable, FindObject<ifAction>},
      {"org.a11y.atspi.Text", TextTable, FindObject<ifText>},
      {"org.a11y.atspi.EditableText", EditableTextTable, FindObject<ifEditableText>},
  };
  for (const auto& I : Interfaces) {
    sd_bus_slot* Slot = nullptr;
    // A fallback vtable makes sd-bus call Find for any path under ObjectPrefix, so controls need
    // no registration one by one. No userdata is given; the node comes through Found.
    const int R = sd_bus_add_fallback_vtable(Bus, &Slot, ObjectPrefix, I.Name, I.Table, I.Find, nullptr);
    if (R < 0) return R;
    Slots.push_back(Slot);
  }
  sd_bus_slot* Slot = nullptr;
  // The cache is a plain object at its fixed path, with no find callback.
  const int R =
      sd_bus_add_object_vtable(Bus, &Slot, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", CacheTable, nullptr);
  if (R < 0) return R;
  Slots.push_back(Slot);
  return 0;
}

}  // namespace vcl::atspi
