#pragma once
// The outside libraries and the entries of them that the program calls: the
// rendering library, the download library and two window-system calls, bound by
// name at start-up. An entry is null while it is not bound; every call made
// through the table tests its entry, and a call whose entry is null counts as a
// failed call (kRenderCallFailed, or FALSE for the window-system calls).
#include "Gdi.h"
#include "RenderRecords.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>

class TImageStore;

// The status of a call that could not be made or did not return normally.
constexpr int16_t kRenderCallFailed = -45;

using SetLayeredWindowAttributes_t = BOOL (*)(HWND hwnd, DWORD crKey, BYTE bAlpha, DWORD dwFlags);
using AlphaBlend_t = BOOL (*)(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc,
                              int hSrc, BLENDFUNCTION blend);

class TRenderLibTable {
public:
  TRenderLibTable() = default;
  TRenderLibTable(const TRenderLibTable&) = delete;
  TRenderLibTable& operator=(const TRenderLibTable&) = delete;

  // Module handles; null when not loaded.
  HMODULE hRenderLib = nullptr;
  // The file hRenderLib was loaded from.
  std::string RenderLibPath;
  HMODULE hDownloadDll = nullptr;
  HMODULE hUser32 = nullptr;
  HMODULE hMsimg32 = nullptr;
  HWND hTaskbarWnd = nullptr;

  // The bound entries, in the table's order.
  struct TEntries {
    P_GetDOHeaderInfoEx_t P_GetDOHeaderInfoEx = nullptr;
    PV_DO2LEAD_t PV_DO2LEAD = nullptr;
    P_GetDOString_t P_GetDOString = nullptr;
    P_GetDOSeq_t P_GetDOSeq = nullptr;
    P_GetDOInt_t P_GetDOInt = nullptr;
    P_Density_t P_Density = nullptr;
    P_IsScout_t P_IsScout = nullptr;
    P_AddScanLines_t P_AddScanLines = nullptr;
    P_GetPatOrientation_t P_GetPatOrientation = nullptr;
    InsertScale_t InsertScale = nullptr;
    P_SetDefaultColors_t P_SetDefaultColors = nullptr;
    P_NormalizeColors_t P_NormalizeColors = nullptr;
    P_ChangeCW_t P_ChangeCW = nullptr;
    FARPROC DownloadFileFromURL = nullptr;  // the download issue calls it by its own binding
    P_ReadLUT_t P_ReadLUT = nullptr;
    P_SetLUTIndex_t P_SetLUTIndex = nullptr;
    P_GetDOImVrLittleEndian_t P_GetDOImVrLittleEndian = nullptr;
    P_FreeOffisDataset_t P_FreeOffisDataset = nullptr;
    SetLayeredWindowAttributes_t SetLayeredWindowAttributes = nullptr;
    AlphaBlend_t AlphaBlend = nullptr;
  } Entries;

  // Loads programFolder + fileName ("CalyxorV.dll" finds CalyxorV.so) into
  // hRenderLib by its absolute path; false when it does not load.
  bool LoadRenderLibrary(const std::string& programFolder, const std::string& fileName);
  // Loads programFolder + "download.dll" into hDownloadDll.
  bool LoadDownloadLibrary(const std::string& programFolder);
  // Binds the 17 entries of the rendering library and DownloadFileFromURL of the
  // download library by name; a library not loaded or a name it lacks leaves
  // its entry null. Returns how many of the 18 entries are bound.
  int32_t BindEntries();
  // Loads "user32.dll" and "msimg32.dll" (the window layer's own) and binds
  // SetLayeredWindowAttributes and AlphaBlend from them.
  void BindPlatformEntries();
  // Clears the two window-system entries (the main window does this when it is
  // created; the start screen binds them).
  void ClearPlatformEntries();
  // The store's entries, from this table; run after binding and again (with
  // the entries null) before the library is unloaded.
  void WireStore(TImageStore& store) const;
  // Clears every entry and frees the libraries. Parses that the rendering
  // library made must be released before (free the store's series first).
  void Unload();

  // Calls through the table; a null entry gives kRenderCallFailed.
  int16_t P_GetDOHeaderInfoEx(TDatasetHandle* dataset, THeaderInfo* header, int32_t flags) const;
  int16_t PV_DO2LEAD(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                     TWindowParams* window) const;
  int16_t P_ChangeCW(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                     TWindowParams* window) const;
  int16_t P_GetDOString(TDatasetHandle* dataset, uint16_t group, uint16_t element, char* buffer,
                        int32_t size) const;
  int16_t P_GetDOSeq(TDatasetHandle* dataset, uint16_t group, uint16_t element, int32_t item, uint16_t* table,
                     int32_t* count, int32_t* bits) const;
  int16_t P_GetDOInt(TDatasetHandle* dataset, uint16_t group, uint16_t element, int32_t* value) const;
  int16_t P_Density(TDatasetHandle* dataset, TConvertParams* convert, TWindowParams* window,
                    TDensityRecord* density) const;
  int16_t P_IsScout(TDatasetHandle* dataset) const;
  int16_t P_AddScanLines(const TScanLineSink* sink, TScoutLineRecord* record, int32_t unused0, int32_t unused1,
                         int32_t targetHeaderValue, int32_t unused2, int32_t referenceSeries,
                         int32_t referenceHeaderValue, int32_t referenceImageNumber, int32_t size, int32_t unused3,
                         int32_t lineWidth, int32_t unused4, float scaleX, float scaleY,
                         const int16_t* netTransform) const;
  int16_t P_GetPatOrientation(TDatasetHandle* dataset, char* labels, char* text) const;
  int16_t P_SetDefaultColors(uint32_t colour0, uint32_t colour1, uint32_t colour2) const;
  int16_t P_ReadLUT(int32_t kind, const char* fileName) const;
  int16_t P_SetLUTIndex(int32_t index) const;
  int16_t P_GetDOImVrLittleEndian(TDatasetHandle* dataset) const;
  int16_t P_FreeOffisDataset(TDatasetHandle* dataset) const;
  BOOL SetLayeredWindowAttributes(HWND hwnd, DWORD crKey, BYTE bAlpha, DWORD dwFlags) const;
  BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                  BLENDFUNCTION blend) const;
};
