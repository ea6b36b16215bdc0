// The objects of the tree on the bus: the interfaces Accessible and Application of the
// application, and Accessible, Component, Action, Text and EditableText of the forms and
// controls, answered from what each control describes (TControl::Describe).
#include <kalot/vcl/access/AtSpiBridge.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/core/Unicode.h>

namespace vcl::atspi {

namespace {

// The object that the find callbacks give for the application.
char RootTag;

TNode NodeOf(void* Found) { return Found == &RootTag ? TNode{} : TNode{static_cast<TControl*>(Found)}; }

TBridge& Bridge() { return *TBridge::Current(); }

TAccessibleInfo InfoOf(const TNode& Node) {
  TAccessibleInfo Info;
  if (Node.IsRoot()) {
    Info.Name = Application->Title();
    return Info;
  }
  Node.Control->Describe(Info);
  return Info;
}

// ---- Roles and states ----------------------------------------------------------------------

// The roles and states as the bus numbers them.
enum : uint32_t {
  RoleAlert = 2,
  RoleDialog = 16,
  RoleFrame = 23,
  RoleLabel = 29,
  RolePanel = 39,
  RolePushButton = 43,
  RoleText = 61,
  RoleToggleButton = 62,
  RoleUnknown = 67,
  RoleApplication = 75
};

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
    case arUnknown: break;
  }
  return RoleUnknown;
}

