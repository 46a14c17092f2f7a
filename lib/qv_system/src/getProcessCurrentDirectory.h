#pragma once
#include "TQVString.h"
#include <sys/types.h>

// The current folder of a running process (the own one or another) with a
// trailing '/', read from /proc/<pid>/cwd; the empty text when it cannot be read.
// Never throws.
TQVString getProcessCurrentDirectory(pid_t process);
