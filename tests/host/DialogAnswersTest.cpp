// The host's answers to dialogs, given to a form of the test's own and to message boxes as the
// plug-ins show them: fields, boxes and buttons found by caption, refusals and dialogs that
// nobody answers.
#include <gtest/gtest.h>

#include "CustomForm.h"
#include "DialogAnswers.h"
#include "FormDesc.h"
#include "Forms.h"
#include "HostWindow.h"
#include "StdCtrls.h"

namespace {
// The cases rely on states set here: "Second" starts ticked, "Locked" is disabled, and "OK" has no
// ModalResult, so that pressing it closes the form just when btOKClick decides so. The steps find
// their controls by the captions in this text.
const char* const AnswerFormText = R"(form AnswerForm
  Caption = "Answer Test"
  Border = dialog
  Position = owner-center
  ClientSize = 240 140
  Font = "MS Sans Serif" 8
label lbName
  Bounds = 8 12 50 13
  Caption = "Name:"
edit edName
  Bounds = 70 8 100 21
  TabOrder = 0
checkbox cbFirst
  Bounds = 8 40 100 17
  Caption = "First"
  OnClick = cbFirstClick
  TabOrder = 1
checkbox cbSecond
  Bounds = 8 60 100 17
  Caption = "Second"
  Checked = true
  TabOrder = 2
checkbox cbLocked
  Bounds = 120 40 100 17
  Caption = "Locked"
  Enabled = false
  TabOrder = 3
button btOK
  Bounds = 80 100 70 25
  Caption = "OK"
  Default = true
  OnClick = btOKClick
  TabOrder = 4
button btCancel
  Bounds = 160 100 70 25
  Caption = "Cancel"
  Cancel = true
  ModalResult = cancel
  TabOrder = 5
)";

// Ticking "First" unticks "Second"; OK refuses the name "refuse" with a message and the name
// "quiet" without one.
class TAnswerForm : public TForm {
 public:
  TAnswerForm() {
    Publish("cbFirstClick", &TAnswerForm::cbFirstClick);
    Publish("btOKClick", &TAnswerForm::btOKClick);
    Load(ParseFormDesc("answers", AnswerFormText));
  }
  bool Checked(const char* Box) const { return FindComponent<TCheckBox>(Box).Checked(); }
  std::string Name() const { return FindComponent<TEdit>("edName").Text(); }

 private:
  // The tie works one way: unticking "First" does not tick "Second" again, and "Second" has no
  // handler of its own.
  void cbFirstClick(TComponent*) {
    if (Checked("cbFirst")) FindComponent<TCheckBox>("cbSecond").SetChecked(false);
  }
  // Neither refusal sets a modal result, so the form is still open when the handler returns. Any
  // other name is accepted, the empty one included, which lets a case press OK without filling in
  // the field.
  void btOKClick(TComponent*) {
    if (Name() == "refuse")
      Application.ShowMessageBox("The name is refused", "Error", MB_ICONERROR | MB_OK);
    else if (Name() != "quiet")
      SetModalResult(mrOk);
  }
};

TDialogStep Box(const char* Caption, bool Checked) { return {TDialogStep::SetBox, {Caption}, {}, Checked}; }
TDialogStep Edit(const char* Label, const wchar_t* Text) { return {TDialogStep::SetEdit, {Label}, Text}; }
TDialogStep Press(std::vector<std::string> Buttons) { return {TDialogStep::Press, std::move(Buttons)}; }
// Names no caption. The cases put it after their Box steps and before Press, when a later tick may
// have undone an earlier one.
const TDialogStep CheckBoxes{TDialogStep::CheckBoxes, {}};

struct TFormCase {
  const char* Name;
  std::vector<TDialogStep> Steps;  // for "Answer Test"; none: the answers are for another dialog
  bool Unattended;
  int ModalResult;
  const char* Failure;  // a part of it; "" when the answers must be taken
};

