// The accessibility bridge on a private bus with a registry of the test's own: it registers,
// answers, and survives what a program's handlers and a failing bus do to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include "support/MemoryApplication.h"
#include "support/PrivateBus.h"

namespace {

constexpr const char* Root = "/org/a11y/atspi/accessible/root";

// How many times Part occurs in Text.
size_t Count(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

// A control whose description throws what is no std::exception.
class TThrowing : public TButton {
public:
  using TButton::TButton;
  void Describe(TAccessibleInfo&) const override { throw 42; }
};

class AtSpiBridgeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(Daemon.Address().empty()) << "dbus-daemon did not start";
    if (const char* Old = std::getenv("AT_SPI_BUS_ADDRESS")) SavedAddress = Old;
    setenv("AT_SPI_BUS_ADDRESS", Daemon.Address().c_str(), 1);
    System = UseMemoryWindowSystem();
    Form = std::make_unique<TForm>(Application);
    Form->SetCaption("Bridge");
    Button = new TButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetCaption("Go");
    Form->Show();
  }
  void TearDown() override {
    Application->SetAccessibilityBridge(nullptr);
    System->OnIdle = {};
    Form.reset();
    if (SavedAddress.empty()) unsetenv("AT_SPI_BUS_ADDRESS");
    else setenv("AT_SPI_BUS_ADDRESS", SavedAddress.c_str(), 1);
  }
  static void Loop() { Application->ProcessMessages(); }
  bool Run(const std::function<bool()>& Done) { return Registry.RunUntil(Loop, Done); }
  // Installs the bridge and serves it until the registry embedded it.
  void Register() {
    EnableAccessibility();
    ASSERT_NE(Application->AccessibilityBridge(), nullptr);
    ASSERT_TRUE(Run([&] { return !Registry.Embedded.empty(); }));
  }

  // Calls Member of the bridge's object at Path; the reply (null when none came or the call
  // failed), with Error set to the error's name.
  struct TReply {
    sd_bus_message* Message = nullptr;
    std::string Error;
    bool Done = false;
    ~TReply() { sd_bus_message_unref(Message); }
  };
  template <class... TArgs>
  std::unique_ptr<TReply> Call(const std::string& Path, const char* Interface, const char* Member, const char* Types,
                               TArgs... Args) {
    auto Reply = std::make_unique<TReply>();
    const auto OnReply = [](sd_bus_message* M, void* Self, sd_bus_error*) {
      auto& R = *static_cast<TReply*>(Self);
      if (const sd_bus_error* E = sd_bus_message_get_error(M)) R.Error = E->name;
      else R.Message = sd_bus_message_ref(M);
      R.Done = true;
      return 0;
    };
    sd_bus_slot* Slot = nullptr;
    if (sd_bus_call_method_async(Registry.Bus(), &Slot, Registry.Embedded.c_str(), Path.c_str(), Interface, Member,
                                 OnReply, Reply.get(), Types, Args...) < 0)
      return Reply;
    Run([&] { return Reply->Done; });
    sd_bus_slot_unref(Slot);
    return Reply;
  }
  // The boolean a call answered (false when it did not answer).
  static bool Answer(const std::unique_ptr<TReply>& Reply) {
    int Value = 0;
    return Reply->Message && sd_bus_message_read(Reply->Message, "b", &Value) >= 0 && Value;
  }
  // The path of child Index of the object at Path.
  std::string Child(const std::string& Path, int Index) {
    const auto Reply = Call(Path, "org.a11y.atspi.Accessible", "GetChildAtIndex", "i", Index);
    const char *Name = nullptr, *Child = nullptr;
    if (!Reply->Message || sd_bus_message_read(Reply->Message, "(so)", &Name, &Child) < 0) return "";
    return Child;
  }

  TPrivateBus Daemon;
  TFakeRegistry Registry{Daemon};
  std::string SavedAddress;
  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Form;
  TButton* Button = nullptr;
};

// A click asked for on the bus opens a modal form, and the bus goes away while it runs: the
// modal loop serves the bridge, which lets go of the dead connection, and the loop that
// answered the click must not touch that connection again.
TEST_F(AtSpiBridgeTest, AModalLoopFromAnActionOutlivesTheBus) {
  Register();
  const std::string FormPath = Child(Root, 0);
  const std::string ButtonPath = Child(FormPath, 0);
  ASSERT_FALSE(ButtonPath.empty());
  TForm Modal(nullptr);
  int Idle = 0;
  bool Clicked = false;
  Button->OnClick = [&](TObject*) {
    Daemon.Stop();
    System->OnIdle = [&] {
      if (++Idle == 20) Modal.SetModalResult(mrOk);
    };
    Modal.ShowModal();
    Clicked = true;
  };
  ASSERT_GE(sd_bus_call_method_async(Registry.Bus(), nullptr, Registry.Embedded.c_str(), ButtonPath.c_str(),
                                     "org.a11y.atspi.Action", "DoAction", nullptr, nullptr, "i", 0),
            0);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Run([&] { return Clicked; }));
  EXPECT_EQ(Idle, 20);
  for (int I = 0; I < 3; ++I) Loop();  // the bridge rests, with nothing left to serve
  const std::string Said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(Said, "Accessibility bus: serving the accessibility bus failed"), 1u) << Said;
}

