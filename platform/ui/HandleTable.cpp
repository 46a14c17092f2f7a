/*
 * Keeps the process's windows in one mutex-guarded map, where a handle is just a number cast to a
 * pointer type. RegisterWindow hands out the number, the setters change its entry, and
 * UnregisterWindow drops it, after which lookups miss. The lock is not recursive, so code that
 * holds it must not call back into these functions.
 */
#include "HandleTable.h"

#include "MainThread.h"

#include <map>
#include <mutex>
#include <strings.h>

namespace uidetail {
namespace {

struct Entry {
  TWinControl* control = nullptr;
  std::string className;
  std::string caption;
  bool topLevel = false;
};

struct Table {
  std::mutex lock;
  // Starts at 1, so a null handle matches no entry, and only grows: with windows 1 and 2
  // registered, dropping 1 still makes the next one 3, and the stale 1 stays unknown.
  uintptr_t nextId = 1;
  std::map<uintptr_t, Entry> entries;  // ids grow, so the map keeps creation order
};

// Never destroyed: threads may look windows up while the process ends.
Table& table() {
  static Table* t = new Table;
  return *t;
}

uintptr_t idOf(HWND h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

HWND RegisterWindow(TWinControl* control, const std::string& className, const std::string& caption,
                    bool topLevel) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  const uintptr_t id = t.nextId++;
  t.entries[id] = Entry{control, className, caption, topLevel};
  return reinterpret_cast<HWND>(id);
}

void UnregisterWindow(HWND h) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t.entries.erase(idOf(h));
}

void SetWindowCaption(HWND h, const std::string& caption) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(idOf(h));
  if (it != t.entries.end()) it->second.caption = caption;
}

void SetWindowTopLevel(HWND h, bool topLevel) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(idOf(h));
  if (it != t.entries.end()) it->second.topLevel = topLevel;
}

bool IsLiveWindow(HWND h) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.entries.count(idOf(h)) != 0;
}

TWinControl* ControlOf(HWND h) {
  // The lock ends with the return and does not keep the control alive for the caller.
  if (!h || !IsMainThread()) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(idOf(h));
  return it == t.entries.end() ? nullptr : it->second.control;
}

HWND FindLocalWindow(const char* className, const char* caption) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  for (const auto& [id, e] : t.entries) {
    if (!e.topLevel) continue;
    if (className && strcasecmp(e.className.c_str(), className) != 0) continue;
    if (caption && e.caption != caption) continue;
    return reinterpret_cast<HWND>(id);
  }
  return nullptr;
}

}  // namespace uidetail