const char* RoleName(uint32_t Role) {
  switch (Role) {
    case RoleAlert: return "alert";
    case RoleDialog: return "dialog";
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

// ---- Geometry ------------------------------------------------------------------------------

enum : uint32_t { CoordScreen = 0, CoordWindow = 1, CoordParent = 2 };

// The control's rectangle in the coordinates asked for.
TRect Extents(const TControl& C, uint32_t Coords) {
  const TPoint Origin = C.Parent() ? C.SurfaceOrigin() : TPoint{};
  TRect R = Bounds(Origin.X, Origin.Y, C.Width(), C.Height());
  if (Coords == CoordParent) return C.Parent() ? C.BoundsRect() : R;
  if (Coords == CoordScreen) {
    const auto* Form = dynamic_cast<const TForm*>(C.TopWindow() ? C.TopWindow() : &C);
    if (Form && Form->NativeWindow()) {
      const TPoint Screen = Form->NativeWindow()->ClientOrigin();
      R = R.Offset(Screen.X, Screen.Y);
    }
  }
  return R;
}

// The topmost showing control at a point of C's client area that contains it, or null.
TControl* ControlAt(TControl& C, int X, int Y) {
  if (!C.ContainsPoint(X, Y)) return nullptr;
  if (auto* W = dynamic_cast<TWinControl*>(&C)) {
    const std::vector<TControl*>& Children = W->Controls();
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
      if ((*It)->Visible())
        if (TControl* Found = ControlAt(**It, X - (*It)->Left(), Y - (*It)->Top())) return Found;
  }
  return &C;
}

// ---- Text ----------------------------------------------------------------------------------

std::u32string Characters(const std::string& Text) {
  std::u32string Out;
  for (size_t Pos = 0; Pos < Text.size();) Out += NextCodePoint(Text, Pos, buReplace);
  return Out;
}

std::string Utf8(const std::u32string& Text, int Start, int End) {
  std::string Out;
  for (int I = std::max(Start, 0); I < End && I < int(Text.size()); ++I) AppendUtf8(Out, Text[size_t(I)]);
  return Out;
}

// The piece of text around Offset: a character (Unit 0), a word (1), or else the line (the
// controls show one line, or a label's one paragraph).
std::pair<int, int> Piece(const std::u32string& Text, int Offset, uint32_t Unit) {
  const int Count = int(Text.size());
  if (Offset < 0 || Offset > Count) return {0, 0};
  if (Unit == 0) return {Offset, std::min(Offset + 1, Count)};
  if (Unit == 1) {
    const auto Space = [&](int I) { return Text[size_t(I)] == U' '; };
    int Start = Offset, End = Offset;
    while (Start > 0 && !Space(Start - 1)) --Start;
    while (End < Count && !Space(End)) ++End;
    while (End < Count && Space(End)) ++End;  // a word with the spaces after it
    return {Start, End};
  }
  return {0, Count};
}

// ---- Replies -------------------------------------------------------------------------------

// Runs a handler, turning an exception into an error reply.
template <class F>
int Guarded(sd_bus_error* Error, F&& Handler) {
  try {
    return Handler();
  } catch (const std::exception& E) {
    return sd_bus_error_set(Error, SD_BUS_ERROR_FAILED, E.what());
  }
}

template <class F>
int ReplyWith(sd_bus_message* Call, F&& Fill) {
  sd_bus_message* Reply = nullptr;
  int R = sd_bus_message_new_method_return(Call, &Reply);
  if (R >= 0) R = Fill(Reply);
  if (R >= 0) R = sd_bus_send(nullptr, Reply, nullptr);
  sd_bus_message_unref(Reply);
  return R;
}

int AppendEmptyDictionary(sd_bus_message* M) {
  int R = sd_bus_message_open_container(M, 'a', "{ss}");
  return R < 0 ? R : sd_bus_message_close_container(M);
}

#define KALOT_METHOD(Name) int Name(sd_bus_message* Call, void* Found, sd_bus_error* Error)
#define KALOT_GETTER(Name)                                                                             \
  int Name(sd_bus* /*Bus*/, const char* /*Path*/, const char* /*Interface*/, const char* /*Property*/, \
           sd_bus_message* Reply, void* Found, sd_bus_error* Error)

// ---- Accessible ----------------------------------------------------------------------------

KALOT_GETTER(GetName) {
  return Guarded(Error, [&] { return sd_bus_message_append(Reply, "s", InfoOf(NodeOf(Found)).Name.c_str()); });
}
KALOT_GETTER(GetDescription) {
  return Guarded(Error, [&] { return sd_bus_message_append(Reply, "s", InfoOf(NodeOf(Found)).Description.c_str()); });
}
KALOT_GETTER(GetParent) {
  return Guarded(Error, [&] { return Bridge().AppendParentReference(Reply, NodeOf(Found)); });
}
KALOT_GETTER(GetChildCount) {
  return Guarded(Error,
                 [&] { return sd_bus_message_append(Reply, "i", int32_t(Bridge().Children(NodeOf(Found)).size())); });
}
KALOT_GETTER(GetLocale) {
  (void)Found;
  (void)Error;
  return sd_bus_message_append(Reply, "s", "");
}
KALOT_GETTER(GetAccessibleId) {
  (void)Error;
  const TNode Node = NodeOf(Found);
  return sd_bus_message_append(Reply, "s", Node.IsRoot() ? "" : Node.Control->Name().c_str());
}

KALOT_METHOD(GetChildAtIndex) {
  return Guarded(Error, [&] {
    int32_t Index = 0;
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0) return R;
    const std::vector<TControl*> Children = Bridge().Children(NodeOf(Found));
    if (Index < 0 || Index >= int(Children.size()))
      return sd_bus_error_set(Error, SD_BUS_ERROR_INVALID_ARGS, "No child at this index");
    return ReplyWith(Call, [&](sd_bus_message* R) { return Bridge().AppendReference(R, Children[size_t(Index)]); });
  });
}

KALOT_METHOD(GetChildren) {
  return Guarded(Error, [&] {
    const std::vector<TControl*> Children = Bridge().Children(NodeOf(Found));
    return ReplyWith(Call, [&](sd_bus_message* R) {
      int Result = sd_bus_message_open_container(R, 'a', "(so)");
      for (TControl* C : Children)
        if (Result >= 0) Result = Bridge().AppendReference(R, C);
      return Result < 0 ? Result : sd_bus_message_close_container(R);
    });
  });
}

KALOT_METHOD(GetIndexInParent) {
  return Guarded(Error, [&] {
    const TNode Node = NodeOf(Found);
    int32_t Index = -1;
    if (!Node.IsRoot()) {
      const std::vector<TControl*> Siblings = Bridge().Children(Bridge().ParentOf(Node));
      const auto It = std::find(Siblings.begin(), Siblings.end(), Node.Control);
      if (It != Siblings.end()) Index = int32_t(It - Siblings.begin());
    }
    return sd_bus_reply_method_return(Call, "i", Index);
  });
}

KALOT_METHOD(GetRelationSet) {
  (void)Found;
  (void)Error;
  return ReplyWith(Call, [](sd_bus_message* R) {
    int Result = sd_bus_message_open_container(R, 'a', "(ua(so))");
    return Result < 0 ? Result : sd_bus_message_close_container(R);
  });
}

KALOT_METHOD(GetRole) {
  return Guarded(Error, [&] {
    const TNode Node = NodeOf(Found);
    return sd_bus_reply_method_return(Call, "u", RoleNumber(Node, InfoOf(Node).Role));
  });
}

KALOT_METHOD(GetRoleName) {
  return Guarded(Error, [&] {
    const TNode Node = NodeOf(Found);
    return sd_bus_reply_method_return(Call, "s", RoleName(RoleNumber(Node, InfoOf(Node).Role)));
  });
}

KALOT_METHOD(GetState) {
  return Guarded(Error, [&] {
    const TNode Node = NodeOf(Found);
    uint32_t Bits[2] = {0, 0};
    if (!Node.IsRoot()) {
      const TAccessibleStates States = InfoOf(Node).States;
      for (int S = 0; S < asStateCount; ++S)
        if (States & AccessibleState(TAccessibleState(S)))
          for (uint32_t N : StateNumbers(TAccessibleState(S))) Bits[N / 32] |= uint32_t(1) << (N % 32);
    }
    return ReplyWith(Call, [&](sd_bus_message* R) { return sd_bus_message_append(R, "au", 2, Bits[0], Bits[1]); });
  });
}

KALOT_METHOD(GetAttributes) {
  return Guarded(Error, [&] {
    const TNode Node = NodeOf(Found);
    return ReplyWith(Call, [&](sd_bus_message* R) {
      if (Node.IsRoot()) return AppendEmptyDictionary(R);
      return sd_bus_message_append(R, "a{ss}", 1, "class", Node.Control->ClassName().c_str());
    });
  });
}

KALOT_METHOD(GetApplication) {
  (void)Found;
  return Guarded(
      Error, [&] { return ReplyWith(Call, [](sd_bus_message* R) { return Bridge().AppendReference(R, nullptr); }); });
}

std::vector<const char*> InterfacesOf(const TNode& Node) {
  if (Node.IsRoot()) return {"org.a11y.atspi.Accessible", "org.a11y.atspi.Application"};
  std::vector<const char*> List{"org.a11y.atspi.Accessible", "org.a11y.atspi.Component"};
  const TAccessibleInfo Info = InfoOf(Node);
  if (!Info.Actions.empty()) List.push_back("org.a11y.atspi.Action");
  if (Info.HasText) List.push_back("org.a11y.atspi.Text");
  if (dynamic_cast<TEdit*>(Node.Control)) List.push_back("org.a11y.atspi.EditableText");
  return List;
}

KALOT_METHOD(GetInterfaces) {
  return Guarded(Error, [&] {
    const std::vector<const char*> List = InterfacesOf(NodeOf(Found));
    return ReplyWith(Call, [&](sd_bus_message* R) {
      int Result = sd_bus_message_open_container(R, 'a', "s");
      for (const char* Name : List)
        if (Result >= 0) Result = sd_bus_message_append(R, "s", Name);
      return Result < 0 ? Result : sd_bus_message_close_container(R);
    });
  });
}

const sd_bus_vtable AccessibleTable[] = {SD_BUS_VTABLE_START(0),
                                         SD_BUS_PROPERTY("Name", "s", GetName, 0, 0),
                                         SD_BUS_PROPERTY("Description", "s", GetDescription, 0, 0),
                                         SD_BUS_PROPERTY("Parent", "(so)", GetParent, 0, 0),
                                         SD_BUS_PROPERTY("ChildCount", "i", GetChildCount, 0, 0),
                                         SD_BUS_PROPERTY("Locale", "s", GetLocale, 0, 0),
                                         SD_BUS_PROPERTY("AccessibleId", "s", GetAccessibleId, 0, 0),
                                         SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", GetChildAtIndex, 0),
                                         SD_BUS_METHOD("GetChildren", "", "a(so)", GetChildren, 0),
                                         SD_BUS_METHOD("GetIndexInParent", "", "i", GetIndexInParent, 0),
                                         SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", GetRelationSet, 0),
                                         SD_BUS_METHOD("GetRole", "", "u", GetRole, 0),
                                         SD_BUS_METHOD("GetRoleName", "", "s", GetRoleName, 0),
                                         SD_BUS_METHOD("GetLocalizedRoleName", "", "s", GetRoleName, 0),
                                         SD_BUS_METHOD("GetState", "", "au", GetState, 0),
                                         SD_BUS_METHOD("GetAttributes", "", "a{ss}", GetAttributes, 0),
                                         SD_BUS_METHOD("GetApplication", "", "(so)", GetApplication, 0),
                                         SD_BUS_METHOD("GetInterfaces", "", "as", GetInterfaces, 0),
                                         SD_BUS_VTABLE_END};

// ---- Application ---------------------------------------------------------------------------

KALOT_GETTER(GetToolkitName) {
  (void)Found;
  (void)Error;
  return sd_bus_message_append(Reply, "s", "KalotButton");
}
KALOT_GETTER(GetVersion) {
  (void)Found;
  (void)Error;
  return sd_bus_message_append(Reply, "s", KALOT_VERSION_STRING);
}
KALOT_GETTER(GetAtspiVersion) {
  (void)Found;
  (void)Error;
  return sd_bus_message_append(Reply, "s", "2.1");
}
KALOT_GETTER(GetId) {
  (void)Found;
  (void)Error;
  return sd_bus_message_append(Reply, "i", Bridge().ApplicationId());
}
int SetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* Value, void*, sd_bus_error*) {
  int32_t Id = 0;
  const int R = sd_bus_message_read(Value, "i", &Id);
  if (R >= 0) Bridge().SetApplicationId(Id);
  return R;
}
KALOT_METHOD(GetApplicationLocale) {
  (void)Found;
  (void)Error;
  return sd_bus_reply_method_return(Call, "s", "");
}

