// The common-control components of a form description: animation, list view and up-down.
#pragma once
#include <vector>

#include "FormControls.h"

class TEdit;

// The system's standard animations. Properties: CommonAVI (copy-file), Active, StartFrame and
// StopFrame (1-based; a stop frame of 0 plays to the end).
class TAnimate : public TControl {
 public:
  TAnimate(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);

 private:
  TModuleHandle FAnimations;  // the shell's library, which holds the animations
};

enum TItemChange { ctText, ctImage, ctState };
using TLVChangeEvent = std::function<void(TComponent* Sender, int Item, TItemChange Change)>;

// Rows of texts in columns, one row selected at a time. Properties: Columns (pairs of a caption and
// a width in pixels, or "fill" for the rest of the width), GridLines, RowSelect (the whole row
// shows selected), OnChange (any change of a row, its deletion included). Each row carries a
// pointer that its owner gives and takes back.
class TListView : public TControl {
 public:
  TListView(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
  int Count() const;
  // Texts[0] is the caption, the rest the sub-items; answers the new row's index.
  int Add(const std::vector<std::string>& Texts, void* Data);
  void SetTexts(int Item, const std::vector<std::string>& Texts);
  std::string ItemText(int Item, int Column) const;
  void* Data(int Item) const;
  void Delete(int Item);
  // -1 when no row has the focus.
  int Focused() const;
  // Focuses and selects the row, as a click on it does.
  void Select(int Item);
  LRESULT Notify(NMHDR& Header) override;

  TLVChangeEvent OnChange;

 private:
  void Changed(int Item, TItemChange Change);
};

// Arrows beside an edit that step the number in it. Properties: Associate (the edit's name), Min,
// Max, Position.
class TUpDown : public TControl {
 public:
  TUpDown(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
  void Loaded() override;
  int Position() const;
  void SetPosition(int Value);

 private:
  std::string FAssociate;
  int FPosition;
};
