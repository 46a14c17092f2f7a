// Cine: the frames of the active image, or the series row by row through the
// scroll bar, played in a loop on the main thread that lets messages through on
// every step, so the cine window's buttons and the painting keep working.
#include "Dicom.h"

#include "CoreFlags.h"
#include "FormTables.h"
#include "IToolWindows.h"
#include "TApplication.h"
#include "TFrameBitmaps.h"
#include "TNEWDATAFORM.h"
#include "TScrollBar.h"
#include "TTimer.h"
#include "WinApi.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// ScrollTimer's interval: the longest a repaint waits unless a message comes.
constexpr uint32_t kRepaintWaitMs = 1;

struct TCineOptions {
  bool Smooth = false;
  bool Backward = false;
};

// Read on every step: the window may change them while cine runs. Both
// unticked without a cine window.
TCineOptions cineOptions() {
  const auto* window = dynamic_cast<const ICineOptions*>(ControlTable[13]);
  return window ? TCineOptions{window->SmoothSteps(), window->RunBackward()} : TCineOptions{};
}

uint32_t delayOf(int32_t Delay) { return Delay > 0 ? static_cast<uint32_t>(Delay) : 0; }

// The unsigned difference survives the wrap of the tick count.
uint32_t msSince(uint32_t Tick) { return GetTickCount() - Tick; }

void sleepMs(uint32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// Lets messages run, sleeping until one comes or Ms have passed. Every wake-up
// costs processor time, so the loop wakes for messages only, not on a short poll.
void waitForMessages(uint32_t Ms) {
  TTimer wake(nullptr);
  wake.SetInterval(std::max(Ms, 1u));
  Application->HandleMessage();
}

// What one cine loop works on, and whether it may go on after messages were let
// through: meanwhile the viewport may have closed, a study opened, the series or
// the image been freed, or the program begun to end.
class TCineRun {
public:
  TCineRun(TFORM_MAIN* Viewport, int32_t Image, bool Frames)
      : FViewport(Viewport),
        FAlive(Viewport->AliveToken()),
        FSlot(Viewport->FSeriesSlot),
        FImage(Image),
        FFrames(Frames) {}

  // False (and playback stopped, when the viewport still exists) when the loop
  // must leave at once.
  bool Safe() const {
    if (!*FAlive) return false;
    if (NEWDATAFORM && !AbortFlag && !Application->Terminated() && FViewport->FSeriesSlot == FSlot && Playable())
      return true;
    FViewport->FCineRunning = 0;
    return false;
  }

  bool PassMessages() const {
    Application->ProcessMessages();
    return Safe();
  }

  // Lets the repaint of ScrollTimer run: messages until the timer has fired.
  bool AwaitRepaint() const {
    if (!PassMessages()) return false;
    while (FViewport->ScrollTimer->Enabled()) {
      waitForMessages(kRepaintWaitMs);
      if (!Safe()) return false;
    }
    return true;
  }

  // The image being played, null when it went away.
  TImageRecord* Record() const { return NEWDATAFORM->Store.ImageRecords(FSlot, FImage); }

private:
  bool Playable() const {
    TImageStore& store = NEWDATAFORM->Store;
    if (!FFrames) return store.IsSeriesSlotUsed(FSlot);
    const TImageRecord* record = store.IsImageSlotUsed(FSlot, FImage) ? Record() : nullptr;
    return record && record->FrameCount >= 2;
  }

  TFORM_MAIN* FViewport;
  std::shared_ptr<const bool> FAlive;
  int32_t FSlot;
  int32_t FImage;
  bool FFrames;
};

// The file of an image of the store, "" when it has none.
std::string fileOf(int32_t Slot, int32_t Image) {
  const TFrameBitmaps* frames = NEWDATAFORM ? NEWDATAFORM->Store.FrameBitmaps(Slot, Image) : nullptr;
  return frames ? frames->Path : std::string();
}

}  // namespace