const sd_bus_vtable ApplicationTable[] = {SD_BUS_VTABLE_START(0),
                                          SD_BUS_PROPERTY("ToolkitName", "s", GetToolkitName, 0, 0),
                                          SD_BUS_PROPERTY("Version", "s", GetVersion, 0, 0),
                                          SD_BUS_PROPERTY("AtspiVersion", "s", GetAtspiVersion, 0, 0),
                                          SD_BUS_WRITABLE_PROPERTY("Id", "i", GetId, SetId, 0, 0),
                                          SD_BUS_METHOD("GetLocale", "u", "s", GetApplicationLocale, 0),
                                          SD_BUS_VTABLE_END};

// ---- Component -----------------------------------------------------------------------------

KALOT_METHOD(Contains) {
  return Guarded(Error, [&] {
    int32_t X = 0, Y = 0;
    uint32_t Coords = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &X, &Y, &Coords); R < 0) return R;
    TControl& C = *NodeOf(Found).Control;
    const TRect E = Extents(C, Coords);
    return sd_bus_reply_method_return(Call, "b", int(C.ContainsPoint(X - E.Left, Y - E.Top)));
  });
}

KALOT_METHOD(GetAccessibleAtPoint) {
  return Guarded(Error, [&] {
    int32_t X = 0, Y = 0;
    uint32_t Coords = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &X, &Y, &Coords); R < 0) return R;
    TControl& C = *NodeOf(Found).Control;
    const TRect E = Extents(C, Coords);
    TControl* Hit = ControlAt(C, X - E.Left, Y - E.Top);
    return ReplyWith(Call, [&](sd_bus_message* R) {
      if (!Hit) return sd_bus_message_append(R, "(so)", "", NullPath);
      return Bridge().AppendReference(R, Hit);
    });
  });
}

