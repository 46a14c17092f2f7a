// A 300-slice 512x512 CT in a 1x1 viewport of 1024x1024 on Qt's offscreen
// platform:
// - wheel notches through the series (the handler, the one-shot scroll timer,
//   keeping the active image on the page and the repaint), against 60 images
//   per second and against repainting the viewport alone: one notch at a time,
//   and a wheel turning steadily, whose next notch waits in the queue;
// - one move of a line being drawn (the panel restored, the line drawn, the
//   panel shown), against a quarter of a 60 Hz frame.
#include "ViewerBench.h"

#include "AnnotationState.h"
#include "TImage.h"
#include "TListView.h"
#include "TPanel.h"
#include "TTimer.h"
#include "ViewerFlags.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace {

using namespace viewerbench;

// One notch towards the user over the first panel, as the window system sends
// it: at once, or queued for the next look at the messages.
void wheelNotch(TFORM_MAIN* v, bool queued = false) {
  TImage* panel = v->ImagePanel(1);
  QWidget* widget = v->PAN_IMG_BACK->Widget();
  const QPointF at(panel->Left() + 100, panel->Top() + 100);
  auto* e = new QWheelEvent(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
  if (queued) {
    QApplication::postEvent(widget, e);
  } else {
    QApplication::sendEvent(widget, e);
    delete e;
  }
}

}  // namespace

int main() {
  TBenchSetup setup("scroll_bench", 300);
  if (!setup.Ok) return setup.Fail("the sample medium does not load");
  TFORM_MAIN* v = setup.Viewport(1026, 1026, 1);
  v->FocusOutline->SetFocus();
  if (!v->FocusOutline->Focused()) return setup.Fail("the viewport takes no focus");
  for (int32_t k = 1; k <= setup.Count; ++k) setup.Form->Store.ImageRecords(0, k)->Active = k == 1;
  const int steps = setup.Count - 1;

  // Each notch: the handler moves the page, the timer repaints. The notch is
  // split into the handler, the wait for the one-shot timer and the timer's
  // work, in the round that is fastest.
  bench::Clock::time_point fired;
  const TNotifyEvent onTimer = v->ScrollTimer->OnTimer;
  v->ScrollTimer->OnTimer = [&](TObject* Sender) {
    fired = bench::Clock::now();
    onTimer(Sender);
  };
  double wheelMs = 1e300, handlerMs = 0, timerWaitMs = 0, timerWorkMs = 0;
  for (int round = 0; round < kRounds; ++round) {
    v->ScrollBar1->SetPosition(0);
    while (v->ScrollTimer->Enabled()) Application->ProcessMessages();
    double handler = 0, wait = 0, work = 0;
    const auto start = bench::Clock::now();
    for (int i = 0; i < steps; ++i) {
      const auto notch = bench::Clock::now();
      wheelNotch(v);
      const auto armed = bench::Clock::now();
      while (v->ScrollTimer->Enabled()) Application->ProcessMessages();
      const auto done = bench::Clock::now();
      handler += bench::ms(armed - notch);
      wait += bench::ms(fired - armed);
      work += bench::ms(done - fired);
    }
    const double perNotch = bench::ms(bench::Clock::now() - start) / steps;
    if (perNotch < wheelMs) {
      wheelMs = perNotch;
      handlerMs = handler / steps;
      timerWaitMs = wait / steps;
      timerWorkMs = work / steps;
    }
  }

  // A wheel turning steadily: the next notch is already queued when the timer
  // fires, so the timer's wait for it runs during the repaint of the one before.
  int pending = 0, fires = 0;
  v->ScrollTimer->OnTimer = [&](TObject* Sender) {
    ++fires;
    if (pending > 0) {
      --pending;
      wheelNotch(v, true);
    }
    onTimer(Sender);
  };
  double streamMs = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    v->ScrollBar1->SetPosition(0);
    while (v->ScrollTimer->Enabled()) Application->ProcessMessages();
    pending = steps - 1;
    fires = 0;
    const auto start = bench::Clock::now();
    wheelNotch(v);
    while (v->ScrollTimer->Enabled()) Application->ProcessMessages();
    streamMs = std::min(streamMs, bench::ms(bench::Clock::now() - start) / fires);
  }
  v->ScrollTimer->OnTimer = onTimer;
  if (v->ScrollBar1->Position() != steps) return setup.Fail("the steady wheel did not reach the last slice");
  if (v->ScrollBar1->Position() != steps) return setup.Fail("the wheel did not reach the last slice");
  // The repaint alone, of the last slice.
  const double repaintMs = bestMs(steps, [&](int) { v->RedrawViewport(); });

  // A line being drawn follows the mouse.
  v->SetTool(tlLine);
  TImage* panel = v->ImagePanel(1);
  v->PAN_TEMP_1_MouseDown(panel, mbLeft, 0, 200, 200);
  const double bandMs = bestMs(200, [&](int i) { v->PAN_TEMP_1_MouseMove(panel, 0, 300 + i % 400, 600 - i % 300); });
  v->SetTool(tlNormal);
  AnnotationState.Reset();

  std::printf("scroll: %d CT images of 512x512, 1x1 viewport of 1024x1024; best of %d rounds\n", setup.Count, kRounds);
  std::printf("scroll: repaint alone: %.2f ms = %.0f images/s\n", repaintMs, 1000.0 / repaintMs);
  std::printf("scroll: wheel, one notch at a time, each waiting for its repaint: %.2f ms = %.0f images/s (goal: at "
              "least 60), ratio to the repaint alone %.2f (goal: at least 0.8)\n",
              wheelMs, 1000.0 / wheelMs, repaintMs / wheelMs);
  std::printf("scroll:   one notch = handler %.3f ms + wait for the 1 ms scroll timer %.3f ms + the timer's work %.3f "
              "ms (repaint included); with the timer's 1 ms in series, the ratio is at most %.2f\n",
              handlerMs, timerWaitMs, timerWorkMs, repaintMs / (repaintMs + 1.0));
  std::printf("scroll: wheel turning steadily, the next notch queued when the timer fires: %.2f ms = %.0f images/s "
              "(goal: at least 60), ratio to the repaint alone %.2f (goal: at least 0.8)\n",
              streamMs, 1000.0 / streamMs, repaintMs / streamMs);
  std::printf("scroll: one move of a line being drawn: %.3f ms (goal: at most %.1f)\n", bandMs, kFrameMs / 4);
  return 0;
}
