#pragma once
// The Qt cursor of a cursor number. Internal to platform/ui.
#include "TScreen.h"

#include <QCursor>

namespace uidetail {
// The registered cursor of the number, else its standard shape.
QCursor CursorShape(TCursor Cursor);
// The cursor behind a handle from LoadCursor.
QCursor CursorOfHandle(HCURSOR handle, bool& found);
}
