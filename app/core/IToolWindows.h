#pragma once
// What the core asks of two tool windows of ControlTable. The viewer's windows
// implement these; the core finds them by casting the table's entries.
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
