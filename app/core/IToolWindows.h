#pragma once
// What the core and the viewer ask of the tool windows of ControlTable. The viewer's
// windows implement these; callers find them by casting the table's entries.
#include <cstdint>

class IViewport;
class TForm;

// The compare tool (slot 16).
class ICompareTool {
public:
  virtual ~ICompareTool() = default;
  // Blends again in the current mode.
  virtual void ReapplyBlendSlider() = 0;
  // The other compare viewport takes the scroll position of this one; nothing
  // for a viewport that is not one of the tool's two.
  virtual void SyncBlendScroll(IViewport* Viewport) = 0;
};

// The user palette window (slot 19).
class IPaletteWindow {
public:
  virtual ~IPaletteWindow() = default;
  // Shows the palette fields of the viewport in the window's controls.
  virtual void ShowViewportPalette(TForm* Viewport) = 0;
};

// The cine window (slot 13): the two options the cine loop reads on every step, and
// its delay slider.
class ICineOptions {
public:
  virtual ~ICineOptions() = default;
  // Render every step with full quality.
  virtual bool SmoothSteps() const = 0;
  // At the end play backwards instead of restarting.
  virtual bool RunBackward() const = 0;
  // Shows the delay a starting cine plays with, changing no viewport's delay.
  virtual void ShowCineDelay(int32_t Delay) { (void)Delay; }
};

struct TWindowPresetLabels;

// The window-preset window (slot 11): its ten rows and its "Original:" row.
class IPresetWindow {
public:
  virtual ~IPresetWindow() = default;
  // The rows' captions, as the settings hold them.
  virtual void ShowPresets(const TWindowPresetLabels& Presets) = 0;
  virtual TWindowPresetLabels PresetLabels() const = 0;
  // The own window of the active series' first image, as decimal texts.
  virtual void ShowOriginalWindow(int32_t Width, int32_t Centre) = 0;
};
