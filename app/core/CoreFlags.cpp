/*
 * Defines the core's shared flags with their start values: nothing busy, loaded or aborted, and
 * scrolling set to direction 1.
 */
#include "CoreFlags.h"

bool AbortFlag = false;
bool PathQueueBusy = false;
bool ListLoaded = false;
bool SeriesBusy = false;
bool PortalMode = false;
std::string StartPath;
bool TextMode = false;
int32_t DebugSwitch = 0;
std::string RenderLibName = "CalyxorV.so";
bool ScanDone = false;
bool ForceLayout = false;
bool MaximisedView = false;
int StartupExitStatus = 0;
int32_t ScrollDirection = 1;
std::string PresentPortalFolder;
