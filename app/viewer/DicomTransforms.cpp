// The viewport's own flip, rotate, invert and help buttons, the decodings of an
// image's transform record, and stepping through the scout candidates.
#include "Dicom.h"

#include "CoreFlags.h"
#include "Folders.h"
#include "ImageTransforms.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using dataform::store;

// Help programs started and not yet reaped.
std::vector<pid_t> HelpPids;

}  // namespace

void TFORM_MAIN::TransformSeries(const std::function<void(int32_t Image)>& Operation) {
  // Slot 199 holds the scouts of slot 198, not a series of this viewport.
  if (FSeriesSlot == kEmptySlot) return;
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  bool shown = false;
  for (int32_t i = 1; series && i <= series->ImageCount && !AbortFlag; ++i) {
    const TImageRecord* record = store().ImageRecords(FSeriesSlot, i);
    if (!record || (!record->Selected && !record->Active)) continue;
    Operation(i);
    shown = RenderIntoPanel(PanelOfImage(i), i) || shown;
  }
  if (shown) PAN_IMG_BACK->Update();
}

void TFORM_MAIN::MainButFlipHorClick(TObject*) {
  TransformSeries([this](int32_t i) { TransformImage(store(), FSeriesSlot, i, itFlip); });
}

void TFORM_MAIN::MainButFlipHVerClick(TObject*) {
  TransformSeries([this](int32_t i) { TransformImage(store(), FSeriesSlot, i, itMirror); });
}

void TFORM_MAIN::MainButRotRClick(TObject*) {
  TransformSeries([this](int32_t i) { TransformImage(store(), FSeriesSlot, i, itRotateRight); });
}

void TFORM_MAIN::MainButRotLClick(TObject*) {
  TransformSeries([this](int32_t i) { TransformImage(store(), FSeriesSlot, i, itRotateLeft); });
}

void TFORM_MAIN::MainButInvertClick(TObject*) {
  TransformSeries([this](int32_t i) { InvertImage(store(), FSeriesSlot, i); });
}

void TFORM_MAIN::MainButHelpClick(TObject*) {
  // The help program beside the viewer, when there is one; no shell.
  std::string program = ProgramFolder() + "qorbohelp";
  struct stat info {};
  if (stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  std::string folder = ProgramFolder();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) HelpPids.push_back(pid);
  posix_spawn_file_actions_destroy(&actions);
  // Helps that have ended leave no zombie behind.
  HelpPids.erase(std::remove_if(HelpPids.begin(), HelpPids.end(),
                                 [](pid_t p) { return waitpid(p, nullptr, WNOHANG) == p; }),
                  HelpPids.end());
}

void TFORM_MAIN::FitBitmapGeometry(int32_t Slot, int32_t Image, int32_t Frame) {
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  const TConvertParams* convert = store().ConvertParams(Slot, Image);
  TFrameBitmaps* frames = store().FrameBitmaps(Slot, Image);
  TDisplayBitmap* bitmap = frames && Frame >= 0 && Frame < frames->Count() ? frames->Frame(Frame) : nullptr;
  // A colour image, or a library that converts in the bitmap's own orientation,
  // needs nothing prepared.
  if (!record || !convert || !bitmap || convert->Kind == 24 || (convert->Flags & RL_FLAG_KEEPS_ORIENTATION)) return;
  if (!HasQuarterTurn(record->TransformHistory)) return;
  const int32_t width = bitmap->Height, height = bitmap->Width;
  // Rows keep the 4-byte stride of a display bitmap, and never describe more
  // bytes than the bitmap holds.
  const int64_t stride = (int64_t{width} * bitmap->BitsPerPixel + 31) / 32 * 4;
  if (stride * height > int64_t{bitmap->BytesPerLine} * bitmap->Height) return;
  bitmap->Width = width;
  bitmap->Height = height;
  bitmap->BytesPerLine = static_cast<int32_t>(stride);
}

void TFORM_MAIN::StepScoutImage(int32_t Slot, int32_t, bool Forward) {
  TSeriesRecord* series = store().SeriesRecords(Slot);
  const TImageRecord* first = store().ImageRecords(Slot, 1);
  if (!series || !first || first->ScoutImages.empty()) return;
  const std::vector<std::string>& list = first->ScoutImages;
  const auto at = std::find(list.begin(), list.end(), std::to_string(series->ScoutImage));
  if (at == list.end()) return;
  const size_t k = static_cast<size_t>(at - list.begin());
  const size_t next = Forward ? (k + 1) % list.size() : (k + list.size() - 1) % list.size();
  series->ScoutImage = std::atoi(list[next].c_str());
}
