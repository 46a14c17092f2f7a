#pragma once
// Process descriptors. The header of glibc 2.36 declares them without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
