/*
 * Keeps the GDI objects of the process in one table and hands out their numeric ids as handles.
 * The first use builds the table together with its stock objects. Adding, deleting and counting
 * take the mutex, while a lookup first tries a small cache of its own thread and locks only on a
 * miss. Each real deletion moves a generation counter, which voids what the threads have cached.
 * The rest supplies the built-in palettes and remembers measured text widths for a resolved font.
 */
#include "GdiObject.h"

#include <QFontMetricsF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> objects;
  uintptr_t next = 0x1000;  // object ids are multiples of 8; context ids are not
  // Borrowed pointers; the map owns the objects. Indices without a stock object stay null.
  GdiObject* stock[DEFAULT_GUI_FONT + 1] = {};
  GdiObject* defaultBitmap = nullptr;
  // Moves on whenever an object goes: ids are never given out twice, so what a
  // thread found before stays valid while it stands.
  std::atomic<uint64_t> generation{0};
};

// The objects a thread found last, by id.
struct Found {
  // Zero marks an unused slot; find turns null handles away before it looks here.
  uintptr_t id = 0;
  GdiObject* object = nullptr;
  uint64_t generation = 0;
};
// Ids grow by 8, so 16 objects made in a row fall into 16 different slots. 0x1008 and 0x1088 share
// slot 1 and displace each other, which costs a locked lookup but not a wrong answer.
constexpr size_t kFound = 16;
thread_local Found found[kFound];

// The caller holds the mutex or is still building the table. The raw pointer stays good when the
// map grows, since the map moves the owning pointers and not the objects.
GdiObject* addLocked(Table& t, std::unique_ptr<GdiObject> object) {
  // Raised before use, so the first id is 0x1008.
  uintptr_t id = (t.next += 8);
  object->handle = reinterpret_cast<HGDIOBJ>(id);
  GdiObject* raw = object.get();
  t.objects.emplace(id, std::move(object));
  return raw;
}

GdiObject* makeStock(Table& t, GdiKind kind) {
  GdiObject* o = addLocked(t, std::make_unique<GdiObject>(kind));
  o->stock = true;
  return o;
}

void fillStock(Table& t) {
  auto brush = [&](int index, COLORREF c, UINT style) {
    GdiObject* o = makeStock(t, GdiKind::Brush);
    o->color = c;
    o->brushStyle = style;
    t.stock[index] = o;
  };
  brush(WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID);
  brush(LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID);
  brush(GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID);
  brush(DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID);
  brush(BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID);
  brush(NULL_BRUSH, 0, BS_NULL);
  auto pen = [&](int index, COLORREF c, DWORD style) {
    GdiObject* o = makeStock(t, GdiKind::Pen);
    o->color = c;
    o->penStyle = style;
    t.stock[index] = o;
  };
  pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
  pen(BLACK_PEN, 0, PS_SOLID);
  pen(NULL_PEN, 0, PS_NULL);
  for (int index : {ANSI_VAR_FONT, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    GdiObject* o = makeStock(t, GdiKind::Font);
    // Positive is a cell height and negative a character height, so these two sizes measure
    // different things.
    o->font.lfHeight = index == SYSTEM_FONT ? 16 : -11;
    o->font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
    std::snprintf(o->font.lfFaceName, LF_FACESIZE, "%s",
                  index == SYSTEM_FONT ? "System" : "MS Sans Serif");
    t.stock[index] = o;
  }
  GdiObject* pal = makeStock(t, GdiKind::Palette);
  pal->entries = DefaultPaletteEntries();
  t.stock[DEFAULT_PALETTE] = pal;
  t.defaultBitmap = makeStock(t, GdiKind::Bitmap);
  t.defaultBitmap->image = QImage(1, 1, QImage::Format_Mono);
  t.defaultBitmap->image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // A new QImage has undefined pixels; index 0 makes this one black.
  t.defaultBitmap->image.fill(0);
}

Table& table() {
  // The language runs this initialiser once even when threads race for it, so fillStock needs no
  // lock.
  static Table* t = [] {
    auto* created = new Table;  // lives to the end of the process, like the system's objects
    fillStock(*created);
    return created;
  }();
  return *t;
}

}  // namespace

