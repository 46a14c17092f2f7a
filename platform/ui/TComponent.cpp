/*
 * Keeps the ownership tree: an owner's list and the FOwner of its components change together in
 * InsertComponent and RemoveComponent, and Notification hears of both afterwards. Free marks the
 * component, runs BeforeDestruction and deletes it; the destructor then frees the owned components
 * and leaves its owner.
 */
#include "TComponent.h"

#include "ActiveControlChain.h"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  MarkDestroying();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw std::out_of_range("TComponent::Components");
  return FComponents[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (strcasecmp(c->Name.c_str(), AName.c_str()) == 0) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  AComponent->FOwner = nullptr;
  Notification(AComponent, opRemove);
}

void TComponent::Free() {
  MarkDestroying();
  BeforeDestruction();
  delete this;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Taken off the list first, so that the loop ends and the component's destructor, finding no
    // owner, does not come back to this list.
    RemoveComponent(last);
    last->Free();
  }
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::NotifyLoaded() {
  // Goes by index because a Loaded override may add components, which would invalidate iterators.
  // Components already loaded are still entered, so that ones added beneath them later get their
  // Loaded too.
  for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->NotifyLoaded();
  if (FLoaded) return;
  FLoaded = true;
  Loaded();
}

uint16_t TComponent::ComponentState() const {
  uint16_t state = 0;
  if (!FLoaded) state |= csLoading;
  if (FDestroying) state |= csDestroying;
  return state;
}

void TComponent::MarkDestroying() {
  if (FDestroying) return;
  FDestroying = true;
  uidetail::ComponentDestroying(this);
}