// A step the registry refuses is said once, naming the step, and leaves the bus: nothing is
// answered any more, and the program goes on.
TEST_F(AtSpiBridgeTest, AFailedStepIsSaidOnceAndTheBridgeLetsGo) {
  Registry.FailEmbed = true;
  testing::internal::CaptureStderr();
  Register();
  const auto Reply = Call(Root, "org.a11y.atspi.Accessible", "GetChildAtIndex", "i", 0);
  for (int I = 0; I < 3; ++I) Loop();
  const std::string Said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Reply->Message, nullptr);
  EXPECT_FALSE(Reply->Error.empty());
  EXPECT_EQ(Count(Said, "Accessibility bus:"), 1u) << Said;
  EXPECT_EQ(Count(Said, "Embed failed (org.a11y.atspi.Error.Refused: Not today)"), 1u) << Said;
}

// Whatever a control throws while the bus asks about it (in a method, or while sd-bus finds
// the object's interfaces) comes back to the client as an error, and the bridge goes on.
TEST_F(AtSpiBridgeTest, ThrowingControlsGiveErrorReplies) {
  auto* Bad = new TThrowing(Form.get());
  Bad->SetParent(Form.get());
  Register();
  const std::string FormPath = Child(Root, 0);
  const std::string BadPath = Child(FormPath, 1);
  ASSERT_FALSE(BadPath.empty());
  EXPECT_EQ(Call(BadPath, "org.a11y.atspi.Accessible", "GetRole", "")->Error, "org.freedesktop.DBus.Error.Failed");
  EXPECT_EQ(Call(BadPath, "org.a11y.atspi.Action", "GetName", "i", 0)->Error, "org.freedesktop.DBus.Error.Failed");
  EXPECT_EQ(Child(FormPath, 1), BadPath);
}

// The edits a client asks for reach the edit through its editable-text seam, from the loop: a
// change handler that asks the bus in turn is answered.
TEST_F(AtSpiBridgeTest, EditsFromTheBusRunFromTheLoop) {
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetText("abcd");
  Register();
  const std::string EditPath = Child(Child(Root, 0), 1);
  ASSERT_FALSE(EditPath.empty());
  std::vector<std::string> Heard;
  Edit->OnChange = [&](TObject*) {
    const auto Reply = Call(EditPath, "org.a11y.atspi.Text", "GetText", "ii", 0, -1);
    const char* Text = nullptr;
    Heard.push_back(Reply->Message && sd_bus_message_read(Reply->Message, "s", &Text) >= 0 ? Text : "no answer");
  };
  System->SetClipboardText("Z");
  const char* Editable = "org.a11y.atspi.EditableText";
  EXPECT_TRUE(Answer(Call(EditPath, Editable, "InsertText", "isi", 2, "XYZ", 2)));
  EXPECT_TRUE(Answer(Call(EditPath, Editable, "DeleteText", "ii", 0, 2)));
  EXPECT_TRUE(Answer(Call(EditPath, Editable, "SetTextContents", "s", "hello")));
  EXPECT_TRUE(Answer(Call(EditPath, Editable, "CutText", "ii", 0, 1)));
  EXPECT_TRUE(Answer(Call(EditPath, Editable, "PasteText", "i", 4)));
  EXPECT_EQ(Heard, (std::vector<std::string>{"abXYcd", "XYcd", "hello", "ello", "elloh"}));

  // Selection, caret, copy and focus go the same way, and change nothing else.
  EXPECT_TRUE(Answer(Call(EditPath, "org.a11y.atspi.Text", "SetSelection", "iii", 0, 3, 1)));
  EXPECT_EQ(Edit->SelStart(), 1);
  EXPECT_EQ(Edit->SelLength(), 2);
  EXPECT_TRUE(Call(EditPath, Editable, "CopyText", "ii", 0, 2)->Message);
  EXPECT_EQ(System->ClipboardText(), "el");
  EXPECT_TRUE(Answer(Call(EditPath, "org.a11y.atspi.Text", "SetCaretOffset", "i", 3)));
  EXPECT_EQ(Edit->SelStart(), 3);
  EXPECT_EQ(Edit->SelLength(), 0);
  Button->SetFocus();
  EXPECT_TRUE(Answer(Call(EditPath, "org.a11y.atspi.Component", "GrabFocus", "")));
  EXPECT_TRUE(Edit->Focused());

  // A read-only field refuses edits, and the button has no editable text at all.
  Edit->SetReadOnly(true);
  EXPECT_FALSE(Answer(Call(EditPath, Editable, "InsertText", "isi", 0, "no", 2)));
  EXPECT_FALSE(Call(Child(Child(Root, 0), 0), Editable, "DeleteText", "ii", 0, 1)->Error.empty());
  EXPECT_EQ(Edit->Text(), "elloh");
  EXPECT_EQ(Heard.size(), 5u);
}

