// The base of the components a form description can hold, the handler table that its events name,
// and the making of a component by its kind. The kinds themselves are in StdCtrls and ComCtrls; a
// new kind is one class there and one row in the kinds table of FormControls.cpp.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <windows.h>

#include "FormDesc.h"
#include "Handles.h"

class TForm;

class TComponent {
 public:
  explicit TComponent(std::string Name) : FName(std::move(Name)) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  const std::string& Name() const { return FName; }

 protected:
  void SetName(std::string Name) { FName = std::move(Name); }

 private:
  std::string FName;
};

// Keys held down with a key, as a set of bits.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;
// Key is the virtual-key code; a handler that sets it to 0 keeps the key from the control.
using TKeyEvent = std::function<void(TComponent* Sender, WORD& Key, TShiftState Shift)>;

// A form's handlers by name; an event of the description names one, and its parameters must fit.
class THandlerTable {
 public:
  template <typename... TArgs>
  void Add(const std::string& Name, std::function<void(TArgs...)> Handler) {
    FHandlers[Name] = std::move(Handler);
  }
  // Every name then binds to a handler that does nothing: for checking a description apart from
  // the form class that publishes its handlers.
  void AcceptAnyName() { FAcceptAnyName = true; }
  // Empty when the block sets no such event.
  template <typename... TArgs>
  std::function<void(TArgs...)> Bind(TPropertyReader& Props, const std::string& Event) const {
    if (!Props.Has(Event)) return {};
    std::string Name = Props.Text(Event, "");
    auto Found = FHandlers.find(Name);
    if (Found == FHandlers.end()) {
      if (FAcceptAnyName) return [](TArgs...) {};
      Props.Fail(Event, "the form has no handler " + Name);
    }
    auto* Handler = std::any_cast<std::function<void(TArgs...)>>(&Found->second);
    if (!Handler) Props.Fail(Event, "the handler " + Name + " does not take this event's parameters");
    return *Handler;
  }

 private:
  std::map<std::string, std::any> FHandlers;
  bool FAcceptAnyName = false;
};

// The description's pixels are those of a screen of 96 pixels per inch; a form scales them, and
// its font, to the screen it is shown on, so that text and the room given to it grow together.
constexpr int DesignPixelsPerInch = 96;

struct TFormScale {
  int PixelsPerInch;
  int operator()(int DesignPixels) const { return MulDiv(DesignPixels, PixelsPerInch, DesignPixelsPerInch); }
};

// What a component needs from its form while it is made.
struct TControlSite {
  TForm& Form;
  HWND Parent;
  HFONT Font;
  const THandlerTable& Handlers;
  HMODULE Module;  // holds the images the description names
  TFormScale Scale;
  int Id;  // the control id under which the form routes the control's notifications
};

// A component that is a child window of its form. Properties of every kind: Bounds (left, top,
// width, height in the form's client area), Visible, Enabled; of the kinds that take the focus,
// TabOrder (0 first; components without one follow in the order of the description).
class TControl : public TComponent {
 public:
  HWND Handle() const { return FHandle; }
  int Id() const { return FId; }
  bool Enabled() const { return IsWindowEnabled(FHandle); }
  void SetEnabled(bool Value) { EnableWindow(FHandle, Value); }
  bool Visible() const { return IsWindowVisible(FHandle); }
  void SetVisible(bool Value) { ShowWindow(FHandle, Value ? SW_SHOW : SW_HIDE); }
  std::string Text() const;
  void SetText(const std::string& Value);
  bool TakesFocus() const { return FTakesFocus; }
  // -1 when the description leaves it to the order of the components.
  int TabOrder() const { return FTabOrder; }
  void SetFocus() { ::SetFocus(FHandle); }

  // Called once every component of the form exists, for links between them.
  virtual void Loaded() {}
  // WM_COMMAND with the control's id.
  virtual void Command(WORD /*Code*/) {}
  // WM_NOTIFY from the control; answers the message's result.
  virtual LRESULT Notify(NMHDR& /*Header*/) { return 0; }
  // WM_DRAWITEM of an owner-drawn control.
  virtual void DrawItem(const DRAWITEMSTRUCT& /*Item*/) {}
  // Answers whether the control takes the Enter key itself rather than leave it to the form.
  virtual bool WantsReturn() const;

 protected:
  struct TWindowKind {
    const char* Class;
    DWORD Style;
    DWORD ExStyle;
    bool TakesFocus;
  };
  // The window belongs to the form's window, which destroys it.
  TControl(const std::string& Name, const TControlSite& Site, TPropertyReader& Props, const TWindowKind& Kind,
           const std::string& Text);
  TForm& Form() const { return FForm; }

 private:
  TForm& FForm;
  HWND FHandle;
  int FId;
  bool FTakesFocus;
  int FTabOrder;
};

// Makes the component of block Block, its kind chosen by Block.Kind.
std::unique_ptr<TControl> CreateControl(const TBlockDesc& Block, const TControlSite& Site, TPropertyReader& Props);
