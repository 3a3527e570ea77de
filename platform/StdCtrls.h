// The standard components of a form description: texts, buttons, edits, boxes and images.
#pragma once
#include "FormControls.h"

#include <commctrl.h>

enum TAlignment { taLeftJustify, taCenter, taRightJustify };

// A text. Properties: Caption, Alignment (left, center, right), WordWrap (the text breaks into
// lines within the bounds; without it the label grows to its text).
class TLabel : public TControl {
 public:
  TLabel(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
};

// Properties: Caption, Default (Enter presses it unless another button has the focus), Cancel
// (Esc presses it), ModalResult (ok, cancel: set on the form before OnClick runs, and taken back
// when OnClick fails), OnClick.
class TButton : public TControl {
 public:
  TButton(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
  bool Default() const { return FDefault; }
  bool Cancel() const { return FCancel; }
  // As a user's click: nothing when the button is disabled.
  void Click();
  void Command(WORD Code) override;

  TNotifyEvent OnClick;

 private:
  bool FDefault;
  bool FCancel;
  int FModalResult;
};

// A line of text to type. Properties: Text, PasswordChar (shown for each character typed),
// OnChange.
class TEdit : public TControl {
 public:
  TEdit(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
  // 0 shows the text in clear.
  void SetPasswordChar(char Mask);
  char PasswordChar() const;
  void Command(WORD Code) override;

  TNotifyEvent OnChange;
};

// Properties: Caption, Checked, OnClick (after each change by the user).
class TCheckBox : public TControl {
 public:
  TCheckBox(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
  bool Checked() const;
  void SetChecked(bool Value);
  void Command(WORD Code) override;

  TNotifyEvent OnClick;
};

// A frame with a heading around components that lie on it. Properties: Caption.
class TGroupBox : public TControl {
 public:
  TGroupBox(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
};

// An etched line or frame. Properties: Shape (box, top-line).
class TBevel : public TControl {
 public:
  TBevel(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
};

// One of the system's icons. Properties: Icon (application, error, information, question,
// warning).
class TImage : public TControl {
 public:
  TImage(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
};

// A button that shows an image and never takes the focus from the control the user works in.
// Properties: Glyph (a bitmap resource of the module; the colour of its bottom-left pixel is
// transparent), NumGlyphs (1, or 2 when an image for the disabled state follows the normal one),
// OnClick.
class TSpeedButton : public TControl {
 public:
  TSpeedButton(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
  ~TSpeedButton() override;
  void Command(WORD Code) override;
  void DrawItem(const DRAWITEMSTRUCT& Item) override;

  TNotifyEvent OnClick;

 private:
  HIMAGELIST FGlyphs = nullptr;
  int FGlyphCount;
};