TEST(DialogAnswers, AFormIsAnsweredThroughItsControlsOrCancelledNamingWhatStoodInTheWay) {
  // In the second case "Second" is ticked first, then the click on "First" runs cbFirstClick and
  // clears it. The form no longer shows what was asked, so mrCancel is expected although each step
  // can be done by itself.
  const TFormCase Cases[] = {
      {"field and boxes set, then OK", {Edit("Name:", L"Velgrane"), Box("Second", false), CheckBoxes, Press({"OK"})},
       false, mrOk, ""},
      {"a box that the form ties to another one", {Box("Second", true), Box("First", true), CheckBoxes, Press({"OK"})},
       false, mrCancel, "\"Answer Test\" cannot be given: it does not keep \"Second\" ticked with the other answers"},
      {"a disabled box", {Box("Locked", true), Press({"OK"})}, false, mrCancel, "its box \"Locked\" is disabled"},
      {"a field the form does not have", {Edit("Age:", L"3"), Press({"OK"})}, false, mrCancel,
       "it has no field \"Age:\""},
      {"the first button of several that the form has", {Press({"Apply", "OK"})}, false, mrOk, ""},
      {"a message after OK refuses the answers", {Edit("Name:", L"refuse"), Press({"OK"})}, false, mrCancel,
       "\"Answer Test\" does not take the answers from the command line: \"Error\" (The name is refused)"},
      {"a form that stays open after OK", {Edit("Name:", L"quiet"), Press({"OK"})}, false, mrCancel,
       "\"Answer Test\" stays open, or comes back, after its answers"},
      {"no answer while nobody sees the display", {}, true, mrCancel,
       "the plug-in asks \"Answer Test\", and the command line gives no answer for it"},
  };
  TOwnerWindowScope Owner(HostWindow());
  for (const TFormCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new form for each case keeps the ticks and text of one case out of the next.
    TAnswerForm Form;
    // Without steps the answer is filed under another caption, so the answerer holds an answer but
    // none for this form. It must outlive ShowModal and the reading of its Failure.
    TDialogAnswerer Answerer({{C.Steps.empty() ? "Another Dialog" : "Answer Test", C.Steps}}, C.Unattended);
    EXPECT_EQ(Form.ShowModal(), C.ModalResult);
    if (*C.Failure)
      EXPECT_NE(Answerer.Failure().find(C.Failure), std::string::npos) << Answerer.Failure();
    else
      EXPECT_EQ(Answerer.Failure(), "");
    // Holds for the first case alone: the "Apply" case also ends in mrOk, but it begins with Press
    // and fills in no field.
    if (C.ModalResult == mrOk && !C.Steps.empty() && C.Steps[0].Kind == TDialogStep::SetEdit) {
      EXPECT_EQ(Form.Name(), "Velgrane");
      EXPECT_FALSE(Form.Checked("cbSecond"));
    }
  }
}

struct TBoxCase {
  const char* Name;
  std::vector<TDialogAnswer> Answers;
  UINT Flags;
  int Result;
  bool Fails;
};

TEST(DialogAnswers, MessageBoxesAreAnsweredByTheirButtons) {
  // A yes/no box has no "Yes to All", so the second caption is the one pressed and the result is
  // IDYES.
  const std::vector<TDialogAnswer> YesToAll = {{"Question", {Press({"Yes to All", "Yes"})}}};
  // With no answer, a box with one button gives IDOK and counts as no failure. A question falls
  // back to IDNO, or to IDCANCEL where the box has that button, and a failure is recorded as well.
  const TBoxCase Cases[] = {
      {"a button that the box has", YesToAll, MB_YESNO, IDYES, false},
      {"no, as the answer says", {{"Question", {Press({"No"})}}}, MB_YESNO, IDNO, false},
      {"a message with nothing to choose, while nobody sees it", {}, MB_OK, IDOK, false},
      {"a question without an answer, while nobody sees it", {}, MB_YESNO, IDNO, true},
      {"a question without an answer, with cancel", {}, MB_YESNOCANCEL, IDCANCEL, true},
  };
  TOwnerWindowScope Owner(HostWindow());
  for (const TBoxCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDialogAnswerer Answerer(C.Answers, true);
    EXPECT_EQ(Application.ShowMessageBox("Replace it?", "Question", C.Flags), C.Result);
    EXPECT_EQ(Answerer.Failure().empty(), !C.Fails) << Answerer.Failure();
  }
}
}  // namespace
