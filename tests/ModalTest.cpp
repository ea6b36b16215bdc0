// Modal forms and the message form, driven through the in-memory window system: a modal form
// blocks the input of the forms beneath it, comes to the front and ends on its ModalResult,
// on Close, and when the application terminates.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Dialogs.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

class ModalTest : public ::testing::Test {
protected:
  // The main form's bounds (100, 50, 200, 120) are the numbers the message box's centring is
  // checked against.
  void SetUp() override {
    System = UseMemoryWindowSystem();
    Main = std::make_unique<TForm>(Application);
    Main->SetBounds(100, 50, 200, 120);
    MainButton = new TButton(Main.get());
    MainButton->SetParent(Main.get());
    MainButton->SetBounds(10, 10, 75, 25);
    MainButton->OnClick = [this](TObject*) { ++MainClicks; };
    Application->SetMainForm(Main.get());
    Main->Show();
  }
  void TearDown() override {
    // The script's steps capture test locals by reference, so the hook is cleared before those
    // locals go.
    System->OnIdle = nullptr;
    Application->SetMainForm(nullptr);
  }
  // Each time the modal loop waits, the next step runs (and posts what the loop handles next).
  void Script(std::vector<std::function<void()>> Steps) {
    // Next starts at 0 and lives in the mutable lambda. Once the steps run out the hook throws, so
    // a loop that fails to end fails the test instead of waiting forever.
    System->OnIdle = [Steps = std::move(Steps), Next = size_t(0)]() mutable {
      if (Next == Steps.size()) throw std::runtime_error("the modal loop waits on after the last step");
      Steps[Next++]();
    };
  }
  void ClickAt(TNativeWindow* Window, int X, int Y) {
    // The events are only posted; the running loop handles them.
    System->PostEvent(weMouseDown, X, Y, mbLeft, Window);
    System->PostEvent(weMouseUp, X, Y, mbLeft, Window);
  }

  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Main;
  TButton* MainButton = nullptr;
  int MainClicks = 0;
};

TEST_F(ModalTest, AModalFormBlocksInputToTheFormBeneath) {
  auto Dialog = std::make_unique<TForm>(Application);
  Dialog->SetBounds(0, 0, 100, 60);
  auto* Edit = new TEdit(Dialog.get());
  Edit->SetParent(Dialog.get());
  auto* Ok = new TButton(Dialog.get());
  Ok->SetParent(Dialog.get());
  Ok->SetBounds(10, 30, 75, 25);
  Ok->SetModalResult(mrOk);
  std::vector<std::string> MainKeys;
  Main->SetKeyPreview(true);
  Main->OnKeyPress = [&](TObject*, char32_t& C) { MainKeys.push_back(std::string(1, char(C))); };
  TMemoryWindow* DialogWindow = nullptr;  // valid only while the dialog shows
  TNativeWindow* DialogOwner = nullptr;
  // The first step runs while the dialog shows, so the front window is the dialog's, and it posts
  // input meant for the main form. The second step clicks inside Ok (10..85 by 30..55), which ends
  // the loop with mrOk.
  Script({[&] {
            DialogWindow = System->FrontWindow();
            DialogOwner = DialogWindow->Params().Owner;
            // A click on the main form's button and keys sent to the main form's window.
            ClickAt(Main->NativeWindow(), 20, 20);
            TWindowEvent Key;
            Key.Window = Main->NativeWindow();
            Key.Kind = weText;
            Key.Text = "k";
            System->PostEvent(Key);
          },
          [&] { ClickAt(DialogWindow, 20, 35); }});
  EXPECT_EQ(Dialog->ShowModal(), mrOk);
  EXPECT_EQ(MainClicks, 0) << "the form beneath got the click";
  EXPECT_TRUE(MainKeys.empty()) << "the form beneath got the key";
  // The text sent to the main window turns up in the dialog's edit instead.
  EXPECT_EQ(Edit->Text(), "k") << "keys go to the modal form";
  EXPECT_EQ(DialogOwner, Main->NativeWindow());
  EXPECT_FALSE(Dialog->Showing());
  EXPECT_EQ(Application->ModalForm(), nullptr);

  // Afterwards the main form has its input again.
  ClickAt(Main->NativeWindow(), 20, 20);
  Application->ProcessMessages();
  EXPECT_EQ(MainClicks, 1);
}

