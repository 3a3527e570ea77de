// The least a program does to drive the system cabinet library: CRT file callbacks, no events,
// no checks. The bench compares the CAB plug-in's time against it on the same files.
// "unpack" writes the data alone; "unpack-fair" also gives each file the date and attributes
// that the cabinet holds, as the plug-in (and cabextract) do, and makes each folder once;
// "unpack-beside" also writes each file under a name of its own beside its target and renames it
// into place through its handle, as the plug-in does.
// Usage: cabminimal pack CABINET BASEDIR LISTFILE | cabminimal unpack|unpack-fair|unpack-beside CABINET TARGETDIR
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "CabIntf.h"
#include "FloorFiles.h"

namespace {
void* CABAPI Alloc(ULONG cb) { return std::malloc(cb); }
void CABAPI Free(void* p) { std::free(p); }
INT_PTR CABAPI Open(char* name, int flags, int mode) { return _open(name, flags | _O_BINARY, mode); }
UINT CABAPI Read(INT_PTR hf, void* p, UINT cb) { return _read(int(hf), p, cb); }
UINT CABAPI Write(INT_PTR hf, void* p, UINT cb) { return _write(int(hf), p, cb); }
int CABAPI Close(INT_PTR hf) { return _close(int(hf)); }
LONG CABAPI Seek(INT_PTR hf, LONG dist, int type) { return _lseek(int(hf), dist, type); }

INT_PTR CABAPI FciOpenMin(char* name, int flags, int mode, int* err, void*) {
  int h = _open(name, flags | _O_BINARY, mode);
  if (h == -1) *err = errno;
  return h;
}
UINT CABAPI FciReadMin(INT_PTR hf, void* p, UINT cb, int*, void*) { return _read(int(hf), p, cb); }
UINT CABAPI FciWriteMin(INT_PTR hf, void* p, UINT cb, int*, void*) { return _write(int(hf), p, cb); }
int CABAPI FciCloseMin(INT_PTR hf, int*, void*) { return _close(int(hf)); }
LONG CABAPI FciSeekMin(INT_PTR hf, LONG dist, int type, int*, void*) {
  return hf == -1 ? 0 : _lseek(int(hf), dist, type);
}
int CABAPI FciDeleteMin(char* name, int*, void*) { return std::remove(name); }
BOOL CABAPI FciTempMin(char* name, int cb, void*) {
  char Folder[MAX_PATH];
  GetTempPathA(MAX_PATH, Folder);
  if (!GetTempFileNameA(Folder, "cbm", 0, name) || int(strlen(name)) >= cb) return FALSE;
  DeleteFileA(name);
  return TRUE;
}
int CABAPI FilePlaced(TCCAB*, char*, LONG, BOOL, void*) { return 0; }
BOOL CABAPI NextCabinet(TCCAB*, ULONG, void*) { return TRUE; }
LONG CABAPI Status(UINT, ULONG, ULONG, void*) { return 0; }
INT_PTR CABAPI OpenInfo(char* name, USHORT* date, USHORT* time, USHORT* attribs, int* err, void*) {
  HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME ft, local;
  GetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  FileTimeToLocalFileTime(&ft, &local);
  FileTimeToDosDateTime(&local, date, time);
  *attribs = 0x20;
  return FciOpenMin(name, _O_RDONLY, 0, err, nullptr);
}

void MakeParents(const std::string& Path) {
  for (size_t i = 3; (i = Path.find('\\', i)) != std::string::npos; ++i)
    CreateDirectoryA(Path.substr(0, i).c_str(), nullptr);
}

// Times and attributes in one call through the file's own handle.
void SetDateAndAttributes(int File, USHORT Date, USHORT Time, USHORT Attribs) {
  FILE_BASIC_INFO Info{};
  FILETIME Local, Utc;
  if (DosDateTimeToFileTime(Date, Time, &Local) && LocalFileTimeToFileTime(&Local, &Utc)) {
    Info.CreationTime.LowPart = Info.LastWriteTime.LowPart = Utc.dwLowDateTime;
    Info.CreationTime.HighPart = Info.LastWriteTime.HighPart = LONG(Utc.dwHighDateTime);
  }
  Info.FileAttributes = (Attribs & 0x27) | FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(HANDLE(_get_osfhandle(File)), FileBasicInfo, &Info, sizeof Info);
}

std::string Target;
bool Fair = false, Beside = false;
std::set<std::string> MadeFolders;
std::map<INT_PTR, std::pair<std::string, std::string>> OpenBeside;  // handle: written, target

INT_PTR CABAPI Notify(TFDINOTIFICATIONTYPE type, TFDINOTIFICATION* n) {
  if (type == fdintCOPY_FILE) {
    std::string Path = Target + "\\" + n->psz1;
    if (!Fair || MadeFolders.insert(Path.substr(0, Path.rfind('\\'))).second) MakeParents(Path);
    if (!Beside) return _open(Path.c_str(), _O_BINARY | _O_CREAT | _O_TRUNC | _O_WRONLY, _S_IREAD | _S_IWRITE);
    // Made new with the access its rename through the handle needs, as the plug-in makes it.
    std::string Written = BesideName(Path);
    HANDLE Made = CreateFileA(Written.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Made == INVALID_HANDLE_VALUE) return -1;
    INT_PTR File = _open_osfhandle(intptr_t(Made), _O_BINARY | _O_WRONLY);
    if (File != -1) OpenBeside[File] = {std::move(Written), std::move(Path)};
    return File;
  }
  if (type == fdintCLOSE_FILE_INFO) {
    if (Fair) SetDateAndAttributes(int(n->hf), n->date, n->time, n->attribs);
    if (auto Open = OpenBeside.find(n->hf); Open != OpenBeside.end()) {
      PutInPlace(HANDLE(_get_osfhandle(int(n->hf))), Open->second.second);
      OpenBeside.erase(Open);
    }
    _close(int(n->hf));
    return TRUE;
  }
  return 0;
}

int Pack(const char* Cabinet, const std::string& Base, const char* ListFile) {
  TERF Erf{};
  TCCAB Cab{};
  Cab.cb = Cab.cbFolderThresh = 0x7FFFFFFF;
  Cab.iDisk = 1;
  std::string Path = Cabinet;
  size_t Slash = Path.rfind('\\');
  strcpy(Cab.szCabPath, Path.substr(0, Slash + 1).c_str());
  strcpy(Cab.szCab, Path.substr(Slash + 1).c_str());
  HFCI Fci = FCICreate(&Erf, FilePlaced, Alloc, Free, FciOpenMin, FciReadMin, FciWriteMin, FciCloseMin, FciSeekMin,
                       FciDeleteMin, FciTempMin, &Cab, nullptr);
  std::ifstream List(ListFile);
  std::string Name;
  while (std::getline(List, Name)) {
    if (!Name.empty() && Name.back() == '\r') Name.pop_back();
    std::string Source = Base + "\\" + Name;
    if (!FCIAddFile(Fci, Source.data(), Name.data(), FALSE, NextCabinet, Status, OpenInfo, tcompTYPE_MSZIP)) return 2;
  }
  BOOL Ok = FCIFlushCabinet(Fci, FALSE, NextCabinet, Status);
  FCIDestroy(Fci);
  return Ok ? 0 : 2;
}

int Unpack(const std::string& Cabinet, const std::string& Folder) {
  TERF Erf{};
  Target = Folder;
  CreateDirectoryA(Folder.c_str(), nullptr);
  HFDI Fdi = FDICreate(Alloc, Free, Open, Read, Write, Close, Seek, cpuUNKNOWN, &Erf);
  size_t Slash = Cabinet.rfind('\\');
  std::string Name = Cabinet.substr(Slash + 1), Path = Cabinet.substr(0, Slash + 1);
  BOOL Ok = FDICopy(Fdi, Name.data(), Path.data(), 0, Notify, nullptr, nullptr);
  FDIDestroy(Fdi);
  return Ok ? 0 : 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "pack") return Pack(argv[2], argv[3], argv[4]);
  Beside = argc == 4 && std::string(argv[1]) == "unpack-beside";
  Fair = Beside || (argc == 4 && std::string(argv[1]) == "unpack-fair");
  if (argc == 4 && (Fair || std::string(argv[1]) == "unpack")) return Unpack(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: cabminimal pack CABINET BASEDIR LISTFILE | cabminimal unpack|unpack-fair|unpack-beside CABINET "
               "TARGETDIR\n");
  return 64;
}
