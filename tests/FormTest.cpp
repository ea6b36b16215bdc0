// Forms: what a form stores and reads back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>

using namespace vcl;

namespace {

using TValues = std::vector<std::pair<std::string, std::string>>;

// Every published value of an object, sub-objects by dotted names; references and events
// are left out.
void CollectValues(TPersistent& Object, const std::string& Prefix, TValues& Values) {
  for (const TPropInfo* P : Object.ClassInfo().AllProps()) {
    const std::string Name = Prefix + P->Name;
    if (P->Kind == tkClass) {
      if (TPersistent* Sub = P->GetObject ? P->GetObject(Object) : nullptr) CollectValues(*Sub, Name + ".", Values);
    } else if (P->Kind == tkString) {
      Values.emplace_back(Name, P->GetStr(Object));
    } else if (P->GetOrd) {
      Values.emplace_back(Name, std::to_string(P->GetOrd(Object)));
    }
  }
}

TValues ValuesOf(TPersistent& Object) {
  TValues Values;
  CollectValues(Object, "", Values);
  return Values;
}

// The object and property that a dotted name stands for.
std::pair<TPersistent*, const TPropInfo*> PropertyAt(TPersistent& Object, const std::string& Name) {
  const size_t Dot = Name.find('.');
  const TPropInfo* P = Object.ClassInfo().FindProp(Name.substr(0, Dot));
  if (Dot == std::string::npos) return {&Object, P};
  return PropertyAt(*P->GetObject(Object), Name.substr(Dot + 1));
}

void ReadForm(TStream& Stream, TForm& Form) {
  Stream.SetPosition(0);
  TReader(Stream).ReadRootComponent(&Form);
}

TMemoryStream FormFromText(const std::string& Text) {
  TMemoryStream In, Out;
  In.WriteBuffer(Text.data(), int64_t(Text.size()));
  In.SetPosition(0);
  ObjectTextToBinary(In, Out);
  Out.SetPosition(0);
  return Out;
}

// Each published property of each control class, set to a few values on a control whose
// parent shows hints and has a font of its own, keeps every value of the control through a
// write and a read: what a control takes from its parent must not hide its own values.
TEST(FormTest, EveryPropertyValueSurvivesARoundTrip) {
  const std::vector<std::pair<const char*, std::function<TControl*(TComponent*)>>> Classes{
      {"TPanel", [](TComponent* O) { return new TPanel(O); }},
      {"TEdit", [](TComponent* O) { return new TEdit(O); }},
      {"TKalotButton", [](TComponent* O) { return new kalot::TKalotButton(O); }},
  };
  const auto Build = [](const std::function<TControl*(TComponent*)>& Create, TForm& Form) {
    Form.SetName("Form");
    Form.SetShowHint(true);
    Form.Font().SetName("Arial");
    Form.Font().SetColor(clRed);
    Form.Font().SetHeight(-15);
    auto* Holder = new TPanel(&Form);
    Holder->SetName("Holder");
    Holder->SetParent(&Form);
    TControl* Control = Create(&Form);
    Control->SetName("Control");
    Control->SetParent(Holder);
    return Control;
  };
  for (const auto& [ClassName, Create] : Classes) {
    TForm Probe(nullptr);
    for (const auto& [Name, Unused] : ValuesOf(*Build(Create, Probe))) {
      if (Name == "Name") continue;
      const TPropInfo* Prop = PropertyAt(*Probe.FindComponent("Control"), Name).second;
      std::vector<std::function<void(TPersistent&)>> Settings;
      if (Prop->Kind == tkString) {
        for (const char* V : {"", "x", "Arial"})
          if (*V || Name.find('.') == std::string::npos)  // an empty font name means no font
            Settings.push_back([Prop, V](TPersistent& O) { Prop->SetStr(O, V); });
      } else {
        const int64_t Count = Prop->Enum ? int64_t(Prop->Enum->Names.size()) : 0;
        const std::vector<int64_t> Values = Prop->Kind == tkSet ? std::vector<int64_t>{0, 1, 5}
                                            : Count > 0         ? std::vector<int64_t>{}
                                                        : std::vector<int64_t>{0, 1, 7, -15, 100, int64_t(clRed)};
        for (int64_t V : Values) Settings.push_back([Prop, V](TPersistent& O) { Prop->SetOrd(O, V); });
        if (Prop->Kind == tkEnumeration)
          for (int64_t V = 0; V < Count; ++V) Settings.push_back([Prop, V](TPersistent& O) { Prop->SetOrd(O, V); });
      }
      for (size_t I = 0; I < Settings.size(); ++I) {
        TForm Form(nullptr);
        TControl* Control = Build(Create, Form);
        try {
          Settings[I](*PropertyAt(*Control, Name).first);
        } catch (const Exception&) {
          continue;  // a value the control refuses
        }
        TMemoryStream Stream;
        TWriter(Stream).WriteRootComponent(Form);
        TForm Copy(nullptr);
        ReadForm(Stream, Copy);
        TComponent* Read = Copy.FindComponent("Control");
        ASSERT_NE(Read, nullptr);
        EXPECT_EQ(ValuesOf(*Read), ValuesOf(*Control))
            << ClassName << " after setting " << Name << " (value " << I << ")";
      }
    }
  }
}

// Sizes and positions from outside are refused with the place named, before any surface of
// an absurd size is asked for.
TEST(FormTest, OutOfRangeBoundsAndWindowSizesAreRefusedWithThePlaceNamed) {
  const struct {
    const char* Text;
    const char* Component;
    const char* Property;
  } Cases[] = {
      {"object F: TForm\n ClientWidth = 32768\n ClientHeight = 32768\nend", "F", "ClientWidth"},
      {"object F: TForm\n ClientWidth = 100\n ClientHeight = 9000\nend", "F", "ClientHeight"},
      {"object F: TForm\n object P: TPanel\n  Left = 2147483647\n end\nend", "P", "Left"},
      {"object F: TForm\n object P: TPanel\n  Top = -20000000\n end\nend", "P", "Top"},
      {"object F: TForm\n object P: TPanel\n  Width = 2147483647\n end\nend", "P", "Width"},
      {"object F: TForm\n object P: TPanel\n  Height = -1\n end\nend", "P", "Height"},
  };
  for (const auto& C : Cases) {
    TMemoryStream Stream = FormFromText(C.Text);
    TForm Form(nullptr);
    try {
      ReadForm(Stream, Form);
      ADD_FAILURE() << C.Text << " was read";
    } catch (const EInvalidOperation& E) {
      const std::string Message = E.what();
      EXPECT_NE(Message.find(std::string("component ") + C.Component), std::string::npos) << Message;
      EXPECT_NE(Message.find(std::string("property ") + C.Property), std::string::npos) << Message;
    }
    EXPECT_LE(Form.Surface().Width(), MaxWindowSize);
    EXPECT_LE(Form.Surface().Height(), MaxWindowSize);
  }
}

// A control read into a container inside itself (through an inherited block) would make its
// own parent chain a loop; the reader refuses it instead of walking the loop for ever.
TEST(FormTest, APanelNestedUnderItselfIsRefused) {
  TMemoryStream Stream = FormFromText(
      "object F: TForm\n"
      " object P1: TPanel\n"
      "  object P2: TPanel\n"
      "   inherited P1: TPanel\n"
      "   end\n"
      "  end\n"
      " end\n"
      "end\n");
  TForm Form(nullptr);
  try {
    ReadForm(Stream, Form);
    ADD_FAILURE() << "a parent loop was read";
  } catch (const EInvalidOperation& E) {
    EXPECT_NE(std::string(E.what()).find("P1"), std::string::npos) << E.what();
  }
  EXPECT_EQ(Form.ControlCount(), 0) << "nothing half-loaded stays";
}

// A control that follows its parent's ShowHint stores nothing of it, so that it follows the
// parent again once the form is read back.
TEST(FormTest, FollowingTheParentSurvivesARoundTrip) {
  TForm Form(nullptr);
  Form.SetName("Form");
  Form.SetShowHint(true);
  auto* Panel = new TPanel(&Form);
  Panel->SetName("Panel");
  Panel->SetParent(&Form);
  TMemoryStream Stream;
  TWriter(Stream).WriteRootComponent(Form);

  TForm Copy(nullptr);
  Stream.SetPosition(0);
  TReader(Stream).ReadRootComponent(&Copy);
  auto* Read = dynamic_cast<TPanel*>(Copy.FindComponent("Panel"));
  ASSERT_NE(Read, nullptr);
  EXPECT_TRUE(Read->ParentShowHint());
  Copy.SetShowHint(false);
  EXPECT_FALSE(Read->ShowHint());
  // The same holds for a font taken from the parent.
  EXPECT_TRUE(Read->ParentFont());
  Copy.Font().SetColor(clRed);
  EXPECT_EQ(Read->Font().Color(), clRed);
}

TEST(FormTest, AFormStoresItsClientSizeNotItsSize) {
  TForm Form(nullptr);
  Form.SetName("Form");
  Form.SetClientWidth(136);
  Form.SetClientHeight(218);
  TMemoryStream Stream;
  TWriter(Stream).WriteRootComponent(Form);
  const std::string Raw(Stream.Bytes().begin(), Stream.Bytes().end());
  EXPECT_NE(Raw.find("\x0B"
                     "ClientWidth"),
            std::string::npos);
  EXPECT_NE(Raw.find("\x0C"
                     "ClientHeight"),
            std::string::npos);
  EXPECT_EQ(Raw.find("\x05"
                     "Width"),
            std::string::npos);
  EXPECT_EQ(Raw.find("\x06"
                     "Height"),
            std::string::npos);
}

}  // namespace