HGDIOBJ GdiTable::add(std::unique_ptr<GdiObject> object) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return addLocked(t, std::move(object))->handle;
}

GdiObject* GdiTable::find(HGDIOBJ handle) {
  if (!handle) return nullptr;
  Table& t = table();
  const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
  const uint64_t generation = t.generation.load(std::memory_order_acquire);
  Found& last = found[(id >> 3) % kFound];
  // The id alone is not enough: after a deletion the cached pointer may be dangling, and the
  // changed generation forces a fresh lookup.
  if (last.id == id && last.generation == generation) return last.object;
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(id);
  if (it == t.objects.end()) return nullptr;
  // Relaxed order is enough here, as the counter moves only under the mutex held now.
  last = Found{id, it->second.get(), t.generation.load(std::memory_order_relaxed)};
  return it->second.get();
}

GdiObject* GdiTable::find(HGDIOBJ handle, GdiKind kind) {
  GdiObject* o = find(handle);
  return o && o->kind == kind ? o : nullptr;
}

bool GdiTable::remove(HGDIOBJ handle) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  // Reports success but keeps the object, so callers may delete stock handles like their own.
  if (it->second->stock) return true;
  if (it->second->selections > 0) return false;
  t.objects.erase(it);
  // Follows the erase under the same lock, so an entry cached from now on carries the new number.
  // Refused deletions leave the caches valid.
  t.generation.fetch_add(1, std::memory_order_release);
  return true;
}

GdiObject* GdiTable::stock(int index) {
  // An index within range can still give nullptr, for example 9.
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  return table().stock[index];
}

GdiObject* GdiTable::defaultBitmap() { return table().defaultBitmap; }

size_t GdiTable::liveCount() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  size_t n = 0;
  for (const auto& entry : t.objects)
    if (!entry.second->stock) ++n;
  return n;
}

const std::vector<PALETTEENTRY>& DefaultPaletteEntries() {
  static const std::vector<PALETTEENTRY> entries = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
      {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
      {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
      {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
      {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  return entries;
}

const std::vector<PALETTEENTRY>& HalftonePaletteEntries() {
  static const std::vector<PALETTEENTRY> entries = [] {
    std::vector<PALETTEENTRY> e;
    // Steps of 51 reach exactly 255 at 5. The colour r, g, b lands at index 36r + 6g + b, so the
    // cube fills 0 to 215.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          e.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
    // Greys between the cube's six: every step of 6 that the cube lacks.
    for (int v = 6; e.size() < 256; v += 6)
      if (v % 51 != 0) e.push_back({BYTE(v), BYTE(v), BYTE(v), 0});
    // The greys end at 252: 42 steps of 6, less 102 and 204, which the cube has, give 40, and 216
    // + 40 = 256.
    return e;
  }();
  return entries;
}

int GdiObject::Resolved::advance(const QString& text) const {
  constexpr int kCachedAdvances = 1024;  // the cache starts again beyond
  auto found = advances.constFind(text);
  if (found != advances.constEnd()) return *found;
  // Empties the whole cache instead of choosing an entry to drop, which bounds memory when texts
  // keep changing.
  if (advances.size() >= kCachedAdvances) advances.clear();
  const int width = metrics.horizontalAdvance(text);
  advances.insert(text, width);
  return width;
}

int GdiObject::Resolved::reach(const QString& text) const {
  constexpr int kCachedReaches = 1024;  // the cache starts again beyond
  auto found = reaches.constFind(text);
  if (found != reaches.constEnd()) return *found;
  if (reaches.size() >= kCachedReaches) reaches.clear();
  // The whole-pixel advance may round down: 20.3 gives 20, while the glyphs touch a 21st pixel, so
  // the result is 21. The maximum keeps the reach from falling below the advance.
  const int width = std::max(advance(text), static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))));
  reaches.insert(text, width);
  return width;
}
