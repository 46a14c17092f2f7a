#pragma once
// A component: owned by another component, which destroys it with itself.
#include "TObject.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

enum TOperation { opInsert, opRemove };

// Flags of a component's state.
enum : uint16_t {
  csLoading = 0x1, csReading = 0x2, csWriting = 0x4, csDestroying = 0x8, csDesigning = 0x10,
  csAncestor = 0x20, csUpdating = 0x40, csFixups = 0x80, csFreeNotification = 0x100, csInline = 0x200,
  csDesignInstance = 0x400
};

class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;
  // The owned component of that name, compared without regard to case, or null.
  TComponent* FindComponent(const std::string& AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Destroys the owned components, the last first.
  void DestroyComponents();
  // Destroys the component (BeforeDestruction first).
  void Free();
  bool Destroying() const { return FDestroying; }
  // Loading until NotifyLoaded has run, Destroying from Free (or the destructor) on.
  uint16_t ComponentState() const;
  // Marks the component as being destroyed (Free and FreeAndNil do it first).
  void MarkDestroying();
  // Runs Loaded once for every owned component (recursively) and then for this one.
  // A form does it when it is first created by the application or shown: the end of
  // building it, where a form resource would have finished loading.
  void NotifyLoaded();

  std::string Name;
  intptr_t Tag = 0;

protected:
  // Told about components inserted into or removed from this owner.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void Loaded() {}

private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  bool FDestroying = false;
  bool FLoaded = false;
};

// Destroys the object and clears the reference.
template <class T>
void FreeAndNil(T*& obj) {
  T* p = obj;
  obj = nullptr;
  if (p) {
    if constexpr (std::is_base_of_v<TComponent, T>) p->MarkDestroying();
    p->BeforeDestruction();
    delete p;
  }
}
