#pragma once
// The 3D view of a monitor: it binds the 3D library RERAZ.so, gives it a render window
// and hands it the series of store slots as image records (slot 0 as loaded, slots 1
// and 2 the coronal and sagittal reconstructions the library computes).
#include "TForm.h"
#include "Volume3dRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFORM_MAIN;
class TPanel;
class Tw3DLabel;

class TD3D_FORM : public TForm {
public:
  // Loads the library from the program folder (or the given file).
  explicit TD3D_FORM(TComponent* AOwner, const std::string& LibraryPath = "");
  ~TD3D_FORM() override;

  void FormShow(TObject* Sender);
  // Hands every image of the store slot to the library as 3D slot D3dSlot (0 to 2),
  // with the source viewport's palette.
  void AddSeriesSlot(int32_t StoreSlot, int32_t D3dSlot, TFORM_MAIN* Source);
  void ReconstructCoronal();
  void ReconstructSagittal();
  void FreeSeriesSlots();
  void QueryOrientation(int32_t D3dSlot);
  // The patient texts of image 1 of the store slot; an empty block without one.
  void SendPatientData(int32_t StoreSlot);
  // The library's mode and palette; nothing without the entry.
  void SetMode(int32_t Mode);
  void SetPalette(int32_t Number);
  // Places the view; the render window and the library follow its size.
  void Place(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

  // The fifteen entries, null until found.
  struct Entries {
    int16_t (*InitD3D)(void*, intptr_t, int32_t, int32_t, int32_t) = nullptr;
    void (*NewD3DWindowsize)(int32_t, int32_t) = nullptr;
    void (*GetFeatures)(void*) = nullptr;
    int16_t (*RenderScene)() = nullptr;
    void (*SetDisplayProperties)() = nullptr;
    void (*AddSeries)(const TMPRImageRecord*, int32_t, int32_t, int32_t) = nullptr;
    void (*RemoveSeries)(int32_t) = nullptr;
    int16_t (*ReconstructSeries_COR_from_TRA)(TMPRImageRecord*, int32_t, int32_t, int32_t) = nullptr;
    int16_t (*ReconstructSeries_SAG_from_TRA)(TMPRImageRecord*, int32_t, int32_t, int32_t) = nullptr;
    int32_t (*GetOrientation)(int32_t) = nullptr;
    void (*SetPatientData)(const void*) = nullptr;
    void (*SetMode)(int32_t) = nullptr;
    int16_t (*GetOptImageCount)(int32_t) = nullptr;
    void (*SetPalette)(int32_t) = nullptr;
    int32_t (*ValidateSeries)() = nullptr;
  };
  const Entries& Library() const { return FEntries; }

  uint8_t FShown = 0;
  uint8_t FLibraryPresent = 0;
  void* FLibrary = reinterpret_cast<void*>(-1);  // -1 before the load, null when it failed
  int32_t FMode = -1;                            // set by the 3D commands' on/off buttons
  bool FReduced = false;                         // opened from a palette window: less high
  TForm* FRenderWindow = nullptr;                // "D3DViewport", made at the first showing
  // The right side panel with the mode label "3D MPR"; under the render window.
  TPanel* D3DMenu = nullptr;
  Tw3DLabel* APP_STATUS = nullptr;

private:
  void LoadLibrary(const std::string& Path);
  void FreeSlot(int32_t D3dSlot);
  void Reconstruct(int32_t Which, int32_t D3dSlot);

  Entries FEntries;
  // The records of 3D slots 0 to 2 and the palette each series is shown with.
  std::array<std::vector<TMPRImageRecord>, 3> FRecords;
  std::array<bool, 3> FFilled{};
  std::array<std::unique_ptr<std::array<TDisplayColor, 256>>, 3> FPalettes;
};