// What the bridge answers, member by member, as clients read it: the reply's signature (of the
// value inside, for properties). A change of a handler that changes what goes over the bus
// shows here.
TEST_F(AtSpiBridgeTest, EveryMemberAnswersWithItsSignature) {
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetText("ab cd");
  Register();
  const std::string FormPath = Child(Root, 0), ButtonPath = Child(FormPath, 0), EditPath = Child(FormPath, 1);
  ASSERT_FALSE(EditPath.empty());
  const auto Signature = [](const std::unique_ptr<TReply>& Reply) -> std::string {
    if (!Reply->Message) return "error " + Reply->Error;
    return sd_bus_message_get_signature(Reply->Message, true);
  };
  const auto Property = [&](const std::string& Path, const char* Interface, const char* Name) -> std::string {
    const auto Reply = Call(Path, "org.freedesktop.DBus.Properties", "Get", "ss", Interface, Name);
    char Type = 0;
    const char* Contents = nullptr;
    if (!Reply->Message) return "error " + Reply->Error;
    if (sd_bus_message_peek_type(Reply->Message, &Type, &Contents) < 0 || Type != 'v') return "no variant";
    return Contents;
  };
  const char *Accessible = "org.a11y.atspi.Accessible", *Component = "org.a11y.atspi.Component",
             *Action = "org.a11y.atspi.Action", *Text = "org.a11y.atspi.Text",
             *Application = "org.a11y.atspi.Application";
  EXPECT_EQ(Property(Root, Accessible, "Name"), "s");
  EXPECT_EQ(Property(Root, Accessible, "Parent"), "(so)");
  EXPECT_EQ(Property(FormPath, Accessible, "ChildCount"), "i");
  EXPECT_EQ(Property(ButtonPath, Accessible, "AccessibleId"), "s");
  EXPECT_EQ(Property(Root, Application, "ToolkitName"), "s");
  EXPECT_EQ(Property(Root, Application, "Id"), "i");
  EXPECT_EQ(Property(ButtonPath, Action, "NActions"), "i");
  EXPECT_EQ(Property(EditPath, Text, "CharacterCount"), "i");
  EXPECT_EQ(Property(EditPath, Text, "CaretOffset"), "i");

  EXPECT_EQ(Signature(Call(Root, Accessible, "GetChildren", "")), "a(so)");
  EXPECT_EQ(Signature(Call(Root, Accessible, "GetChildAtIndex", "i", 5)),
            "error org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(Signature(Call(Root, Application, "GetLocale", "u", 0)), "s");
  EXPECT_EQ(Signature(Call(Root, Application, "GetApplicationBusAddress", "")), "s");
  EXPECT_EQ(Signature(Call("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", "")),
            "a((so)(so)(so)iiassusau)");
  const struct {
    const std::string& Path;
    const char* Interface;
    const char* Member;
    const char* Expected;
  } NoArguments[] = {
      {FormPath, Accessible, "GetRole", "u"},
      {FormPath, Accessible, "GetRoleName", "s"},
      {FormPath, Accessible, "GetLocalizedRoleName", "s"},
      {FormPath, Accessible, "GetIndexInParent", "i"},
      {FormPath, Accessible, "GetRelationSet", "a(ua(so))"},
      {FormPath, Accessible, "GetState", "au"},
      {FormPath, Accessible, "GetAttributes", "a{ss}"},
      {FormPath, Accessible, "GetApplication", "(so)"},
      {FormPath, Accessible, "GetInterfaces", "as"},
      {ButtonPath, Component, "GetSize", "ii"},
      {ButtonPath, Component, "GetLayer", "u"},
      {ButtonPath, Component, "GetMDIZOrder", "n"},
      {ButtonPath, Component, "GetAlpha", "d"},
      {ButtonPath, Action, "GetActions", "a(sss)"},
      {EditPath, Text, "GetNSelections", "i"},
      {EditPath, Text, "GetDefaultAttributes", "a{ss}"},
      {EditPath, Text, "GetDefaultAttributeSet", "a{ss}"},
  };
  for (const auto& M : NoArguments)
    EXPECT_EQ(Signature(Call(M.Path, M.Interface, M.Member, "")), M.Expected) << M.Member;
  EXPECT_EQ(Signature(Call(ButtonPath, Component, "Contains", "iiu", 1, 1, 0)), "b");
  EXPECT_EQ(Signature(Call(ButtonPath, Component, "GetAccessibleAtPoint", "iiu", 1, 1, 0)), "(so)");
  EXPECT_EQ(Signature(Call(ButtonPath, Component, "GetExtents", "u", 0)), "(iiii)");
  EXPECT_EQ(Signature(Call(ButtonPath, Component, "GetPosition", "u", 0)), "ii");
  EXPECT_EQ(Signature(Call(ButtonPath, Component, "SetSize", "ii", 5, 5)), "b");
  EXPECT_EQ(Signature(Call(ButtonPath, Component, "ScrollToPoint", "uii", 0, 1, 1)), "b");
  EXPECT_EQ(Signature(Call(ButtonPath, Action, "GetName", "i", 0)), "s");
  EXPECT_EQ(Signature(Call(ButtonPath, Action, "GetKeyBinding", "i", 0)), "s");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetText", "ii", 0, -1)), "s");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetTextAtOffset", "iu", 1, 1)), "sii");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetStringAtOffset", "iu", 1, 1)), "sii");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetCharacterAtOffset", "i", 1)), "i");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetAttributeValue", "is", 0, "weight")), "s");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetAttributes", "i", 0)), "a{ss}ii");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetAttributeRun", "ib", 0, 1)), "a{ss}ii");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetCharacterExtents", "iu", 0, 0)), "iiii");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetRangeExtents", "iiu", 0, 2, 0)), "iiii");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetOffsetAtPoint", "iiu", 1, 1, 0)), "i");
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetSelection", "i", 0)), "ii");
  EXPECT_EQ(Signature(Call(EditPath, Text, "RemoveSelection", "i", 0)), "b");
  EXPECT_EQ(Signature(Call(EditPath, "org.a11y.atspi.EditableText", "CopyText", "ii", 0, 1)), "");
  // A call whose arguments do not match the member is refused by its signature.
  EXPECT_EQ(Signature(Call(EditPath, Text, "GetText", "s", "x")), "error org.freedesktop.DBus.Error.InvalidArgs");
}

