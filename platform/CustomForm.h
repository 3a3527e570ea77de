// Forms: top-level windows built from a form description, owned by the application object's
// owner window, shown modally or modelessly. A dialog is a TForm subclass that publishes its
// handlers and then loads its description.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "StdCtrls.h"

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// Form properties: Caption, ClientSize (width height), Font (name points), Border (dialog),
// StayOnTop, Position (owner-center: over the owner window, or the screen without one),
// ActiveControl (the component that has the focus when the form shows), KeyPreview (OnKeyDown
// sees each key of a modal form before the control with the focus does, and the keys that a
// modeless form's own window gets), and the events
// OnCreate, OnDestroy, OnDeactivate, OnCloseQuery, OnKeyDown. The ids of the components start at
// 100, so that a component is never taken for the system's IDOK or IDCANCEL.
class TForm : public TComponent {
 public:
  ~TForm() override;
  // Null once the window has been destroyed.
  HWND Handle() const { return FWindow.Get(); }
  bool Visible() const;
  void Show();
  void Hide();
  // Shows the form with the other windows of the thread disabled until ModalResult is set or the
  // window is destroyed (then mrCancel); answers ModalResult.
  int ShowModal();
  // Asks OnCloseQuery; then a modal form ends with mrCancel and a modeless one hides.
  void Close();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value);
  // Makes the form the active window with the focus.
  void Activate();

  template <typename T>
  T& FindComponent(const std::string& Name) const {
    if (auto* Found = dynamic_cast<T*>(FindControl(Name))) return *Found;
    throw EFormDescError("The form " + this->Name() + " has no component " + Name + " of that kind");
  }
  // Null when the form has no component of that name.
  TControl* FindControl(const std::string& Name) const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnDeactivate;
  TCloseQueryEvent OnCloseQuery;
  TKeyEvent OnKeyDown;

  // Builds a description with handlers that do nothing, so that every kind, property and value in
  // it is checked; the images it names are looked up in Module. Fails with EFormDescError.
  static void CheckDescription(const TFormDesc& Desc, HMODULE Module);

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
  // Raises OnDestroy once. A subclass whose description sets OnDestroy must call it first in its
  // destructor, while what the handler uses still exists; the base destructor does not.
  void Destroying();

 private:
  void CreateFormWindow(TPropertyReader& Props, const TFormScale& Scale);
  void CreateControls(const TFormDesc& Desc, const TFormScale& Scale);
  void ArrangeTabOrder(const TFormDesc& Desc);
  void FindDialogButtons();
  void FocusFirstControl();
  TControl* ControlOfId(int Id) const;
  // Answers whether the message was the form's key preview or moved the focus or pressed a button.
  bool PreTranslate(MSG& Msg);
  bool PreviewKey(MSG& Msg);
  static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT HandleMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

  THandlerTable FHandlers;
  HMODULE FModule = FormModule();
  TFontHandle FFont;
  std::vector<std::unique_ptr<TControl>> FControls;
  TWindowHandle FWindow;
  bool FKeyPreview = false;
  std::string FActiveControl;
  TButton* FDefaultButton = nullptr;
  TButton* FCancelButton = nullptr;
  bool FModal = false;
  int FModalResult = mrNone;
  bool FDestroyed = false;
};

// Runs Action; a failure is shown in the standard error box (the message with a full stop, the
// application's title as caption) instead of going on. For handlers, which run inside the
// system's window procedure or a form's message loop, where no exception may leave.
void ShowFailures(const std::function<void()>& Action);