KALOT_METHOD(GetExtents) {
  return Guarded(Error, [&] {
    uint32_t Coords = 0;
    if (int R = sd_bus_message_read(Call, "u", &Coords); R < 0) return R;
    const TRect E = Extents(*NodeOf(Found).Control, Coords);
    return ReplyWith(Call, [&](sd_bus_message* R) {
      return sd_bus_message_append(R, "(iiii)", E.Left, E.Top, E.Width(), E.Height());
    });
  });
}

KALOT_METHOD(GetPosition) {
  return Guarded(Error, [&] {
    uint32_t Coords = 0;
    if (int R = sd_bus_message_read(Call, "u", &Coords); R < 0) return R;
    const TRect E = Extents(*NodeOf(Found).Control, Coords);
    return sd_bus_reply_method_return(Call, "ii", E.Left, E.Top);
  });
}

KALOT_METHOD(GetSize) {
  return Guarded(Error, [&] {
    const TControl& C = *NodeOf(Found).Control;
    return sd_bus_reply_method_return(Call, "ii", C.Width(), C.Height());
  });
}

KALOT_METHOD(GetLayer) {
  (void)Error;
  // Forms are windows (7), controls widgets (3).
  return sd_bus_reply_method_return(Call, "u", uint32_t(NodeOf(Found).Control->Parent() ? 3 : 7));
}

KALOT_METHOD(GetMDIZOrder) {
  (void)Found;
  (void)Error;
  return sd_bus_reply_method_return(Call, "n", int16_t(0));
}

KALOT_METHOD(GrabFocus) {
  return Guarded(Error, [&] {
    auto* W = dynamic_cast<TWinControl*>(NodeOf(Found).Control);
    const bool Can = W && W->CanFocus();
    if (Can) W->SetFocus();
    return sd_bus_reply_method_return(Call, "b", int(Can));
  });
}

KALOT_METHOD(GetAlpha) {
  (void)Found;
  (void)Error;
  return sd_bus_reply_method_return(Call, "d", 1.0);
}

// Moving and resizing are the program's business, not a client's.
KALOT_METHOD(Refuse) {
  (void)Found;
  (void)Error;
  return sd_bus_reply_method_return(Call, "b", 0);
}

