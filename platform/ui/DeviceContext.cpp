// A device context: its handle, the selected objects, its state and clipping.
#include "DeviceContextImpl.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

using namespace uidetail;

namespace {

// Device contexts by handle. Ids are never given out twice, so the last handle a
// thread looked up stays valid until a context goes (the generation moves on).
struct DcTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, DeviceContext*> contexts;
  // The constructor adds 8 before use, so the first handle is 0x100C and the next 0x1014, both 4
  // past a multiple of 8.
  uintptr_t next = 0x1004;  // ids 4 apart from the GDI object ids (multiples of 8)
  // Moves on only when a context is destroyed; a new context cannot make a remembered lookup
  // wrong.
  std::atomic<uint64_t> generation{0};
};

// The last successful lookup of one thread. The starting id 0 never matches, because FromHandle
// turns null away first.
struct LastContext {
  uintptr_t id = 0;
  DeviceContext* context = nullptr;
  uint64_t generation = 0;
};
thread_local LastContext lastContext;

DcTable& dcTable() {
  static DcTable* t = new DcTable;
  return *t;
}

}  // namespace

// Fills the state with stock objects, takes a hold on each, and enters the table last, so other
// threads can find the context only once its state is set. Only a memory context starts with a
// bitmap, and its image points into that bitmap.
DeviceContext::DeviceContext(Kind kind) : d(std::make_unique<Impl>()) {
  d->self = this;
  d->kind = kind;
  d->st.pen = GdiTable::stock(BLACK_PEN);
  d->st.brush = GdiTable::stock(WHITE_BRUSH);
  d->st.font = GdiTable::stock(SYSTEM_FONT);
  d->st.palette = GdiTable::stock(DEFAULT_PALETTE);
  if (kind == Kind::Memory) {
    d->st.bitmap = GdiTable::defaultBitmap();
    d->image = &d->st.bitmap->image;
  }
  d->st.holdAll();
  DcTable& t = dcTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t id = (t.next += 8);
  d->handle = reinterpret_cast<HDC>(id);
  t.contexts.emplace(id, this);
}

// The attachment goes first, while the handle and state still exist. The handle then leaves the
// table before the objects are dropped. Each saved state has its own holds, so each is dropped as
// well.
DeviceContext::~DeviceContext() {
  d->painter = nullptr;
  d->attachment.reset();
  {
    DcTable& t = dcTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.contexts.erase(reinterpret_cast<uintptr_t>(d->handle));
    // Makes the remembered lookup of every thread miss, even for other contexts; those are found
    // again in the map and remembered anew.
    t.generation.fetch_add(1, std::memory_order_release);
  }
  d->st.dropAll();
  for (const DcState& s : d->saved) s.dropAll();
}

HDC DeviceContext::Handle() const { return d->handle; }

// Answers a repeated lookup without the mutex when both the id and the generation match. Otherwise
// it searches the map under the lock. A failed search leaves the remembered entry as it was.
DeviceContext* DeviceContext::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  DcTable& t = dcTable();
  const uintptr_t id = reinterpret_cast<uintptr_t>(dc);
  const uint64_t generation = t.generation.load(std::memory_order_acquire);
  LastContext& last = lastContext;
  if (last.id == id && last.generation == generation) return last.context;
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.contexts.find(id);
  if (it == t.contexts.end()) return nullptr;
  // The generation is read again under the mutex, which the destructor also holds when it changes
  // it, so the stored pair belongs together. That is why relaxed order is enough here.
  last = LastContext{id, it->second, t.generation.load(std::memory_order_relaxed)};
  return it->second;
}

// The selected bitmap stays selected; only the drawing target changes. The kind also decides
// whether Select accepts a bitmap later.
void DeviceContext::BindImage(QImage* image, Kind kind) {
  d->image = image;
  d->painter = nullptr;
  d->kind = kind;
}

// Image and painter exclude each other, so binding one clears the other. A dpi of zero or less
// becomes 96.
void DeviceContext::BindPainter(QPainter* painter, int width, int height, int dpi, Kind kind) {
  d->image = nullptr;
  d->painter = painter;
  d->pw = width;
  d->ph = height;
  d->pdpi = dpi > 0 ? dpi : 96;
  d->kind = kind;
}

