// The archiver list dialog, built from the form description ArcsCfgDialog.
#include "ArcsCfgDlg.h"

#include <algorithm>

#include "ArcCfgDlg.h"

TArcsCfgDialog::TArcsCfgDialog() {
  Publish("FormCreate", &TArcsCfgDialog::FormCreate);
  Publish("FormDestroy", &TArcsCfgDialog::FormDestroy);
  Publish("lvArcListChange", &TArcsCfgDialog::lvArcListChange);
  Publish("btAddClick", &TArcsCfgDialog::btAddClick);
  Publish("btEditClick", &TArcsCfgDialog::btEditClick);
  Publish("btDeleteClick", &TArcsCfgDialog::btDeleteClick);
  Publish("btOKClick", &TArcsCfgDialog::btOKClick);
  Load("ArcsCfgDialog");
}

void TArcsCfgDialog::AddRow(std::unique_ptr<TCustomArc> Arc) {
  List().Add({Arc->Name, Arc->Extension}, Arc.get());
  FArcs.push_back(std::move(Arc));
}

TCustomArc* TArcsCfgDialog::FocusedArc() const {
  int Row = List().Focused();
  return Row < 0 ? nullptr : static_cast<TCustomArc*>(List().Data(Row));
}

// An entry that cannot be read gets an empty row.
void TArcsCfgDialog::FormCreate(TComponent*) {
  for (int N = 1, Count = GetArcCount(); N <= Count; ++N) {
    auto Arc = std::make_unique<TCustomArc>();
    ReadArc(N, *Arc);
    AddRow(std::move(Arc));
  }
}

void TArcsCfgDialog::FormDestroy(TComponent*) { FArcs.clear(); }

void TArcsCfgDialog::lvArcListChange(TComponent*, int, TItemChange) {
  bool Focused = List().Focused() >= 0;
  FindComponent<TButton>("btEdit").SetEnabled(Focused);
  FindComponent<TButton>("btDelete").SetEnabled(Focused);
}

void TArcsCfgDialog::btAddClick(TComponent*) {
  auto Arc = std::make_unique<TCustomArc>();
  if (EditArc(*Arc)) AddRow(std::move(Arc));
}

void TArcsCfgDialog::btEditClick(TComponent*) {
  TCustomArc* Arc = FocusedArc();
  if (Arc && EditArc(*Arc)) List().SetTexts(List().Focused(), {Arc->Name, Arc->Extension});
}

void TArcsCfgDialog::btDeleteClick(TComponent*) {
  TCustomArc* Arc = FocusedArc();
  if (!Arc) return;
  List().Delete(List().Focused());
  FArcs.erase(std::find_if(FArcs.begin(), FArcs.end(), [&](const auto& Owned) { return Owned.get() == Arc; }));
}

// A failed write keeps the dialog open with its rows: the form takes the modal result back.
void TArcsCfgDialog::btOKClick(TComponent*) {
  std::vector<TCustomArc> Rows;
  for (int Row = 0; Row < List().Count(); ++Row) Rows.push_back(*static_cast<TCustomArc*>(List().Data(Row)));
  WriteArcList(Rows);
  SetModalResult(mrOk);
}
