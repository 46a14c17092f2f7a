#pragma once
#include "TQVString.h"

// The per-user folder for lock files, pipes and sockets:
// $XDG_RUNTIME_DIR/xlumo when XDG_RUNTIME_DIR is set (absolute), else /tmp/xlumo-<uid>.
// Created with mode 0700 when missing. Returns the path without a trailing '/', or
// the empty text unless lstat shows a real folder owned by this user with mode 0700.
TQVString getRuntimeFolder();
