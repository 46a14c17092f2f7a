#pragma once
// The Qt cursor of a cursor number. Internal to platform/ui.
#include "TScreen.h"

#include <QCursor>

namespace uidetail {
QCursor CursorShape(TCursor Cursor);
}
