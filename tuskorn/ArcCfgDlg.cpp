// The settings dialog of one archiver entry, built from the form description ArcCfgDialog.
#include "ArcCfgDlg.h"

#include "Forms.h"

const char* const ArcHelpText =
    "The following variables may be used:\r\n"
    "%%A  - arhive long file name\r\n"
    "%%AS - arhive short file name\r\n"
    "%%P  - password\r\n"
    "%%R  - relative long path\r\n"
    "%%RS - relative short path\r\n"
    "%%F  - file list with long file names for packing\r\n"
    "%%FS - file list with short file names for packing\r\n"
    "%%f  - long file name for packing\r\n"
    "%%fS - short file name for packing\r\n"
    "%%T  - long target path for aunpacking\r\n"
    "%%TS - short target path for aunpacking\r\n"
    "%%W  - long temp dir path\r\n"
    "%%WS - short temp dir path\r\n"
    "%%L  - long file name with file list for packing\r\n"
    "%%LS - short file name with file list for packing";

namespace {
// The edit of each field, in the order in which the fields are read back.
struct TFieldEdit {
  const char* Edit;
  std::string TCustomArc::*Field;
};
const TFieldEdit FieldEdits[] = {
    {"edName", &TCustomArc::Name},           {"edExt", &TCustomArc::Extension},
    {"edPackAllCmd", &TCustomArc::PackAllCmd}, {"edPackCmd", &TCustomArc::PackCmd},
    {"edUnpackAllCmd", &TCustomArc::UnPackAllCmd}, {"edUnpackCmd", &TCustomArc::UnPackCmd},
    {"edUpdateCmd", &TCustomArc::UpdateCmd}, {"edDeleteCmd", &TCustomArc::DeleteCmd},
    {"edMoveCmd", &TCustomArc::MoveCmd},
};
}  // namespace

TArcCfgDialog::TArcCfgDialog() {
  Publish("sbHelpClick", &TArcCfgDialog::sbHelpClick);
  Publish("FormKeyDown", &TArcCfgDialog::FormKeyDown);
  Load("ArcCfgDialog");
}

void TArcCfgDialog::Fill(const TCustomArc& Arc) {
  for (const TFieldEdit& F : FieldEdits) FindComponent<TEdit>(F.Edit).SetText(Arc.*F.Field);
}

void TArcCfgDialog::ReadBack(TCustomArc& Arc) const {
  for (const TFieldEdit& F : FieldEdits) Arc.*F.Field = FindComponent<TEdit>(F.Edit).Text();
}

void TArcCfgDialog::sbHelpClick(TComponent*) {
  Application.ShowMessageBox(ArcHelpText, "Help", MB_ICONINFORMATION | MB_OK);
}

// The key goes on to the control as well.
void TArcCfgDialog::FormKeyDown(TComponent* Sender, WORD& Key, TShiftState) {
  if (Key == VK_F1) sbHelpClick(Sender);
}

bool EditArc(TCustomArc& Arc) {
  TArcCfgDialog Dialog;
  Dialog.Fill(Arc);
  if (Dialog.ShowModal() != mrOk) return false;
  Dialog.ReadBack(Arc);
  return true;
}

// An entry that cannot be read shows empty fields.
bool ConfigureArc(int N) {
  TCustomArc Arc;
  ReadArc(N, Arc);
  if (!EditArc(Arc)) return false;
  WriteArc(N, Arc);
  return true;
}
