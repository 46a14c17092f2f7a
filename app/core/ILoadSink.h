#pragma once
// What image loading asks of the rest of the program besides the viewport it
// loads into. The defaults do nothing but let the interface run, so loading
// works headless.
#include "ILoadViewport.h"
#include "TApplication.h"

#include <string>
#include <vector>

class ILoadSink {
public:
  virtual ~ILoadSink() = default;
  // The viewport becomes the selected one of its monitor.
  virtual void SelectViewport(ILoadViewport* viewport) { (void)viewport; }
  // Every viewport of every monitor, and those of the print page while the
  // print dialog exists.
  virtual std::vector<ILoadViewport*> Viewports() { return {}; }
  // Handles pending events between images; other handlers run meanwhile.
  virtual void ProcessMessages() { Application->ProcessMessages(); }
  // Asks for the content password after an image failed to decrypt with the content
  // key; true when one was given (the content key is then its key).
  virtual bool AskPassword() { return false; }
  // The file at path names another patient or image than the row it was loaded for: it
  // is another file, to be listed as what it holds.
  virtual void FileHoldsOther(const std::string& path) { (void)path; }
  // The program is closing: loading stops after the current image.
  virtual bool AbortRequested() const { return false; }
  // The viewport still exists: events handled meanwhile may have closed its window.
  virtual bool ViewportExists(ILoadViewport* viewport) {
    (void)viewport;
    return true;
  }
  // Loading goes on after events were handled: the program is not closing and the
  // viewport, when there is one, still exists.
  bool LoadGoesOn(ILoadViewport* viewport) { return !AbortRequested() && (!viewport || ViewportExists(viewport)); }
};