const sd_bus_vtable ComponentTable[] = {SD_BUS_VTABLE_START(0),
                                        SD_BUS_METHOD("Contains", "iiu", "b", Contains, 0),
                                        SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", GetAccessibleAtPoint, 0),
                                        SD_BUS_METHOD("GetExtents", "u", "(iiii)", GetExtents, 0),
                                        SD_BUS_METHOD("GetPosition", "u", "(ii)", GetPosition, 0),
                                        SD_BUS_METHOD("GetSize", "", "(ii)", GetSize, 0),
                                        SD_BUS_METHOD("GetLayer", "", "u", GetLayer, 0),
                                        SD_BUS_METHOD("GetMDIZOrder", "", "n", GetMDIZOrder, 0),
                                        SD_BUS_METHOD("GrabFocus", "", "b", GrabFocus, 0),
                                        SD_BUS_METHOD("GetAlpha", "", "d", GetAlpha, 0),
                                        SD_BUS_METHOD("SetExtents", "iiiiu", "b", Refuse, 0),
                                        SD_BUS_METHOD("SetPosition", "iiu", "b", Refuse, 0),
                                        SD_BUS_METHOD("SetSize", "ii", "b", Refuse, 0),
                                        SD_BUS_METHOD("ScrollTo", "u", "b", Refuse, 0),
                                        SD_BUS_METHOD("ScrollToPoint", "uii", "b", Refuse, 0),
                                        SD_BUS_VTABLE_END};

// ---- Action --------------------------------------------------------------------------------

KALOT_GETTER(GetNActions) {
  return Guarded(Error,
                 [&] { return sd_bus_message_append(Reply, "i", int32_t(InfoOf(NodeOf(Found)).Actions.size())); });
}

// The name of action Index, or null.
const std::string* ActionName(const TAccessibleInfo& Info, int32_t Index) {
  return Index >= 0 && Index < int(Info.Actions.size()) ? &Info.Actions[size_t(Index)] : nullptr;
}

KALOT_METHOD(GetActionName) {
  return Guarded(Error, [&] {
    int32_t Index = 0;
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0) return R;
    const TAccessibleInfo Info = InfoOf(NodeOf(Found));
    const std::string* Name = ActionName(Info, Index);
    return sd_bus_reply_method_return(Call, "s", Name ? Name->c_str() : "");
  });
}

KALOT_METHOD(GetActionEmpty) {
  (void)Found;
  (void)Error;
  return sd_bus_reply_method_return(Call, "s", "");
}

KALOT_METHOD(GetActions) {
  return Guarded(Error, [&] {
    const TAccessibleInfo Info = InfoOf(NodeOf(Found));
    return ReplyWith(Call, [&](sd_bus_message* R) {
      int Result = sd_bus_message_open_container(R, 'a', "(sss)");
      for (const std::string& Name : Info.Actions)
        if (Result >= 0) Result = sd_bus_message_append(R, "(sss)", Name.c_str(), "", "");
      return Result < 0 ? Result : sd_bus_message_close_container(R);
    });
  });
}

// Answers at once; the action runs from the loop, so that a handler that opens a modal form
// does not keep the client waiting.
KALOT_METHOD(DoAction) {
  return Guarded(Error, [&] {
    int32_t Index = 0;
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0) return R;
    TControl& C = *NodeOf(Found).Control;
    const TAccessibleInfo Info = InfoOf(NodeOf(Found));
    const bool Valid = ActionName(Info, Index) && C.Enabled();
    if (Valid) Bridge().Post(C, [Index](TControl& Target) { Target.DoAccessibleAction(Index); });
    return sd_bus_reply_method_return(Call, "b", int(Valid));
  });
}

const sd_bus_vtable ActionTable[] = {SD_BUS_VTABLE_START(0),
                                     SD_BUS_PROPERTY("NActions", "i", GetNActions, 0, 0),
                                     SD_BUS_METHOD("GetDescription", "i", "s", GetActionEmpty, 0),
                                     SD_BUS_METHOD("GetName", "i", "s", GetActionName, 0),
                                     SD_BUS_METHOD("GetLocalizedName", "i", "s", GetActionName, 0),
                                     SD_BUS_METHOD("GetKeyBinding", "i", "s", GetActionEmpty, 0),
                                     SD_BUS_METHOD("GetActions", "", "a(sss)", GetActions, 0),
                                     SD_BUS_METHOD("DoAction", "i", "b", DoAction, 0),
                                     SD_BUS_VTABLE_END};

// ---- Text ----------------------------------------------------------------------------------

KALOT_GETTER(GetCharacterCount) {
  return Guarded(
      Error, [&] { return sd_bus_message_append(Reply, "i", int32_t(Characters(InfoOf(NodeOf(Found)).Text).size())); });
}

KALOT_GETTER(GetCaretOffset) {
  return Guarded(Error, [&] { return sd_bus_message_append(Reply, "i", int32_t(InfoOf(NodeOf(Found)).Caret)); });
}

KALOT_METHOD(GetText) {
  return Guarded(Error, [&] {
    int32_t Start = 0, End = 0;
    if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
    const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
    if (End < 0) End = int32_t(Text.size());
    return sd_bus_reply_method_return(Call, "s", Utf8(Text, Start, End).c_str());
  });
}

