#pragma once
// The instance lock (CreateMutex) and its link, the socket through which a second
// start finds the running instance's windows and hands its arguments over. While the
// link is closed, a second start finds no window of the instance.

// Keeps the link of the lock taken next closed until OpenInstanceLink: for a holder
// that cannot take arguments yet. Called before CreateMutex.
void HoldInstanceLink();
// Opens the link of the lock this process holds (served once the application runs).
void OpenInstanceLink();
