// The settings dialog of one archiver entry, and the two ways it is run: on a record in memory
// and on an entry of the archiver list file.
#pragma once
#include "ArcList.h"
#include "CustomForm.h"

// The template variables, one per line, as the help box shows them.
extern const char* const ArcHelpText;

class TArcCfgDialog : public TForm {
 public:
  TArcCfgDialog();
  void Fill(const TCustomArc& Arc);
  // Every field as typed, the hidden ones included.
  void ReadBack(TCustomArc& Arc) const;

 private:
  void sbHelpClick(TComponent* Sender);
  void FormKeyDown(TComponent* Sender, WORD& Key, TShiftState Shift);
};

// Shows Arc in the dialog; on OK reads it back and answers True, else leaves it as it was.
bool EditArc(TCustomArc& Arc);
// The same on entry N of the list file, rewritten on OK.
bool ConfigureArc(int N);