KALOT_METHOD(SetCaretOffset) {
  return Guarded(Error, [&] {
    int32_t Offset = 0;
    if (int R = sd_bus_message_read(Call, "i", &Offset); R < 0) return R;
    auto* Edit = dynamic_cast<TEdit*>(NodeOf(Found).Control);
    if (Edit) Edit->SetSelStart(Offset);
    return sd_bus_reply_method_return(Call, "b", int(Edit != nullptr));
  });
}

// Text at, before or after an offset, by boundary (char, word start or end, and lines).
int TextAround(sd_bus_message* Call, void* Found, sd_bus_error* Error, int Direction) {
  return Guarded(Error, [&] {
    int32_t Offset = 0;
    uint32_t Boundary = 0;
    if (int R = sd_bus_message_read(Call, "iu", &Offset, &Boundary); R < 0) return R;
    const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
    const uint32_t Unit = Boundary == 0 ? 0 : Boundary <= 2 ? 1 : 2;
    std::pair<int, int> P = Piece(Text, Offset, Unit);
    if (Direction < 0) P = P.first > 0 ? Piece(Text, P.first - 1, Unit) : std::pair<int, int>{0, 0};
    if (Direction > 0) P = P.second < int(Text.size()) ? Piece(Text, P.second, Unit) : std::pair<int, int>{0, 0};
    return sd_bus_reply_method_return(Call, "sii", Utf8(Text, P.first, P.second).c_str(), P.first, P.second);
  });
}

KALOT_METHOD(GetTextAtOffset) { return TextAround(Call, Found, Error, 0); }
KALOT_METHOD(GetTextBeforeOffset) { return TextAround(Call, Found, Error, -1); }
KALOT_METHOD(GetTextAfterOffset) { return TextAround(Call, Found, Error, 1); }

KALOT_METHOD(GetStringAtOffset) {
  return Guarded(Error, [&] {
    int32_t Offset = 0;
    uint32_t Granularity = 0;
    if (int R = sd_bus_message_read(Call, "iu", &Offset, &Granularity); R < 0) return R;
    const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
    const std::pair<int, int> P = Piece(Text, Offset, std::min<uint32_t>(Granularity, 2));
    return sd_bus_reply_method_return(Call, "sii", Utf8(Text, P.first, P.second).c_str(), P.first, P.second);
  });
}

KALOT_METHOD(GetCharacterAtOffset) {
  return Guarded(Error, [&] {
    int32_t Offset = 0;
    if (int R = sd_bus_message_read(Call, "i", &Offset); R < 0) return R;
    const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
    const int32_t Character = Offset >= 0 && Offset < int(Text.size()) ? int32_t(Text[size_t(Offset)]) : 0;
    return sd_bus_reply_method_return(Call, "i", Character);
  });
}

KALOT_METHOD(GetAttributeValue) {
  (void)Found;
  (void)Error;
  return sd_bus_reply_method_return(Call, "s", "");
}

// The text has one run of attributes: none of its own.
KALOT_METHOD(GetAttributeRun) {
  return Guarded(Error, [&] {
    const int32_t Count = int32_t(Characters(InfoOf(NodeOf(Found)).Text).size());
    return ReplyWith(Call, [&](sd_bus_message* R) {
      int Result = AppendEmptyDictionary(R);
      return Result < 0 ? Result : sd_bus_message_append(R, "ii", 0, Count);
    });
  });
}

KALOT_METHOD(GetDefaultAttributes) {
  (void)Found;
  (void)Error;
  return ReplyWith(Call, AppendEmptyDictionary);
}

// A character's box: the control's, as the text engine's measures are not asked for.
KALOT_METHOD(GetCharacterExtents) {
  return Guarded(Error, [&] {
    int32_t Offset = 0;
    uint32_t Coords = 0;
    if (int R = sd_bus_message_read(Call, "iu", &Offset, &Coords); R < 0) return R;
    const TRect E = Extents(*NodeOf(Found).Control, Coords);
    return sd_bus_reply_method_return(Call, "iiii", E.Left, E.Top, E.Width(), E.Height());
  });
}

KALOT_METHOD(GetRangeExtents) {
  return Guarded(Error, [&] {
    int32_t Start = 0, End = 0;
    uint32_t Coords = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &Start, &End, &Coords); R < 0) return R;
    const TRect E = Extents(*NodeOf(Found).Control, Coords);
    return sd_bus_reply_method_return(Call, "iiii", E.Left, E.Top, E.Width(), E.Height());
  });
}

KALOT_METHOD(GetOffsetAtPoint) {
  (void)Found;
  (void)Error;
  return sd_bus_reply_method_return(Call, "i", -1);
}

KALOT_METHOD(GetNSelections) {
  return Guarded(Error, [&] {
    auto* Edit = dynamic_cast<TEdit*>(NodeOf(Found).Control);
    return sd_bus_reply_method_return(Call, "i", int32_t(Edit && Edit->SelLength() > 0));
  });
}

