#pragma once
// The focused control and the controls that contain it, as a crash report lists them.
// On the main thread the chain is read live; other threads read the record that the
// main thread keeps at each focus change and destruction, so no thread but the main
// one touches a control.
#include <cstdint>
#include <string>
#include <vector>

class TComponent;

struct TControlChainEntry {
  std::string ClassName;
  std::string Name;
  uint16_t State = 0;  // the component state flags
};

// The chain, innermost first; empty without a focused control. False when the record
// stays locked longer than timeoutMs (a thread that crashed while writing it).
bool ActiveControlChain(std::vector<TControlChainEntry>& chain, int timeoutMs = 200);

namespace uidetail {
// Records the chain of the current focus (main thread).
void RecordActiveControlChain();
// Marks a recorded control as being destroyed.
void ComponentDestroying(const TComponent* component);
}  // namespace uidetail
