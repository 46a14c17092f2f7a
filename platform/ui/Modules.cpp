// LoadLibrary, GetProcAddress and FreeLibrary over the dynamic loader.
#include "Gdi.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "WinApi.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <strings.h>

namespace {

// The two system modules that start-up binds by name are this layer itself.
struct BuiltinModule {
  const char* name;
} kUser32{"user32.dll"}, kMsimg32{"msimg32.dll"};

HMODULE builtinHandle(BuiltinModule& m) { return reinterpret_cast<HMODULE>(&m); }

struct BuiltinProc {
  BuiltinModule* module;
  const char* name;
  FARPROC proc;
};

const BuiltinProc kBuiltinProcs[] = {
    {&kUser32, "SetLayeredWindowAttributes", reinterpret_cast<FARPROC>(&SetLayeredWindowAttributes)},
    {&kMsimg32, "AlphaBlend", reinterpret_cast<FARPROC>(&AlphaBlend)},
};

struct Loaded {
  std::string path;
  int count = 0;
};

struct Registry {
  std::mutex lock;
  std::map<void*, Loaded> modules;
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool endsWithDll(const std::string& s) { return s.size() >= 4 && strcasecmp(s.c_str() + s.size() - 4, ".dll") == 0; }

// The file a module name stands for: as given, else with ".so" in place of ".dll".
std::string existingFile(const std::string& path) {
  if (FileExists(path)) return path;
  if (endsWithDll(path)) {
    const std::string so = path.substr(0, path.size() - 4) + ".so";
    if (FileExists(so)) return so;
  }
  return std::string();
}

}  // namespace

HMODULE LoadLibrary(const char* lpLibFileName) {
  const std::string name = lpLibFileName ? lpLibFileName : "";
  const std::string base = ExtractFileName(name);
  if (sameName(base, "user32.dll") || sameName(base, "user32")) return builtinHandle(kUser32);
  if (sameName(base, "msimg32.dll") || sameName(base, "msimg32")) return builtinHandle(kMsimg32);

  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  std::string file;
  if (name.find('/') == std::string::npos) {
    // A bare name: a module already loaded under that name, then the program folder.
    const std::string soBase = endsWithDll(base) ? base.substr(0, base.size() - 4) + ".so" : base;
    for (const auto& [handle, m] : r.modules) {
      const std::string loadedBase = ExtractFileName(m.path);
      if (sameName(loadedBase, base.c_str()) || sameName(loadedBase, soBase.c_str())) {
        file = m.path;
        break;
      }
    }
    if (file.empty()) file = existingFile(ExtractFilePath(Application->ExeName()) + name);
  } else {
    file = existingFile(name);
  }
  if (file.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A freed module stays mapped: the plugins keep singletons that are never destroyed
  // (their datasets may be released during the exit), which an unmapped module would
  // leave unreachable.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  Loaded& m = r.modules[handle];
  m.path = file;
  ++m.count;
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
  if (!hModule || !lpProcName) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  for (const BuiltinProc& p : kBuiltinProcs)
    if (builtinHandle(*p.module) == hModule && std::string(lpProcName) == p.name) return p.proc;
  if (hModule == builtinHandle(kUser32) || hModule == builtinHandle(kMsimg32)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.modules.count(hModule)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  void* sym = dlsym(hModule, lpProcName);
  if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  if (hLibModule == builtinHandle(kUser32) || hLibModule == builtinHandle(kMsimg32)) return TRUE;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.modules.find(hLibModule);
  if (it == r.modules.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--it->second.count == 0) r.modules.erase(it);
  dlclose(hLibModule);
  return TRUE;
}