KALOT_METHOD(GetSelection) {
  return Guarded(Error, [&] {
    auto* Edit = dynamic_cast<TEdit*>(NodeOf(Found).Control);
    const int32_t Start = Edit ? Edit->SelStart() : 0;
    return sd_bus_reply_method_return(Call, "ii", Start, Edit ? Start + Edit->SelLength() : 0);
  });
}

// One selection at most: adding or setting one selects that range.
int SelectRange(sd_bus_message* Call, void* Found, sd_bus_error* Error, bool WithIndex) {
  return Guarded(Error, [&] {
    int32_t Index = 0, Start = 0, End = 0;
    const int R = WithIndex ? sd_bus_message_read(Call, "iii", &Index, &Start, &End)
                            : sd_bus_message_read(Call, "ii", &Start, &End);
    if (R < 0) return R;
    auto* Edit = dynamic_cast<TEdit*>(NodeOf(Found).Control);
    const bool Done = Edit && Index == 0;
    if (Done) {
      Edit->SetSelStart(std::min(Start, End));
      Edit->SetSelLength(std::abs(End - Start));
    }
    return sd_bus_reply_method_return(Call, "b", int(Done));
  });
}

KALOT_METHOD(AddSelection) { return SelectRange(Call, Found, Error, false); }
KALOT_METHOD(SetSelection) { return SelectRange(Call, Found, Error, true); }

KALOT_METHOD(RemoveSelection) {
  return Guarded(Error, [&] {
    int32_t Index = 0;
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0) return R;
    auto* Edit = dynamic_cast<TEdit*>(NodeOf(Found).Control);
    const bool Done = Edit && Index == 0 && Edit->SelLength() > 0;
    if (Done) Edit->SetSelLength(0);
    return sd_bus_reply_method_return(Call, "b", int(Done));
  });
}

const sd_bus_vtable TextTable[] = {SD_BUS_VTABLE_START(0),
                                   SD_BUS_PROPERTY("CharacterCount", "i", GetCharacterCount, 0, 0),
                                   SD_BUS_PROPERTY("CaretOffset", "i", GetCaretOffset, 0, 0),
                                   SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", GetStringAtOffset, 0),
                                   SD_BUS_METHOD("GetText", "ii", "s", GetText, 0),
                                   SD_BUS_METHOD("SetCaretOffset", "i", "b", SetCaretOffset, 0),
                                   SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", GetTextBeforeOffset, 0),
                                   SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", GetTextAtOffset, 0),
                                   SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", GetTextAfterOffset, 0),
                                   SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", GetCharacterAtOffset, 0),
                                   SD_BUS_METHOD("GetAttributeValue", "is", "s", GetAttributeValue, 0),
                                   SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", GetAttributeRun, 0),
                                   SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", GetDefaultAttributes, 0),
                                   SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", GetCharacterExtents, 0),
                                   SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", GetOffsetAtPoint, 0),
                                   SD_BUS_METHOD("GetNSelections", "", "i", GetNSelections, 0),
                                   SD_BUS_METHOD("GetSelection", "i", "ii", GetSelection, 0),
                                   SD_BUS_METHOD("AddSelection", "ii", "b", AddSelection, 0),
                                   SD_BUS_METHOD("RemoveSelection", "i", "b", RemoveSelection, 0),
                                   SD_BUS_METHOD("SetSelection", "iii", "b", SetSelection, 0),
                                   SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", GetRangeExtents, 0),
                                   SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", GetAttributeRun, 0),
                                   SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", GetDefaultAttributes, 0),
                                   SD_BUS_VTABLE_END};

// ---- EditableText --------------------------------------------------------------------------

// Edits run from the loop like actions (a change handler may open a form), before the bus's
// next message; the answer says whether the field takes edits at all.
int PostEdit(sd_bus_message* Call, void* Found, std::function<void(TEdit&)> Edit) {
  auto& Field = *static_cast<TEdit*>(NodeOf(Found).Control);
  const bool Editable = !Field.ReadOnly() && Field.Enabled();
  if (Editable) Bridge().Post(Field, [Edit = std::move(Edit)](TControl& Target) { Edit(static_cast<TEdit&>(Target)); });
  return sd_bus_reply_method_return(Call, "b", int(Editable));
}

KALOT_METHOD(SetTextContents) {
  return Guarded(Error, [&] {
    const char* Text = nullptr;
    if (int R = sd_bus_message_read(Call, "s", &Text); R < 0) return R;
    return PostEdit(Call, Found, [Value = std::string(Text)](TEdit& E) { E.EditText(0, INT32_MAX, Value); });
  });
}