// Falls back to the selected bitmap's image, or to no target if there is none. The kind set by the
// last binding remains.
void DeviceContext::Unbind() {
  d->image = d->st.bitmap ? &d->st.bitmap->image : nullptr;
  d->painter = nullptr;
}

QImage* DeviceContext::Image() const { return d->image; }
QPainter* DeviceContext::Painter() const { return d->painter; }
DeviceContext::Kind DeviceContext::DeviceKind() const { return d->kind; }
int DeviceContext::Width() const { return d->width(); }
int DeviceContext::Height() const { return d->height(); }
int DeviceContext::Dpi() const {
  if (d->painter) return d->pdpi;
  if (d->page) return d->page->dpiX;
  return 96;
}
// The page comes first here, even with a painter bound, while Dpi asks the painter first.
int DeviceContext::DpiY() const { return d->page ? d->page->dpiY : Dpi(); }

void DeviceContext::SetPage(const PageGeometry& page) { d->page = std::make_unique<PageGeometry>(page); }
const DeviceContext::PageGeometry* DeviceContext::Page() const { return d->page.get(); }
void DeviceContext::Attach(std::unique_ptr<Attachment> attachment) { d->attachment = std::move(attachment); }
DeviceContext::Attachment* DeviceContext::Attached() const { return d->attachment.get(); }

// Replaces the selected object of the same kind and returns the old one's handle. An unknown
// handle, or a bitmap outside a memory context, changes nothing and returns null. For a region the
// result is no object but the region kind of SelectClip, cast to a handle.
HGDIOBJ DeviceContext::Select(HGDIOBJ object) {
  GdiObject* o = GdiTable::find(object);
  if (!o) return nullptr;
  GdiObject** slot = nullptr;
  switch (o->kind) {
    case GdiKind::Pen: slot = &d->st.pen; break;
    case GdiKind::Brush: slot = &d->st.brush; break;
    case GdiKind::Font: slot = &d->st.font; break;
    case GdiKind::Palette: return SelectPalette(static_cast<HPALETTE>(object));
    case GdiKind::Bitmap:
      if (d->kind != Kind::Memory) return nullptr;
      slot = &d->st.bitmap;
      break;
    case GdiKind::Region: {
      QRegion r = o->region;
      return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClip(&r)));
    }
  }
  GdiObject* old = *slot;
  // The new object is held before the old one is dropped, so selecting the object already selected
  // never leaves it without this hold.
  hold(o);
  *slot = o;
  drop(old);
  // The target must follow the bitmap, or drawing would go on into the old image. This also ends a
  // painter binding.
  if (o->kind == GdiKind::Bitmap) {
    d->image = &o->image;
    d->painter = nullptr;
  }
  return old ? old->handle : nullptr;
}

HGDIOBJ DeviceContext::Current(UINT objectType) const {
  GdiObject* o = nullptr;
  switch (objectType) {
    case OBJ_PEN: o = d->st.pen; break;
    case OBJ_BRUSH: o = d->st.brush; break;
    case OBJ_FONT: o = d->st.font; break;
    case OBJ_PAL: o = d->st.palette; break;
    case OBJ_BITMAP: o = d->st.bitmap; break;
    default: break;
  }
  return o ? o->handle : nullptr;
}

HPALETTE DeviceContext::SelectPalette(HPALETTE palette) {
  GdiObject* o = GdiTable::find(palette, GdiKind::Palette);
  if (!o) return nullptr;
  GdiObject* old = d->st.palette;
  hold(o);
  d->st.palette = o;
  drop(old);
  return old ? static_cast<HPALETTE>(old->handle) : nullptr;
}

GdiObject* DeviceContext::SelectedBrush() const { return d->st.brush; }
GdiObject* DeviceContext::SelectedPalette() const { return d->st.palette; }

// The saved copy takes over the holds of the current state, and holdAll takes new ones for the
// live state. Returns the new depth, so the first save gives 1.
int DeviceContext::Save() {
  d->saved.push_back(d->st);
  d->st.holdAll();
  return int(d->saved.size());
}