TEST_F(ModalTest, CloseCodeAndTerminationEndTheLoop) {
  auto Dialog = std::make_unique<TForm>(Application);
  const auto Post = [&](TWindowEventKind Kind) { System->PostEvent(Kind, 0, 0, mbLeft, Dialog->NativeWindow()); };
  const struct {
    const char* How;
    std::function<void()> End;
    TModalResult Result;
  } Cases[] = {
      {"window closed", [&] { Post(weClose); }, mrCancel},
      {"result set", [&] { Dialog->SetModalResult(mrYes); }, mrYes},
      {"session ends", [&] { Post(weQuit); }, mrCancel},
  };
  // The cases run in turn on one dialog, with the session's end last, because after it the
  // application stays terminated.
  for (const auto& C : Cases) {
    Script({[&] {
      EXPECT_EQ(System->FrontWindow(), Dialog->NativeWindow()) << C.How << ": the modal form is in front";
      C.End();
    }});
    EXPECT_EQ(Dialog->ShowModal(), C.Result) << C.How;
    EXPECT_FALSE(Dialog->Showing());
  }
  EXPECT_TRUE(Application->Terminated());
  // The script's only step was used up, so this ShowModal must return without waiting, or the hook
  // would throw.
  EXPECT_EQ(Dialog->ShowModal(), mrCancel) << "a terminated application runs no modal loop";
}

TEST_F(ModalTest, ShowMessageIsAFormInTheApplicationsLook) {
  Application->SetTitle("Tester");
  const std::string Text =
      "Author:\r\rA message long enough that it has to be wrapped over more than one line of the box.";
  struct {
    std::string Caption, Label;
    int Lines = 0;
    TWindowParams Params;
    int Face = 0, Pixels = 0;
    bool Focused = false;
  } Seen;
  const std::vector<TKey> Keys{VK_RETURN, VK_SPACE, VK_ESCAPE};
  for (TKey Key : Keys) {
    // The box exists only while its loop runs, so all of it is read inside the step before the key
    // that closes it is posted. Each of Return, Space and Escape closes the box.
    Script({[&] {
      TForm* Box = Application->ModalForm();
      ASSERT_NE(Box, nullptr);
      Seen.Caption = Box->Caption();
      for (int I = 0; I < Box->ComponentCount(); ++I)
        if (auto* L = dynamic_cast<TLabel*>(Box->Components(I))) {
          Seen.Label = L->Caption();
          Seen.Lines = int(L->Lines().size());
        }
      auto* Window = static_cast<TMemoryWindow*>(Box->NativeWindow());
      Seen.Params = Window->Params();
      const std::vector<uint32_t>& P = Window->Screen().Pixels();
      Seen.Pixels = int(P.size());
      Seen.Face = int(std::count(P.begin(), P.end(), 0xC0C0C0u));
      Seen.Focused = dynamic_cast<TButton*>(Box->ActiveControl()) != nullptr;
      System->PostKey(Key);
    }});
    ShowMessage(Text);
    EXPECT_EQ(Application->ModalForm(), nullptr) << "closed by key " << Key;
    EXPECT_EQ(Seen.Caption, "Tester");
    EXPECT_EQ(Seen.Label, Text);
    EXPECT_GE(Seen.Lines, 4) << "three line breaks and a wrapped line";
    EXPECT_GT(Seen.Face, Seen.Pixels / 2) << "the form's face colour";
    EXPECT_TRUE(Seen.Focused) << "the OK button has the focus";
    // Centred on the active form, which is the main form.
    EXPECT_EQ(Seen.Params.Left, 100 + (200 - Seen.Params.ClientWidth) / 2);
    EXPECT_EQ(Seen.Params.Top, 50 + (120 - Seen.Params.ClientHeight) / 2);
    EXPECT_LE(Seen.Params.ClientWidth, MessageTextWidth + 2 * MessageMargin);
  }
  Application->SetTitle("");
}

TEST_F(ModalTest, AMessageFromInsideAModalFormStacks) {
  auto Dialog = std::make_unique<TForm>(Application);
  auto* Ask = new TButton(Dialog.get());
  Ask->SetParent(Dialog.get());
  Ask->OnClick = [](TObject*) { ShowMessage("inner"); };
  TForm* Inner = nullptr;
  // The hook serves every loop that waits. The first step clicks Ask and so starts the message's
  // inner loop; the second step runs in that inner loop; the third runs back in the dialog's loop,
  // where Close ends it with mrCancel.
  Script({[&] { ClickAt(Dialog->NativeWindow(), 5, 5); },
          [&] {
            Inner = Application->ModalForm();
            System->PostKey(VK_RETURN);  // closes the message only
          },
          [&] {
            EXPECT_EQ(Application->ModalForm(), Dialog.get());
            Dialog->Close();
          }});
  EXPECT_EQ(Dialog->ShowModal(), mrCancel);
  EXPECT_NE(Inner, Dialog.get());
  EXPECT_NE(Inner, nullptr);
}

}  // namespace
