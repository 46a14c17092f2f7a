/*
 * Loads outside libraries, looks up their functions by name and forwards calls to them, turning a
 * function that was not found into a failure status instead of a jump through null. The load
 * methods fill the module handles, the bind methods turn these into pointers in Entries, and the
 * forwarding methods at the end read only Entries. Loading therefore has to come before
 * BindEntries, and a library loaded later needs another bind. WireStore hands two of the pointers
 * to the image store as copies, which do not follow later changes in Entries.
 */
#include "TRenderLibTable.h"

#include "SysUtils.h"
#include "TImageStore.h"
#include "WinApi.h"

namespace {

// Overwrites the entry in every case, so binding again after a library has gone resets the pointer
// to null instead of leaving the old address. The 1 or 0 returned lets BindEntries add up its
// successes. F is taken from the entry, so the cast matches the declared pointer type; nothing
// checks that the library's function really has that signature.
template <typename F>
int32_t bind(HMODULE module, const char* name, F& entry) {
  entry = module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
  return entry ? 1 : 0;
}

// An absolute path, so that the loader never searches for the library.
HMODULE loadFromFolder(const std::string& folder, const std::string& fileName) {
  // An empty or relative folder is refused before the loader is asked: "bin" gives null, while
  // "/opt/app" leads to "/opt/app/" plus the file name.
  if (folder.empty() || folder.front() != '/') return nullptr;
  return LoadLibrary((IncludeTrailingPathDelimiter(folder) + fileName).c_str());
}

}  // namespace

bool TRenderLibTable::LoadRenderLibrary(const std::string& programFolder, const std::string& fileName) {
  // A library that is already loaded is kept: a second call returns true without looking at its
  // arguments, even if they name another file. To switch libraries, Unload must run first. After a
  // failed load the handle is still null, so the call can be repeated with another folder or name.
  if (!hRenderLib) {
    hRenderLib = loadFromFolder(programFolder, fileName);
    // Set only on success, so a failed attempt leaves the path as it was.
    if (hRenderLib) RenderLibPath = IncludeTrailingPathDelimiter(programFolder) + fileName;
  }
  return hRenderLib != nullptr;
}

bool TRenderLibTable::LoadDownloadLibrary(const std::string& programFolder) {
  // Same rule as for the rendering library: load once, and try again only while the handle is
  // null.
  if (!hDownloadDll) hDownloadDll = loadFromFolder(programFolder, "download.dll");
  return hDownloadDll != nullptr;
}

// The result tells a caller how complete the table is: with every rendering entry found but no
// download library it is 17, with neither library loaded it is 0. A partial result is not undone;
// the entries that were found stay usable.
int32_t TRenderLibTable::BindEntries() {
  TEntries& e = Entries;
  const HMODULE lib = hRenderLib;
  int32_t bound = 0;
  bound += bind(lib, "P_GetDOHeaderInfoEx", e.P_GetDOHeaderInfoEx);
  bound += bind(lib, "P_GetPatOrientation", e.P_GetPatOrientation);
  bound += bind(lib, "InsertScale", e.InsertScale);
  bound += bind(lib, "PV_DO2LEAD", e.PV_DO2LEAD);
  bound += bind(lib, "P_ChangeCW", e.P_ChangeCW);
  bound += bind(lib, "P_GetDOString", e.P_GetDOString);
  bound += bind(lib, "P_GetDOSeq", e.P_GetDOSeq);
  bound += bind(lib, "P_GetDOInt", e.P_GetDOInt);
  bound += bind(lib, "P_IsScout", e.P_IsScout);
  bound += bind(lib, "P_AddScanLines", e.P_AddScanLines);
  bound += bind(lib, "P_ReadLUT", e.P_ReadLUT);
  bound += bind(lib, "P_SetLUTIndex", e.P_SetLUTIndex);
  bound += bind(lib, "P_SetDefaultColors", e.P_SetDefaultColors);
  bound += bind(lib, "P_NormalizeColors", e.P_NormalizeColors);
  bound += bind(lib, "P_Density", e.P_Density);
  bound += bind(lib, "P_FreeOffisDataset", e.P_FreeOffisDataset);
  bound += bind(lib, "P_GetDOImVrLittleEndian", e.P_GetDOImVrLittleEndian);
  // The one entry here that comes from the other module, so it can be null while all the rendering
  // entries are bound, and the other way round.
  bound += bind(hDownloadDll, "DownloadFileFromURL", e.DownloadFileFromURL);
  return bound;
}

// The handles are tested first, so repeated calls do not load the libraries again. The results of
// bind are not counted here; a missing function shows only as FALSE from its forwarding method.
void TRenderLibTable::BindPlatformEntries() {
  if (!hUser32) hUser32 = LoadLibrary("user32.dll");
  if (!hMsimg32) hMsimg32 = LoadLibrary("msimg32.dll");
  bind(hUser32, "SetLayeredWindowAttributes", Entries.SetLayeredWindowAttributes);
  bind(hMsimg32, "AlphaBlend", Entries.AlphaBlend);
}

// Only the pointers go; both modules stay loaded, so a later BindPlatformEntries looks the names
// up again without loading anything.
void TRenderLibTable::ClearPlatformEntries() {
  Entries.SetLayeredWindowAttributes = nullptr;
  Entries.AlphaBlend = nullptr;
}

void TRenderLibTable::WireStore(TImageStore& store) const {
  store.RenderEntries.P_GetDOString = Entries.P_GetDOString;
  store.RenderEntries.P_FreeOffisDataset = Entries.P_FreeOffisDataset;
}

