// Cursors: the standard shapes and our own cursor images.
#include "CursorShapes.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TScreen.h"
#include "WinApi.h"

#include <QCursor>
#include <QFile>
#include <QPixmap>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Keeps every cursor handle this code gives out in one table, where a handle is just a running
// number cast to a pointer. LoadCursor turns a small number into a shared standard shape and a
// name into an XPM file from the cursor folder; both end in add, which stores the QCursor.
// CursorOfHandle reads the table back, and DestroyCursor removes an entry unless it is a standard
// one. TScreen keeps a separate map from cursor numbers to these handles.
struct CursorTable {
  std::map<uintptr_t, QCursor> cursors;
  uintptr_t next = 1;
  std::string folder;
  std::map<WORD, HCURSOR> standard;
};

// Allocated on first use and never deleted, so the table is still there for calls made during
// program exit.
CursorTable& table() {
  static auto* t = new CursorTable;
  return *t;
}

// Numbers start at 1 and are not reused after DestroyCursor, so a handle is never null and a
// destroyed one cannot come to mean another cursor.
HCURSOR add(const QCursor& c) {
  CursorTable& t = table();
  const uintptr_t id = t.next++;
  t.cursors[id] = c;
  return reinterpret_cast<HCURSOR>(id);
}

Qt::CursorShape standardShape(WORD id) {
  switch (id) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_UPARROW: return Qt::UpArrowCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    case IDC_APPSTARTING: return Qt::BusyCursor;
    case IDC_HELP: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

// The hot spot from the values line of an XPM file ("w h colours chars x y").
bool hotSpot(const QByteArray& text, int& x, int& y) {
  // Takes the text between the first two quotes: "32 32 3 1 5 7" gives x = 5 and y = 7, while four
  // values give false. With five values x is already written, so the caller resets both on false.
  const int open = text.indexOf('"');
  const int close = open < 0 ? -1 : text.indexOf('"', open + 1);
  if (close < 0) return false;
  const QByteArray values = text.mid(open + 1, close - open - 1);
  int w = 0, h = 0, n = 0, cpp = 0;
  return std::sscanf(values.constData(), "%d %d %d %d %d %d", &w, &h, &n, &cpp, &x, &y) == 6;
}

std::string folder() {
  CursorTable& t = table();
  if (!t.folder.empty()) return t.folder;
  return ExtractFilePath(Application->ExeName()) + "cursors";
}

}  // namespace

namespace uidetail {

QCursor CursorOfHandle(HCURSOR handle, bool& found) {
  CursorTable& t = table();
  auto it = t.cursors.find(reinterpret_cast<uintptr_t>(handle));
  found = it != t.cursors.end();
  return found ? it->second : QCursor();
}

}  // namespace uidetail

// An empty folder brings back the default beside the executable.
void SetCursorFolder(const std::string& Folder) { table().folder = Folder; }

HCURSOR LoadCursorFromFile(const std::string& FileName) {
  QFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::ReadOnly)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const QByteArray text = file.readAll();
  QPixmap pixmap;
  // Tried as XPM by name first, then with Qt detecting the format from the data.
  if (!pixmap.loadFromData(text, "XPM") && !pixmap.loadFromData(text)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  int x = -1, y = -1;
  if (!hotSpot(text, x, y)) x = y = -1;  // Qt takes the centre
  return add(QCursor(pixmap, x, y));
}

HCURSOR LoadCursor(HINSTANCE, const char* lpCursorName) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(lpCursorName);
  // Below 0x10000 the pointer is a number, not text, so this test must come before a string is
  // built from it. A null name is number 0 and gets the arrow.
  if (value < 0x10000) {
    CursorTable& t = table();
    const WORD id = static_cast<WORD>(value);
    auto it = t.standard.find(id);
    if (it != t.standard.end()) return it->second;
    // Remembered by id, so a second load returns the same handle.
    return t.standard[id] = add(QCursor(standardShape(id)));
  }
  // Resource names are looked up without regard to case.
  const std::string name = lpCursorName;
  // File names may be case-sensitive, so three spellings are tried and the first that loads wins.
  for (const std::string& candidate : {UpperCase(name), LowerCase(name), name})
    if (HCURSOR c = LoadCursorFromFile(folder() + "/" + candidate + ".xpm")) return c;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

BOOL DestroyCursor(HCURSOR hCursor) {
  CursorTable& t = table();
  for (const auto& [id, h] : t.standard)
    if (h == hCursor) return TRUE;  // shared standard cursors stay
  return t.cursors.erase(reinterpret_cast<uintptr_t>(hCursor)) ? TRUE : FALSE;
}

HCURSOR TScreen::Cursors(TCursor Index) const {
  auto it = FCursors.find(Index);
  return it == FCursors.end() ? nullptr : it->second;
}

// A null handle removes the entry. The handle replaced is not destroyed.
void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  if (Handle)
    FCursors[Index] = Handle;
  else
    FCursors.erase(Index);
}
