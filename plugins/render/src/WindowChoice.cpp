/*
 * Settles a frame's window by cases whose order matters: colour, then a given window, then the
 * file's window or the pixel range. What is rendered, shown and reported is kept apart, since the
 * three can differ.
 */
#include "WindowChoice.h"

#include "Saturate.h"

#include <algorithm>

namespace render {

WindowChoice chooseWindow(const WindowRequest& request, FrameSource& frame) {
  WindowChoice choice;
  const bool fileSource = request.source == WindowSource::File;
  if (!frame.grey()) {
    // Colour frames are shown as they are; the window reported spans the samples.
    if (fileSource) {
      choice.shownCentre = choice.reportedCentre = 128;
      choice.shownWidth = choice.reportedWidth = 256;
      choice.reported = true;
    }
    return choice;
  }
  if (!fileSource && !(request.centre == 0 && request.width == 0)) {
    // A width below 1 counts as 1.
    choice.shownCentre = request.centre;
    choice.shownWidth = std::max(request.width, 1);
    choice.centre = choice.shownCentre;
    choice.width = choice.shownWidth;
    return choice;
  }
  // The file's window is asked for only with File; when it is refused, the pixel range overwrites
  // both numbers.
  const bool fileWindow = fileSource && frame.fileWindow(choice.centre, choice.width);
  if (!fileWindow) frame.minMaxWindow(choice.centre, choice.width);
  choice.shownCentre = saturatedInt32(choice.centre);
  choice.shownWidth = saturatedInt32(choice.width);
  if (fileSource) {
    // Such a frame is still rendered and shown with its pixel range; only the record gets 0/0.
    const bool leftToLoader = request.pet && !fileWindow;
    choice.reported = true;
    choice.reportedCentre = leftToLoader ? 0 : choice.shownCentre;
    choice.reportedWidth = leftToLoader ? 0 : choice.shownWidth;
  }
  return choice;
}

}  // namespace render
