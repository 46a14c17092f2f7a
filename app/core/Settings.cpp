/*
 * Defines the process-wide settings with their defaults and turns the two portal size limits from
 * MiB into bytes.
 */
#include "Settings.h"

std::string Language = "English";
int32_t Lut = 0;
bool UseLinearInter = true;
float SmoothOn = 200.0f;
int32_t VPstart = 3;
int32_t VPCTMR = 3;
int32_t VPOTH = 0;
TColor colAktiveScanline = 0x00FF00;
TColor colScanline = 0x008080;
// Low byte first: red 0xFF, green 0xD7, blue 0x00.
TColor colAnnotationMove = 0x00D7FF;
TColor colAnnotation = 0x2FFFAD;
TColor colTmpRahmen = 0x00FFFF;
int32_t SyncType = 1;
bool SyncCW = false;
bool SyncZoomMove = false;
bool ScoutOrientation4 = false;
bool ScoutAllLines = true;
bool ScoutImageInImage = true;
bool ScoutHidden = false;
bool ScoutScanlinesAllImages = false;
bool RedrawScoutsAsynchrone = true;
std::string ContentKey;
int32_t EdgeDivisor = 12;
int32_t EdgeMatrixBase = 1;

std::string BaseDir;
int32_t MaxDownloads = 10;
int32_t NeverUseProxy = 0;
std::string UpServer;
bool UpAppStart = true;
std::string UpdateKey;
bool AutoLoadFromWP = true;
int32_t MaxFileSizeMB = 4096;
int32_t MaxListSizeMB = 16;
int32_t LowSpeedSeconds = 60;

// A setting of 0 or less counts as 4096. The cast comes before the shift because 4096 << 20 is
// 4294967296, one more than 32 bits hold.
uint64_t MaxPortalFileBytes() { return static_cast<uint64_t>(MaxFileSizeMB > 0 ? MaxFileSizeMB : 4096) << 20; }
uint64_t MaxPortalListBytes() { return static_cast<uint64_t>(MaxListSizeMB > 0 ? MaxListSizeMB : 16) << 20; }
