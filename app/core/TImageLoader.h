#pragma once
// Image loading: reads the files of a series into the store, one whole file per
// image in one block that the rendering library parses in place, queries the
// header values the viewer needs, converts every frame into a display bitmap
// with the image's window and fills the overlay texts. A series is loaded image
// by image on the main thread while the interface keeps running. A wrapped file
// is unwrapped in memory (its block then holds the file it wraps) and the file
// on disk is left as it is; one that cannot be unwrapped shows the error image.
//
// Every call into the rendering library goes through the table (a missing
// entry is a failed call) and every step is guarded on its own, so one bad
// file or step never ends a load.
#include "ILoadSink.h"
#include "ILoadViewport.h"
#include "TFileIdentity.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TImageStore;
class TRenderLibTable;
struct TDatasetHandle;
struct TOrientationLabels;
struct TDicomTag;

// One index row of the series to load.
struct TLoadRow {
  TLoadRow() = default;
  TLoadRow(std::string fileName, bool isScout, TFileIdentity identity = TFileIdentity())
      : FileName(std::move(fileName)), IsScout(isScout), Identity(std::move(identity)) {}
  std::string FileName;  // the file's path
  bool IsScout = false;  // the row carries the scout mark "1"
  // The patient and image the row names: a file that names others is not loaded for it.
  TFileIdentity Identity;
};

// The settings loading reads, copied from the settings file by the caller.
struct TLoadSettings {
  bool ScoutAllLines = false;
  bool ScoutImageInImage = false;
  std::string ErrorImageName = "error.dcm";
};

constexpr int32_t kLoadOk = 0;
constexpr int32_t kLoadCannotOpen = -1;
constexpr int32_t kLoadCannotSize = -2;
constexpr int32_t kLoadNoMemory = -3;

class TImageLoader {
public:
  // programFolder holds the error image.
  TImageLoader(TImageStore& store, const TRenderLibTable& renderLib, std::string programFolder);
  TImageLoader(const TImageLoader&) = delete;
  TImageLoader& operator=(const TImageLoader&) = delete;

  void SetSink(ILoadSink* sink);
  TLoadSettings Settings;

  // Loads the rows (at most limit of them when limit > 0, at most 1199) into
  // slot, image 1 on. viewport may be null. The rows are copied, as handlers
  // that run between images may change the caller's list; the caller guards
  // against a second load starting meanwhile. An image that the content key
  // does not decrypt asks the sink for the password (at most PasswordTries
  // times per series) and loads again.
  void LoadSeries(ILoadViewport* viewport, int32_t slot, int32_t limit, std::vector<TLoadRow> rows);
  // A password dialog that was cancelled is not shown again until this is
  // called: when the user opens something anew.
  void AskPasswordAgain() { FPasswordCancelled = false; }
  // Reads the file at path into the store's CurrentSeries, CurrentImage and
  // fills its records. size in-out: 0 takes (and stores) the file's size, else
  // that many bytes are read. kLoadOk also when the error image took the
  // image's place (a file that fails to convert or to unwrap); kLoadCannotOpen,
  // kLoadCannotSize, kLoadNoMemory.
  int32_t LoadImageFile(const std::string& path, uint64_t& size);
  // Reads the file at path into (slot, image), whose records exist: the file
  // (LoadImageFile), its geometry and both overlay copies, each step guarded on
  // its own. The result of LoadImageFile; kLoadCannotOpen when it threw. A file
  // whose header names another patient or image than the known identity expected
  // is not the image's: nothing of it stays, as for a missing file (kLoadCannotOpen),
  // and the sink hears of it (FileHoldsOther).
  int32_t LoadImageInto(int32_t slot, int32_t image, const std::string& path,
                        const TFileIdentity& expected = TFileIdentity());
  // Position, orientation, spacing, rows and columns of the image record.
  void ReadImageGeometry(int32_t slot, int32_t image);
  // The image's orientation labels: read from its file on first use (loading
  // reads them while the file is parsed) and kept in the image record, so
  // later uses parse nothing. Null when the image is absent.
  const TOrientationLabels* OrientationLabels(int32_t slot, int32_t image);
  // The cached labels of two images differ in the first character of any of
  // the four, or either image has none (a failed query counts as another
  // side). Parses nothing once the images are loaded.
  bool OrientationLabelsDiffer(int32_t slotA, int32_t imageA, int32_t slotB, int32_t imageB);
  // The image's modality is MR, CT or PT.
  bool IsSliceModality(int32_t slot, int32_t image);
  // Collects the SOP instance UIDs that the first 3000 bytes of the file
  // reference into the image's ReferencedUids (anew) and returns the first, or
  // "". With slot -1 returns the first one found and touches no record.
  std::string GetReferenceString(const TDatasetHandle* file, int32_t slot, int32_t image);
  // Repaints the viewports that draw scout lines.
  void RedrawScoutViewports();

  // The spacing between rows and between columns that the file gives (Pixel
  // Spacing, else Imager Pixel Spacing); each keeps its value where the file
  // gives none.
  static void ReadSpacing(const TRenderLibTable& lib, TDatasetHandle* file, float& row, float& column);
  // The pause between cine steps that the file's frame rate gives, in whole
  // milliseconds held to 0..500; -1 when it gives none. The first that the file
  // gives counts: Recommended Display Frame Rate, Frame Time, the mean step of
  // Frame Time Vector, Cine Rate.
  static int32_t CineDelayOf(const TRenderLibTable& lib, TDatasetHandle* file);
  // The first value of a multi-valued spacing text ("0.5\0.5" gives 0.5); 0
  // when there is no separator or no number.
  static float ParsePixelSpacing(const std::string& text);

private:
  int32_t LoadFile(const std::string& path, uint64_t& size, bool errorImage,
                   const TFileIdentity& expected = TFileIdentity());
  void QueryHeader(int32_t slot, int32_t image, bool errorImage);
  void ConvertFrames(int32_t slot, int32_t image, bool errorImage);
  void AttachVoiLut(int32_t slot, int32_t image);
  std::string QueryText(TDatasetHandle* file, const TDicomTag& tag, int32_t capacity, int16_t* result = nullptr) const;
  // Replaces the image by the error image of the program folder and marks it.
  void LoadErrorImage(int32_t slot, int32_t image);
  // Unwraps a wrapped file in the image's block; the unwrapper's result.
  int UnwrapFile(int32_t slot, int32_t image);
  void KeepParseIfShown(ILoadViewport* viewport, int32_t slot, int32_t image);
  // Handles pending events; false when the load must end without touching the
  // viewport again (the program closes, or the viewport's window went meanwhile).
  bool HandleEvents(ILoadViewport* viewport);

  TImageStore& FStore;
  const TRenderLibTable& FLib;
  std::string FProgramFolder;
  ILoadSink* FSink;
  std::vector<uint16_t> FLutArea;  // work area of a VOI lookup table
  int FUnwrapResult = 0;           // of the file loaded last: a wrapper that failed
  bool FPasswordCancelled = false;
};
