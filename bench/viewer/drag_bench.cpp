// Mouse drags over viewports on Qt's offscreen platform, each against what it
// is made of in the same run:
// - one window-drag step on a 512x512 16-bit CT in a 1x1 viewport of 1024x1024
//   (re-window, render, repaint) against one P_ChangeCW plus one repaint;
// - the same on an image of 100 frames of 512x512 against the single frame;
// - one pan move and one drag-zoom move on a 300-slice CT in layout 9 (20
//   panels in 1280x1024) against repainting the 20 panels.
#include "ViewerBench.h"

#include "TImage.h"
#include "ViewerFlags.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace viewerbench;

const int kFrames = bench::orQuick(100, 10);

// A CT of 100 frames of 512x512 signed 16-bit values, a ramp that differs per frame.
bool writeMultiFrame(const std::string& path) {
  DcmFileFormat file;
  DcmDataset* d = file.getDataset();
  d->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
  d->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7433.3.1");
  d->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.9.7433.3");
  d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7433.3.2");
  d->putAndInsertString(DCM_Modality, "CT");
  d->putAndInsertString(DCM_PatientName, "Drag^Bench");
  d->putAndInsertString(DCM_WindowCenter, "40");
  d->putAndInsertString(DCM_WindowWidth, "400");
  d->putAndInsertUint16(DCM_Rows, 512);
  d->putAndInsertUint16(DCM_Columns, 512);
  d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
  d->putAndInsertUint16(DCM_BitsAllocated, 16);
  d->putAndInsertUint16(DCM_BitsStored, 16);
  d->putAndInsertUint16(DCM_HighBit, 15);
  d->putAndInsertUint16(DCM_PixelRepresentation, 1);
  d->putAndInsertString(DCM_NumberOfFrames, std::to_string(kFrames).c_str());
  std::vector<Uint16> pixels(size_t{512} * 512 * kFrames);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<Uint16>(static_cast<int16_t>((i % 512) * 3 - 700 + static_cast<int>(i / (512 * 512))));
  d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
  return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

// One window-drag step per repetition, the pointer going back and forth.
double windowStepMs(TFORM_MAIN* v) {
  TImage* panel = v->ImagePanel(1);
  const int32_t x = panel->Width() / 2, y = panel->Height() / 2;
  v->PAN_TEMP_1_MouseMove(panel, ssRight, x, y);
  const double ms = fastestMs(40, [&](int i) {
    const int d = 5 + i % 20;
    v->PAN_TEMP_1_MouseMove(panel, ssRight, x + d, y + d);
  });
  v->FWindowDrag = 0;
  v->FDragStartX = v->FDragStartY = -1;
  return ms;
}

// P_ChangeCW of the image's frame 0 alone, the window changing as in the drag.
double changeCwMs(TNEWDATAFORM* form, int32_t slot) {
  TImageStore& store = form->Store;
  TWindowParams* window = store.WindowParams(slot, 1);
  TConvertParams* convert = store.ConvertParams(slot, 1);
  convert->Frame = 0;
  const int32_t centre = window->Centre;
  const double ms = fastestMs(40, [&](int i) {
    window->Centre = centre + 5 + i % 20;
    if (form->RenderLib.P_ChangeCW(store.FileMemory(slot, 1), store.FrameBitmaps(slot, 1)->Frame(0), convert,
                                   window) < 0)
      std::abort();
  });
  window->Centre = centre;
  return ms;
}

}  // namespace

int main() {
  TBenchSetup setup("drag_bench", 300);
  if (!setup.Ok) return setup.Fail("the sample medium does not load");
  TNEWDATAFORM* form = setup.Form;

  // A multi-frame image in slot 2.
  const std::string multi = "/tmp/xlumo_drag_bench_" + std::to_string(getpid()) + ".dcm";
  if (!writeMultiFrame(multi)) return setup.Fail("the multi-frame image cannot be written");
  form->Loader.LoadSeries(nullptr, 2, 0, {{multi, false}});
  std::remove(multi.c_str());
  const TImageRecord* multiRecord = form->Store.ImageRecords(2, 1);
  if (!multiRecord || multiRecord->FrameCount != kFrames) return setup.Fail("the multi-frame image does not load");

  TFORM_MAIN* single = setup.Viewport(1024, 1024, 1);
  const double stepMs = windowStepMs(single);
  const double cwMs = changeCwMs(form, 0);
  const double redrawMs = fastestMs(40, [&](int) { single->RedrawViewport(); });

  TFORM_MAIN* frames = setup.Viewport(1024, 1024, 1);
  frames->FSeriesSlot = 2;
  frames->UpdateScrollBar();
  frames->RedrawViewport();
  const double framesStepMs = windowStepMs(frames);

  TFORM_MAIN* grid = setup.Viewport(1280, 1024, 9);
  TImage* panel = grid->ImagePanel(7);
  const int32_t x = panel->Width() / 2, y = panel->Height() / 2;
  grid->PAN_TEMP_1_MouseMove(panel, ssLeft | ssAlt, x, y);
  const double panMs = bestMs(30, [&](int i) {
    grid->PAN_TEMP_1_MouseMove(panel, ssLeft | ssAlt, x + (i % 2 ? 3 : -3), y + (i % 2 ? 2 : -2));
  });
  grid->PAN_TEMP_1_MouseMove(grid, 0, -333, -333);
  CurrentTool = tlDragZoom;
  ZoomDragStartX = x;
  ZoomDragStartY = y;
  const double zoomMs =
      bestMs(30, [&](int i) { grid->PAN_TEMP_1_MouseMove(panel, ssLeft, x, y + (i % 2 ? 8 : 4)); });
  grid->PAN_TEMP_1_MouseMove(grid, 0, -333, -333);
  CurrentTool = tlNormal;
  const double gridMs = bestMs(30, [&](int) { grid->RedrawViewport(); });

  std::printf("drag: window drag on a 512x512 16-bit CT, layout 1 in 1024x1024; fastest of %d rounds\n", kRounds);
  std::printf("drag: one window-drag step: %.2f ms (goal: at most 4.0)\n", stepMs);
  std::printf("drag: P_ChangeCW alone %.2f ms + repaint alone %.2f ms = %.2f ms, ratio step / sum = %.2f "
              "(goal: at most 1.3)\n",
              cwMs, redrawMs, cwMs + redrawMs, stepMs / (cwMs + redrawMs));
  std::printf("drag: one window-drag step on %d frames of 512x512: %.2f ms, ratio to the single frame = %.2f "
              "(goal: at most 1.2)\n",
              kFrames, framesStepMs, framesStepMs / stepMs);
  std::printf("drag: %d CT images, layout 9 (20 panels) in 1280x1024; best of %d rounds\n", setup.Count, kRounds);
  std::printf("drag: one pan move: %.2f ms (goal: at most %.1f), ratio to the repaint of 20 panels (%.2f ms) = %.2f "
              "(goal: at most 1.3)\n",
              panMs, kFrameMs, gridMs, panMs / gridMs);
  std::printf("drag: one drag-zoom move: %.2f ms (goal: at most %.1f), ratio to the repaint = %.2f (goal: at most 1.3)\n",
              zoomMs, kFrameMs, zoomMs / gridMs);
  return 0;
}