bool DeviceContext::Restore(int saved) {
  int n = int(d->saved.size());
  // Negative numbers count back from the newest: with three saved states -1 becomes 3 and -3
  // becomes 1. Zero and anything out of range fail without a change.
  if (saved < 0) saved = n + 1 + saved;
  if (saved < 1 || saved > n) return false;
  DcState restored = d->saved[size_t(saved - 1)];
  // Held before the saved copies are dropped, since those may have the last holds on these
  // objects. The chosen level and all above it are then removed.
  restored.holdAll();
  for (int i = saved - 1; i < n; ++i) d->saved[size_t(i)].dropAll();
  d->saved.resize(size_t(saved - 1));
  d->st.dropAll();
  d->st = restored;
  // The restored state may name another bitmap, so the image pointer is set again. A bound painter
  // stays the target.
  if (d->kind == Kind::Memory && d->st.bitmap && !d->painter) d->image = &d->st.bitmap->image;
  return true;
}

// The swap leaves the previous colour in the parameter, which is returned; the other setters built
// on swap work the same way.
COLORREF DeviceContext::SetTextColor(COLORREF c) { std::swap(c, d->st.text); return c; }
COLORREF DeviceContext::TextColor() const { return d->st.text; }
COLORREF DeviceContext::SetBkColor(COLORREF c) { std::swap(c, d->st.bk); return c; }
COLORREF DeviceContext::BkColor() const { return d->st.bk; }
int DeviceContext::SetBkMode(int mode) {
  // An unknown mode returns 0 and leaves the current one in force.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  std::swap(mode, d->st.bkMode);
  return mode;
}
int DeviceContext::BkMode() const { return d->st.bkMode; }
UINT DeviceContext::SetTextAlign(UINT align) { std::swap(align, d->st.align); return align; }
UINT DeviceContext::TextAlign() const { return d->st.align; }

POINT DeviceContext::SetOrigin(POINT origin) {
  POINT old{d->st.origin.x(), d->st.origin.y()};
  d->st.origin = QPoint(origin.x, origin.y);
  return old;
}
POINT DeviceContext::Origin() const { return POINT{d->st.origin.x(), d->st.origin.y()}; }
POINT DeviceContext::SetBrushOrigin(POINT origin) {
  POINT old{d->st.brushOrg.x(), d->st.brushOrg.y()};
  d->st.brushOrg = QPoint(origin.x, origin.y);
  return old;
}
int DeviceContext::SetStretchMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  std::swap(mode, d->st.stretchMode);
  return mode;
}
POINT DeviceContext::MoveTo(int x, int y) {
  POINT old{d->st.pos.x(), d->st.pos.y()};
  d->st.pos = QPoint(x, y);
  return old;
}
POINT DeviceContext::Position() const { return POINT{d->st.pos.x(), d->st.pos.y()}; }

namespace {
int regionKind(const QRegion& r) {
  return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

// The clip is kept in device coordinates, so the logical rectangle is moved by the origin first:
// with origin (10, 20), a corner at (0, 0) lands on (10, 20). Without a clip so far, the whole
// surface is the starting region.
int DeviceContext::IntersectClip(const RECT& r) {
  QRect dr = toQRect(r.left, r.top, r.right, r.bottom).translated(d->st.origin);
  QRegion base = d->st.clipped ? d->st.clip : QRegion(0, 0, d->width(), d->height());
  d->st.clip = base & QRegion(dr);
  d->st.clipped = true;
  return regionKind(d->st.clip);
}

int DeviceContext::ExcludeClip(const RECT& r) {
  QRect dr = toQRect(r.left, r.top, r.right, r.bottom).translated(d->st.origin);
  QRegion base = d->st.clipped ? d->st.clip : QRegion(0, 0, d->width(), d->height());
  d->st.clip = base.subtracted(QRegion(dr));
  // The flag tells an empty clip, which lets nothing through, from no clip at all.
  d->st.clipped = true;
  return regionKind(d->st.clip);
}

// The region is taken as it is, in device coordinates, without adding the origin. Null removes the
// clip.
int DeviceContext::SelectClip(const QRegion* deviceRegion) {
  if (!deviceRegion) {
    d->st.clipped = false;
    d->st.clip = QRegion();
    return SIMPLEREGION;
  }
  d->st.clip = *deviceRegion;
  d->st.clipped = true;
  return regionKind(d->st.clip);
}

int DeviceContext::ClipBox(RECT* r) const {
  Clip c = d->clip();
  QRect b = c.region.boundingRect().translated(-d->st.origin);
  // QRect's right() is one less than left plus width, so the exclusive RECT edges are computed
  // from the size.
  if (r) *r = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return regionKind(c.region);
}

COLORREF DeviceContext::Resolve(COLORREF c) const { return d->resolve(c); }