void TRenderLibTable::Unload() {
  // The pointers are cleared before the modules are freed, so that no entry is left pointing into
  // unloaded code. The copies that WireStore gave to the store are not reached from here.
  Entries = TEntries();
  // The loop runs over the addresses of the members, so that the null is written back to the table
  // itself and a second Unload frees nothing twice. RenderLibPath keeps its last value.
  for (HMODULE* module : {&hRenderLib, &hDownloadDll, &hUser32, &hMsimg32}) {
    if (*module) FreeLibrary(*module);
    *module = nullptr;
  }
}

// ---- calls -------------------------------------------------------------------

int16_t TRenderLibTable::P_GetDOHeaderInfoEx(TDatasetHandle* dataset, THeaderInfo* header, int32_t flags) const {
  // The method and the entry share one name, here and in the methods below. The "Entries." prefix
  // is what selects the pointer; without it the method would call itself without end.
  return Entries.P_GetDOHeaderInfoEx ? Entries.P_GetDOHeaderInfoEx(dataset, header, flags) : kRenderCallFailed;
}

int16_t TRenderLibTable::PV_DO2LEAD(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                                    TWindowParams* window) const {
  return Entries.PV_DO2LEAD ? Entries.PV_DO2LEAD(dataset, bitmap, convert, window) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_ChangeCW(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                                    TWindowParams* window) const {
  return Entries.P_ChangeCW ? Entries.P_ChangeCW(dataset, bitmap, convert, window) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_GetDOString(TDatasetHandle* dataset, uint16_t group, uint16_t element, char* buffer,
                                       int32_t size) const {
  return Entries.P_GetDOString ? Entries.P_GetDOString(dataset, group, element, buffer, size) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_GetDOSeq(TDatasetHandle* dataset, uint16_t group, uint16_t element, int32_t item,
                                    uint16_t* table, int32_t* count, int32_t* bits) const {
  return Entries.P_GetDOSeq ? Entries.P_GetDOSeq(dataset, group, element, item, table, count, bits)
                            : kRenderCallFailed;
}

int16_t TRenderLibTable::P_GetDOInt(TDatasetHandle* dataset, uint16_t group, uint16_t element,
                                    int32_t* value) const {
  return Entries.P_GetDOInt ? Entries.P_GetDOInt(dataset, group, element, value) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_Density(TDatasetHandle* dataset, TConvertParams* convert, TWindowParams* window,
                                   TDensityRecord* density) const {
  return Entries.P_Density ? Entries.P_Density(dataset, convert, window, density) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_IsScout(TDatasetHandle* dataset) const {
  return Entries.P_IsScout ? Entries.P_IsScout(dataset) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_AddScanLines(const TScanLineSink* sink, TScoutLineRecord* record, int32_t unused0,
                                        int32_t unused1, int32_t targetHeaderValue, int32_t unused2,
                                        int32_t referenceSeries, int32_t referenceHeaderValue,
                                        int32_t referenceImageNumber, int32_t size, int32_t unused3,
                                        int32_t lineWidth, int32_t unused4, float scaleX, float scaleY,
                                        const int16_t* netTransform) const {
  // The arguments are passed on unchanged and in the same order, the unused ones included, because
  // the library's function expects all sixteen.
  if (!Entries.P_AddScanLines) return kRenderCallFailed;
  return Entries.P_AddScanLines(sink, record, unused0, unused1, targetHeaderValue, unused2, referenceSeries,
                                referenceHeaderValue, referenceImageNumber, size, unused3, lineWidth, unused4,
                                scaleX, scaleY, netTransform);
}

int16_t TRenderLibTable::P_GetPatOrientation(TDatasetHandle* dataset, char* labels, char* text) const {
  return Entries.P_GetPatOrientation ? Entries.P_GetPatOrientation(dataset, labels, text) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_SetDefaultColors(uint32_t colour0, uint32_t colour1, uint32_t colour2) const {
  return Entries.P_SetDefaultColors ? Entries.P_SetDefaultColors(colour0, colour1, colour2) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_ReadLUT(int32_t kind, const char* fileName) const {
  return Entries.P_ReadLUT ? Entries.P_ReadLUT(kind, fileName) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_SetLUTIndex(int32_t index) const {
  return Entries.P_SetLUTIndex ? Entries.P_SetLUTIndex(index) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_GetDOImVrLittleEndian(TDatasetHandle* dataset) const {
  return Entries.P_GetDOImVrLittleEndian ? Entries.P_GetDOImVrLittleEndian(dataset) : kRenderCallFailed;
}

int16_t TRenderLibTable::P_FreeOffisDataset(TDatasetHandle* dataset) const {
  return Entries.P_FreeOffisDataset ? Entries.P_FreeOffisDataset(dataset) : kRenderCallFailed;
}

// Returns FALSE rather than kRenderCallFailed when unbound: as a BOOL, -45 would be nonzero and
// read as success.
BOOL TRenderLibTable::SetLayeredWindowAttributes(HWND hwnd, DWORD crKey, BYTE bAlpha, DWORD dwFlags) const {
  return Entries.SetLayeredWindowAttributes ? Entries.SetLayeredWindowAttributes(hwnd, crKey, bAlpha, dwFlags)
                                            : FALSE;
}

BOOL TRenderLibTable::AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc,
                                 int hSrc, BLENDFUNCTION blend) const {
  return Entries.AlphaBlend ? Entries.AlphaBlend(dst, x, y, width, height, src, xSrc, ySrc, wSrc, hSrc, blend) : FALSE;
}
