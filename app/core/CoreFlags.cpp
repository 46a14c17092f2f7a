#include "CoreFlags.h"

bool AbortFlag = false;
bool PathQueueBusy = false;
bool ListLoaded = false;
bool SeriesBusy = false;
bool PortalMode = false;
std::string StartPath;
