/*
 * Answers the focus chain in two ways: the main thread walks up from the focused control through
 * its parents, while another thread gets a copy of the chain last recorded. Recording and
 * destruction marks change that copy under one timed lock, so a reader that cannot get the lock in
 * time gives up instead of hanging.
 */
#include "ActiveControlChain.h"

#include "InputState.h"
#include "MainThread.h"
#include "TWinControl.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

struct Record {
  std::timed_mutex lock;
  // Compared by address only, never dereferenced. Index i here and in entries means the same
  // control, so both change together.
  std::vector<const TComponent*> controls;
  std::vector<TControlChainEntry> entries;
};

Record& record() {
  static Record* r = new Record;  // lives to the end, for a report written at exit
  return *r;
}

std::vector<TControlChainEntry> liveChain(std::vector<const TComponent*>* controls) {
  std::vector<TControlChainEntry> chain;
  for (TWinControl* c = uidetail::FocusedControl(); c; c = c->Parent()) {
    chain.push_back({c->ClassName(), c->Name, c->ComponentState()});
    if (controls) controls->push_back(c);
  }
  return chain;
}

}  // namespace

bool ActiveControlChain(std::vector<TControlChainEntry>& chain, int timeoutMs) {
  if (uidetail::IsMainThread()) {
    chain = liveChain(nullptr);
    return true;
  }
  Record& r = record();
  std::unique_lock<std::timed_mutex> g(r.lock, std::chrono::milliseconds(timeoutMs));
  if (!g.owns_lock()) return false;
  chain = r.entries;
  return true;
}

namespace uidetail {

void RecordActiveControlChain() {
  // Built before locking, so the lock covers just two swaps and the old vectors are freed after
  // its release.
  std::vector<const TComponent*> controls;
  std::vector<TControlChainEntry> entries = liveChain(&controls);
  Record& r = record();
  std::lock_guard<std::timed_mutex> g(r.lock);
  r.controls.swap(controls);
  r.entries.swap(entries);
}

void ComponentDestroying(const TComponent* component) {
  Record& r = record();
  std::lock_guard<std::timed_mutex> g(r.lock);
  for (size_t i = 0; i < r.controls.size(); ++i)
    if (r.controls[i] == component) r.entries[i].State |= csDestroying;
}

}  // namespace uidetail
