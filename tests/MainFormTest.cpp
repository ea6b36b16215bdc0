// A form that the program builds in code as the application's main form, on the in-memory
// window system.
#include <gtest/gtest.h>

#include <memory>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/MemoryInput.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include "support/MemoryApplication.h"

using namespace vcl;
using kalot::TKalotButton;

namespace {

// Each test has an application of its own: one that has terminated stays terminated.
class MainFormTest : public ::testing::Test {
protected:
  // Application is pointed at this test's own application for the test's duration.
  void SetUp() override {
    Application = Fresh.get();
    System = UseMemoryWindowSystem();
  }
  // The fresh application is destroyed first, and only then is the global pointer restored.
  void TearDown() override {
    Fresh.reset();
    Application = Global;
  }
  // Members are initialised before SetUp runs, so this holds the global application from before
  // the swap.
  TApplication* const Global = Application;
  std::unique_ptr<TApplication> Fresh = std::make_unique<TApplication>(nullptr);
  TMemoryWindowSystem* System = nullptr;
};

TEST_F(MainFormTest, RunShowsAFormBuiltInCodeAndEndsWhenItCloses) {
  auto* Form = new TForm(Application);
  Form->SetCaption("Built in code");
  Form->SetClientWidth(120);
  Form->SetClientHeight(60);
  auto* Button = new TKalotButton(Form);
  Button->SetParent(Form);
  Button->SetBounds(10, 10, 40, 40);
  auto* Edit = new TEdit(Form);
  Edit->SetParent(Form);
  Edit->SetBounds(60, 20, 50, 20);
  Button->OnClick = [Edit](TObject*) { Edit->SetText("clicked"); };

  Application->SetMainForm(Form);
  EXPECT_EQ(Application->MainForm(), Form);
  // The click and the close are queued in order. Run handles the click, which sets the edit's
  // text, and then the close of the main form, which ends Run.
  Form->Show();  // the window exists before events are posted to it
  PostClick(*System, *Button);
  System->PostEvent(weClose);
  Application->Run();

  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Edit->Text(), "clicked");
  TMemoryWindow* Window = System->Window(0);
  ASSERT_NE(Window, nullptr);
  EXPECT_TRUE(Window->Shown());
  EXPECT_EQ(Window->Params().Caption, "Built in code");
  // The window's screen is as wide as the form's client width, 120.
  EXPECT_EQ(Window->Screen().Width(), 120);
  EXPECT_GE(Window->PresentCount(), 1);

  delete Form;
  EXPECT_EQ(Application->MainForm(), nullptr) << "a main form that goes leaves none behind";
}

TEST_F(MainFormTest, OnlyClosingTheMainFormEndsTheApplication) {
  std::unique_ptr<TForm> First(new TForm(Application)), Second(new TForm(Application));
  Application->SetMainForm(First.get());
  // A second SetMainForm replaces the first, so only Second is the main form.
  Application->SetMainForm(Second.get());
  First->Show();
  Second->Show();

  TWindowEvent Close;
  Close.Kind = weClose;
  // Setting Window aims the close at one form's window in particular.
  Close.Window = First->NativeWindow();
  System->PostEvent(Close);
  Application->ProcessMessages();
  // Closing a form that is not the main form only hides it.
  EXPECT_FALSE(Application->Terminated()) << "the first form is no longer the main form";
  EXPECT_FALSE(First->Showing());

  Close.Window = Second->NativeWindow();
  System->PostEvent(Close);
  Application->ProcessMessages();
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