void TFORM_MAIN::TakeRecordedCineDelay(int32_t Image) {
  const TImageRecord* record = NEWDATAFORM->Store.ImageRecords(FSeriesSlot, Image);
  const std::string file = fileOf(FSeriesSlot, Image);
  if (!record || (!file.empty() && file == FCineDelayFile)) return;
  if (record->RecordedCineDelay >= 0) {
    FCineDelay = record->RecordedCineDelay;
    FCineDelayRecorded = true;
    FCineDelayFile = file;
  } else if (FCineDelayRecorded) {
    // Another file's rate does not carry over.
    FCineDelay = FChosenCineDelay;
    FCineDelayRecorded = false;
    FCineDelayFile.clear();
  }
}

void TFORM_MAIN::ChooseCineDelay(int32_t Delay) {
  FCineDelay = FChosenCineDelay = Delay;
  FCineDelayRecorded = false;
  FCineDelayFile = NEWDATAFORM ? fileOf(FSeriesSlot, ActiveImage()) : std::string();
}

void TFORM_MAIN::StartCine() {
  if (!NEWDATAFORM) return;
  const int32_t image = ActiveImage();
  if (image < 1) return;
  TakeRecordedCineDelay(image);
  // The cine window shows the delay its viewport plays with.
  auto* window = dynamic_cast<ICineOptions*>(ControlTable[13]);
  if (window && NEWDATAFORM->GetCurrentViewport() == this) window->ShowCineDelay(FCineDelay);
  const TImageRecord* record = NEWDATAFORM->Store.ImageRecords(FSeriesSlot, image);
  if (record && record->FrameCount >= 2)
    CineFrames();
  else
    CineImages();
}

void TFORM_MAIN::CineFrames() {
  const TCineRun run(this, ActiveImage(), true);
  if (!run.Safe()) return;
  bool forward = true;
  FCineRunning = 1;
  while (FCineRunning) {
    const uint32_t start = GetTickCount();
    const TCineOptions options = cineOptions();
    FFullRedraw = options.Smooth ? 1 : 0;
    TImageRecord* record = run.Record();
    const int32_t last = record->FrameCount - 1;
    int32_t frame = std::clamp(record->CurrentFrame, 0, last);
    bool restart = false;
    if (frame == last) {
      if (options.Backward) {
        forward = false;
      } else {
        frame = 0;
        restart = true;
      }
    }
    if (frame == 0) forward = true;
    frame = forward && !restart ? std::min(frame + 1, last) : std::max(frame - 1, 0);
    record->CurrentFrame = frame;

    if (!run.PassMessages()) return;
    ScrollTimer->SetEnabled(true);
    if (!run.AwaitRepaint()) return;
    // The rest of the delay passes without messages.
    const uint32_t spent = msSince(start);
    const uint32_t delay = delayOf(FCineDelay);
    if (spent < delay) sleepMs(delay - spent);
  }
}

void TFORM_MAIN::CineImages() {
  const TCineRun run(this, ActiveImage(), false);
  if (!run.Safe()) return;
  bool forward = true;
  FCineRunning = 1;
  while (FCineRunning) {
    // The delay counts from here: the repaint is part of it.
    const uint32_t start = GetTickCount();
    FFullRedraw = cineOptions().Smooth ? 1 : 0;
    const int32_t before = ScrollBar1->Position();
    bool restart = false;
    if (before == ScrollBar1->Max()) {
      if (cineOptions().Backward) {
        forward = false;
      } else {
        // Kept at Min by the scroll bar; the step below stays there.
        ScrollBar1->SetPosition(-1);
        restart = true;
        if (!run.Safe()) return;  // the change handler lets messages through
      }
    }
    const int32_t p = ScrollBar1->Position();
    if (p == ScrollBar1->Min()) forward = true;
    ScrollBar1->SetPosition(forward && !restart ? p + 1 : p - 1);
    if (!run.Safe()) return;

    // A moved scroll bar armed ScrollTimer: its repaint runs before the wait.
    const bool moved = ScrollBar1->Position() != before;
    if (!(moved ? run.AwaitRepaint() : run.PassMessages())) return;
    // A series without a second row steps nowhere: it idles instead of spinning.
    const uint32_t delay = std::max(delayOf(FCineDelay), moved ? 0u : 1u);
    for (uint32_t spent = msSince(start); spent < delay; spent = msSince(start)) {
      waitForMessages(delay - spent);
      if (!run.Safe()) return;
    }
  }
}
