#pragma once
// Root of the form class library's classes.
#include <functional>
#include <string>

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  // The class name as written in the code ("TNEWDATAFORM"); windows use it as their
  // window class name. Valid once the object is fully constructed.
  virtual std::string ClassName() const;
  // Runs before the destructors when the object is freed with Free (or FreeAndNil),
  // while every part of it still exists.
  virtual void BeforeDestruction() {}
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
