#pragma once
// The instance lock (CreateMutex) and its link, the socket through which a second
// start finds the running instance's windows and hands its arguments over. While the
// link is closed, a second start finds no window of the instance.
#include <cstdint>
#include <sys/types.h>

// Keeps the link of the lock taken next closed until OpenInstanceLink: for a holder
// that cannot take arguments yet. Called before CreateMutex.
void HoldInstanceLink();
// Opens the link of the lock this process holds (served once the application runs).
void OpenInstanceLink();

// When the process began, in nanoseconds on the machine's boot clock, as the kernel
// records it (in its ticks, usually 10 ms): the same clock for every process of one
// boot. 0 when unknown.
uint64_t ProcessStartTime(pid_t Pid);
// When the start that sent the copy-data record being handled began: the process start
// of the sender through the link; the present moment on the same clock when no process
// sent it (a record from within) or its start is unknown.
uint64_t HandOverStartTime();
