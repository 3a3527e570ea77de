// Forms built from descriptions: the description's text, what a form makes of it, and showing
// a form modally and modelessly over its owner.
#include <gtest/gtest.h>

#include "CustomForm.h"
#include "Forms.h"
#include "HostWindow.h"
#include "TestSupport.h"

namespace {
class TTestForm : public TForm {
 public:
  // Without a text the form loads its resource.
  explicit TTestForm(const std::string& Text = "") {
    Publish("FormCreate", &TTestForm::FormCreate);
    Publish("FormCloseQuery", &TTestForm::FormCloseQuery);
    if (Text.empty())
      Load("TestForm");
    else
      Load(ParseFormDesc("test", Text));
  }
  int Created = 0;
  int CloseQueries = 0;
  // Called for each close request; leaves CanClose alone by default.
  std::function<void(bool& CanClose)> Answer = [](bool&) {};

 private:
  void FormCreate(TComponent* Sender) { Created += Sender == this; }
  void FormCloseQuery(TComponent*, bool& CanClose) {
    ++CloseQueries;
    Answer(CanClose);
  }
};

struct TFailureCase {
  const char* Text;
  const char* Message;
};

const TFailureCase ParseFailures[] = {
    {"", "line 1: the description holds no form"},
    {"# only a comment\n\n", "holds no form"},
    {"label Label1\n", "line 1: the first block must be the form"},
    {"form F\nform G\n", "line 2: a second form"},
    {"form F G\n", "line 1: a block starts with a kind and a name"},
    {"  Caption = x\n", "line 1: a property before the first block"},
    {"form F\n  Caption\n", "line 2: a property line is \"Name = value\""},
    {"form F\n  = x\n", "line 2: \"\" is no property name"},
    {"form F\n  Caption =\n", "line 2: the property Caption has no value"},
    {"form F\r\n\r\n# note\r\n  Caption = \"open\r\n", "line 4: a quoted word is not closed"},
    {"form F\n  Caption = a\n  Caption = b\n", "line 3: the property Caption is set twice"},
    {"form F\nlabel A\nlabel A\n", "line 3: the name A is taken"},
    {"form F\nlabel F\n", "line 2: the name F is taken"},
};

const char* const GoodForm = "form F\n  ClientSize = 100 50\n  Font = \"MS Sans Serif\" 8\n";
const TFailureCase BuildFailures[] = {
    {"form F\n  Font = \"MS Sans Serif\" 8\n", "line 1: F.ClientSize: is required"},
    {"form F\n  ClientSize = 100\n  Font = x 8\n", "line 2: F.ClientSize: takes 2 numbers"},
    {"form F\n  ClientSize = 100 5O\n  Font = x 8\n", "line 2: F.ClientSize: \"5O\" is not a number"},
    {"form F\n  ClientSize = 100 50\n  Font = x\n", "line 3: F.Font: takes a font name and a size in points"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\n  Captoin = y\n", "line 4: F.Captoin: is not a property of a form"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\n  StayOnTop = yes\n", "line 4: F.StayOnTop: \"yes\" is not one of"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\n  Caption = a b\n", "line 4: F.Caption: takes one word"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\n  OnCreate = Nothing\n",
     "line 4: F.OnCreate: the form has no handler Nothing"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\n  OnCloseQuery = FormCreate\n",
     "line 4: F.OnCloseQuery: the handler FormCreate does not take this event's parameters"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\nslider B\n  Bounds = 1 2 3 4\n",
     "line 4: B: there is no component kind slider"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\nlabel L\n  Caption = x\n", "line 4: L.Bounds: is required"},
    {"form F\n  ClientSize = 100 50\n  Font = x 8\nlabel L\n  Bounds = 1 2 3 4\n  Alignment = middle\n",
     "line 6: L.Alignment: \"middle\" is not one of its values"},
};

class Forms : public testing::Test {
 protected:
  TOwnerWindowScope Owner{HostWindow()};
};
}  // namespace

TEST_F(Forms, DescriptionFailuresNameTheLine) {
  for (const TFailureCase& C : ParseFailures) {
    std::string Message = FailureMessage<EFormDescError>([&] { ParseFormDesc("test", C.Text); });
    EXPECT_EQ(Message.find("Form description test, "), 0u) << Message;
    EXPECT_NE(Message.find(C.Message), std::string::npos) << C.Text << " gave " << Message;
  }
}

TEST_F(Forms, DescriptionWordsAndQuotes) {
  TFormDesc Desc = ParseFormDesc("test", "# c\r\nform F\r\n\r\n  Caption = \"say \"\"hi\"\" now\"\r\n"
                                          "\t Bounds =  1\t2 3   4 \nlabel L\n");
  ASSERT_EQ(Desc.Blocks.size(), 2u);
  EXPECT_EQ(Desc.Blocks[0].Kind, "form");
  EXPECT_EQ(Desc.Blocks[0].Name, "F");
  ASSERT_EQ(Desc.Blocks[0].Properties.size(), 2u);
  EXPECT_EQ(Desc.Blocks[0].Properties[0].Words, std::vector<std::string>{"say \"hi\" now"});
  EXPECT_EQ(Desc.Blocks[0].Properties[1].Words, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Desc.Blocks[0].Properties[1].Line, 5);
  EXPECT_EQ(Desc.Blocks[1].Kind, "label");
}

TEST_F(Forms, BuildFailuresNameTheLineAndProperty) {
  EXPECT_EQ(FailureMessage<EFormDescError>([] { TTestForm Form(GoodForm); }), "(no failure)");
  for (const TFailureCase& C : BuildFailures) {
    std::string Message = FailureMessage<EFormDescError>([&] { TTestForm Form(C.Text); });
    EXPECT_NE(Message.find(C.Message), std::string::npos) << C.Text << " gave " << Message;
  }
  EXPECT_NE(FailureMessage<EFormDescError>([] { TTestForm Form("form F\n  ClientSize = 1 1\n  Font = x 8\n"); }).find("(no failure)"),
            std::string::npos);
}

TEST_F(Forms, BuildsTheResourceDescription) {
  TTestForm Form;
  EXPECT_EQ(Form.Name(), "TestForm");
  EXPECT_EQ(Form.Created, 1);
  EXPECT_EQ(WindowText(Form.Handle()), "Form test");
  EXPECT_EQ(GetWindow(Form.Handle(), GW_OWNER), HostWindow());
  EXPECT_FALSE(Form.Visible()) << "a form shows only when asked";
  RECT Client;
  GetClientRect(Form.Handle(), &Client);
  EXPECT_EQ(Client.right, 200);
  EXPECT_EQ(Client.bottom, 100);
  TLabel& Right = Form.FindComponent<TLabel>("Label2");
  EXPECT_EQ(WindowText(Right.Handle()), "Right \"quoted\" text");
  EXPECT_EQ(GetWindowLongA(Right.Handle(), GWL_STYLE) & SS_TYPEMASK, SS_RIGHT);
  EXPECT_EQ(GetWindowLongA(Form.FindComponent<TLabel>("Label1").Handle(), GWL_STYLE) & SS_TYPEMASK, SS_LEFT);
  EXPECT_EQ(GetParent(Right.Handle()), Form.Handle());
  EXPECT_THROW(Form.FindComponent<TLabel>("Label3"), EFormDescError);
  EXPECT_THROW(Form.FindComponent<TAnimate>("Label1"), EFormDescError) << "a component of another kind";
  EXPECT_EQ(FailureMessage<EFormDescError>([] { TTestForm Form("missing"); }),
            "Form description test, line 1: a block starts with a kind and a name");
}

TEST_F(Forms, MissingResourceIsReported) {
  EXPECT_EQ(FailureMessage<EFormDescError>([] { LoadFormDesc("NoSuchForm"); }), "The form description NoSuchForm is missing from the library");
}

TEST_F(Forms, ModalFormDisablesItsOwnerUntilItCloses) {
  TTestForm Form;
  Form.Answer = [&](bool& CanClose) { CanClose = Form.CloseQueries > 1; };
  bool OwnerEnabledMeanwhile = true, VisibleAfterRefusal = false;
  TWindowDriver Driver([](HWND W) { return WindowText(W) == "Form test"; },
                       [&](HWND W) {
                         OwnerEnabledMeanwhile = IsWindowEnabled(HostWindow());
                         SendMessageA(W, WM_CLOSE, 0, 0);
                         VisibleAfterRefusal = IsWindowVisible(W);
                         SendMessageA(W, WM_SYSCOMMAND, SC_CLOSE, 0);
                       });
  EXPECT_EQ(Form.ShowModal(), mrCancel);
  ASSERT_TRUE(Driver.Join());
  EXPECT_FALSE(OwnerEnabledMeanwhile);
  EXPECT_TRUE(VisibleAfterRefusal) << "the first close was refused";
  EXPECT_EQ(Form.CloseQueries, 2);
  EXPECT_TRUE(IsWindowEnabled(HostWindow()));
  EXPECT_FALSE(Form.Visible());
}

TEST_F(Forms, ModelessFormHidesOnClose) {
  TTestForm Form;
  Form.Show();
  EXPECT_TRUE(Form.Visible());
  EXPECT_TRUE(IsWindowEnabled(HostWindow()));
  Form.Close();
  EXPECT_FALSE(Form.Visible());
  EXPECT_EQ(Form.CloseQueries, 1);
}

TEST_F(Forms, HandlerFailureIsShownInsteadOfCrossingTheWindowProcedure) {
  TTestForm Form;
  Form.Answer = [](bool&) { throw Exception("Cannot close now"); };
  TMessageBoxAnswer Box("OK");
  Form.Show();
  SendMessageA(Form.Handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(Box.Join());
  EXPECT_EQ(Box.Text, "Cannot close now.");
  EXPECT_EQ(Box.Caption, "platform_tests");
  EXPECT_TRUE(Form.Visible());
}