// Whether Name has an owner on the registry's bus.
bool HasOwner(sd_bus* Bus, const std::string& Name) {
  sd_bus_message* Reply = nullptr;
  int Has = 0;
  if (sd_bus_call_method(Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         nullptr, &Reply, "s", Name.c_str()) >= 0)
    sd_bus_message_read(Reply, "b", &Has);
  sd_bus_message_unref(Reply);
  return Has;
}

// Accessibility switched on after the program started: the bridge finds the bus launcher when
// it starts, connects when either of its switches turns on and lets go when both are off, as
// often as that happens.
TEST_F(AtSpiBridgeTest, FollowsAccessibilitySwitchedOnAndOff) {
  const TScopedVariable NoAddress("AT_SPI_BUS_ADDRESS", nullptr);
  const TScopedVariable Session("DBUS_SESSION_BUS_ADDRESS", Daemon.Address().c_str());
  EnableAccessibility();
  ASSERT_NE(Application->AccessibilityBridge(), nullptr);
  for (int I = 0; I < 5; ++I) Run([] { return true; });

  // The launcher starts with accessibility off: it is asked, and nothing registers.
  TFakeLauncher Launcher(Registry.Bus(), Daemon.Address());
  ASSERT_TRUE(Run([&] { return Launcher.StatusAsked() > 0; }));
  for (int I = 0; I < 5; ++I) Run([] { return true; });
  EXPECT_TRUE(Registry.Embedded.empty());

  for (const char* Switch : {"ScreenReaderEnabled", "IsEnabled"}) {
    SCOPED_TRACE(Switch);
    Registry.Embedded.clear();
    Launcher.Set(Switch, true);
    ASSERT_TRUE(Run([&] { return !Registry.Embedded.empty(); }));
    const std::string Connection = Registry.Embedded;
    EXPECT_FALSE(Child(Child(Root, 0), 0).empty());
    Launcher.Set(Switch, false);
    EXPECT_TRUE(Run([&] { return !HasOwner(Registry.Bus(), Connection); }));
  }
}

}  // namespace
