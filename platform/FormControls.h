// The components a form description can hold, the handler table that its events name, and the
// table of component kinds. A new kind is one class here and one row in the kinds table.
#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <windows.h>

#include "FormDesc.h"
#include "Handles.h"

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

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

// A form's handlers by name; an event of the description names one, and its parameters must fit.
class THandlerTable {
 public:
  template <typename... TArgs>
  void Add(const std::string& Name, std::function<void(TArgs...)> Handler) {
    FHandlers[Name] = std::move(Handler);
  }
  // Empty when the block sets no such event.
  template <typename... TArgs>
  std::function<void(TArgs...)> Bind(TPropertyReader& Props, const std::string& Event) const {
    if (!Props.Has(Event)) return {};
    std::string Name = Props.Text(Event, "");
    auto Found = FHandlers.find(Name);
    if (Found == FHandlers.end()) Props.Fail(Event, "the form has no handler " + Name);
    auto* Handler = std::any_cast<std::function<void(TArgs...)>>(&Found->second);
    if (!Handler) Props.Fail(Event, "the handler " + Name + " does not take this event's parameters");
    return *Handler;
  }

 private:
  std::map<std::string, std::any> FHandlers;
};

// What a component needs from its form while it is made.
struct TControlSite {
  HWND Parent;
  HFONT Font;
  const THandlerTable& Handlers;
};

// A component that is a child window of its form, placed by its Bounds (left, top, width, height).
class TControl : public TComponent {
 public:
  HWND Handle() const { return FHandle; }

 protected:
  // The window belongs to the form's window, which destroys it.
  TControl(const std::string& Name, const TControlSite& Site, TPropertyReader& Props, const char* WindowClass,
           DWORD Style, const std::string& Text);

 private:
  HWND FHandle;
};

enum TAlignment { taLeftJustify, taCenter, taRightJustify };

// A text of fixed size. Properties: Bounds, Caption, Alignment (left, center, right).
class TLabel : public TControl {
 public:
  TLabel(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
};

// The system's standard animations. Properties: Bounds, CommonAVI (copy-file), Active, StartFrame
// and StopFrame (1-based; a stop frame of 0 plays to the end).
class TAnimate : public TControl {
 public:
  TAnimate(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);

 private:
  TModuleHandle FAnimations;  // the shell's library, which holds the animations
};

// Makes the component of block Block (its kind chosen by Block.Kind).
std::unique_ptr<TControl> CreateControl(const TBlockDesc& Block, const TControlSite& Site, TPropertyReader& Props);
