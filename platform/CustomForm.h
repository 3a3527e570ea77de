// Forms: top-level windows built from a form description, owned by the application object's
// owner window, shown modally or modelessly. A dialog is a TForm subclass that publishes its
// handlers and then loads its description.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "FormControls.h"

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// Form properties: Caption, ClientSize (width height), Font (name points), Border (dialog),
// StayOnTop, Position (owner-center: over the owner window, or the screen without one), and the
// events OnCreate, OnDeactivate, OnCloseQuery.
class TForm : public TComponent {
 public:
  ~TForm() override;
  HWND Handle() const { return FWindow.Get(); }
  bool Visible() const;
  void Show();
  void Hide();
  // Shows the form with its owner disabled until ModalResult is set; answers ModalResult.
  int ShowModal();
  // Asks OnCloseQuery; then a modal form ends with mrCancel and a modeless one hides.
  void Close();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value);
  // Makes the form the active window with the focus.
  void Activate();

  template <typename T>
  T& FindComponent(const std::string& Name) const {
    for (const auto& Control : FControls)
      if (auto* Found = dynamic_cast<T*>(Control.get()); Found && Found->Name() == Name) return *Found;
    throw EFormDescError("The form " + this->Name() + " has no component " + Name + " of that kind");
  }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDeactivate;
  TCloseQueryEvent OnCloseQuery;

 protected:
  TForm() : TComponent("") {}
  // Handlers must be published before Load, which binds the description's events to them.
  template <typename TDerived, typename... TArgs>
  void Publish(const std::string& Name, void (TDerived::*Method)(TArgs...)) {
    auto* Self = static_cast<TDerived*>(this);
    FHandlers.Add<TArgs...>(Name, std::function<void(TArgs...)>(
                                      [Self, Method](TArgs... Args) { (Self->*Method)(std::forward<TArgs>(Args)...); }));
  }
  // Builds the window and its components from the description, then raises OnCreate.
  void Load(const std::string& ResourceName);
  void Load(const TFormDesc& Desc);

 private:
  void CreateFormWindow(TPropertyReader& Props);
  static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT HandleMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

  THandlerTable FHandlers;
  TFontHandle FFont;
  std::vector<std::unique_ptr<TControl>> FControls;
  TWindowHandle FWindow;
  bool FModal = false;
  int FModalResult = mrNone;
};