KALOT_METHOD(InsertText) {
  return Guarded(Error, [&] {
    int32_t Position = 0, Length = 0;
    const char* Text = nullptr;
    if (int R = sd_bus_message_read(Call, "isi", &Position, &Text, &Length); R < 0) return R;
    std::u32string Characters32 = Characters(Text);
    if (Length >= 0 && Length < int(Characters32.size())) Characters32.resize(size_t(Length));
    const std::string Value = Utf8(Characters32, 0, int(Characters32.size()));
    return PostEdit(Call, Found, [Position, Value](TEdit& E) { E.EditText(Position, Position, Value); });
  });
}

KALOT_METHOD(DeleteText) {
  return Guarded(Error, [&] {
    int32_t Start = 0, End = 0;
    if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
    return PostEdit(Call, Found, [Start, End](TEdit& E) { E.EditText(Start, End, ""); });
  });
}

KALOT_METHOD(CutText) {
  return Guarded(Error, [&] {
    int32_t Start = 0, End = 0;
    if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
    return PostEdit(Call, Found, [Start, End](TEdit& E) {
      E.SetSelStart(Start);
      E.SetSelLength(End - Start);
      E.CutToClipboard();
    });
  });
}

KALOT_METHOD(PasteText) {
  return Guarded(Error, [&] {
    int32_t Position = 0;
    if (int R = sd_bus_message_read(Call, "i", &Position); R < 0) return R;
    return PostEdit(Call, Found, [Position](TEdit& E) {
      E.SetSelStart(Position);
      E.PasteFromClipboard();
    });
  });
}

KALOT_METHOD(CopyText) {
  return Guarded(Error, [&] {
    int32_t Start = 0, End = 0;
    if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
    auto& Field = *static_cast<TEdit*>(NodeOf(Found).Control);
    Field.SetSelStart(Start);
    Field.SetSelLength(End - Start);
    Field.CopyToClipboard();
    return sd_bus_reply_method_return(Call, "");
  });
}

const sd_bus_vtable EditableTextTable[] = {SD_BUS_VTABLE_START(0),
                                           SD_BUS_METHOD("SetTextContents", "s", "b", SetTextContents, 0),
                                           SD_BUS_METHOD("InsertText", "isi", "b", InsertText, 0),
                                           SD_BUS_METHOD("CopyText", "ii", "", CopyText, 0),
                                           SD_BUS_METHOD("CutText", "ii", "b", CutText, 0),
                                           SD_BUS_METHOD("DeleteText", "ii", "b", DeleteText, 0),
                                           SD_BUS_METHOD("PasteText", "i", "b", PasteText, 0),
                                           SD_BUS_VTABLE_END};

// ---- Cache ---------------------------------------------------------------------------------

// The tree is built as clients walk it: there is nothing to hand over in advance.
KALOT_METHOD(GetItems) {
  (void)Found;
  (void)Error;
  return ReplyWith(Call, [](sd_bus_message* R) {
    int Result = sd_bus_message_open_container(R, 'a', "((so)(so)(so)iiassusau)");
    return Result < 0 ? Result : sd_bus_message_close_container(R);
  });
}

const sd_bus_vtable CacheTable[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", GetItems, 0), SD_BUS_VTABLE_END};

// ---- Finding the objects -------------------------------------------------------------------

enum TInterface { ifAccessible, ifApplication, ifComponent, ifAction, ifText, ifEditableText };

template <TInterface Interface>
int FindObject(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error*) {
  TBridge* B = TBridge::Current();
  TNode Node;
  if (!B || !B->Find(Path, Node)) return 0;
  bool Has = false;
  switch (Interface) {
    case ifAccessible: Has = true; break;
    case ifApplication: Has = Node.IsRoot(); break;
    case ifComponent: Has = !Node.IsRoot(); break;
    case ifAction: Has = !Node.IsRoot() && !InfoOf(Node).Actions.empty(); break;
    case ifText: Has = !Node.IsRoot() && InfoOf(Node).HasText; break;
    case ifEditableText: Has = !Node.IsRoot() && dynamic_cast<TEdit*>(Node.Control); break;
  }
  if (!Has) return 0;
  *Found = Node.IsRoot() ? static_cast<void*>(&RootTag) : static_cast<void*>(Node.Control);
  return 1;
}

}  // namespace

int AddObjectInterfaces(sd_bus* Bus, std::vector<sd_bus_slot*>& Slots) {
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
    const int R = sd_bus_add_fallback_vtable(Bus, &Slot, ObjectPrefix, I.Name, I.Table, I.Find, nullptr);
    if (R < 0) return R;
    Slots.push_back(Slot);
  }
  sd_bus_slot* Slot = nullptr;
  const int R =
      sd_bus_add_object_vtable(Bus, &Slot, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", CacheTable, nullptr);
  if (R < 0) return R;
  Slots.push_back(Slot);
  return 0;
}

}  // namespace vcl::atspi
