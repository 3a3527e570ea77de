// The archiver list dialog: the rows are a working copy of the list file, written on OK.
#pragma once
#include <memory>
#include <vector>

#include "ArcList.h"
#include "CustomForm.h"

class TArcsCfgDialog : public TForm {
 public:
  TArcsCfgDialog();
  ~TArcsCfgDialog() override { Destroying(); }

 private:
  TListView& List() const { return FindComponent<TListView>("lvArcList"); }
  void AddRow(std::unique_ptr<TCustomArc> Arc);
  // Null when no row has the focus.
  TCustomArc* FocusedArc() const;
  void FormCreate(TComponent* Sender);
  void FormDestroy(TComponent* Sender);
  void lvArcListChange(TComponent* Sender, int Item, TItemChange Change);
  void btAddClick(TComponent* Sender);
  void btEditClick(TComponent* Sender);
  void btDeleteClick(TComponent* Sender);
  void btOKClick(TComponent* Sender);

  // The records the rows' data point to.
  std::vector<std::unique_ptr<TCustomArc>> FArcs;
};
