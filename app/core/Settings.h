#pragma once
// The settings of qorbo.ini as process-wide values, each named like its key. They
// hold the start-up defaults until LoadSettings (TSettingsFile) reads the file.
#include "GdiTypes.h"

#include <cstdint>
#include <string>

// [ViewerSettings]
extern std::string Language;        // read and kept; the language table stays German
extern int32_t Lut;                 // 0: lookup-table index 1 at start-up, else 0
extern bool UseLinearInter;         // smoothing by linear interpolation
extern float SmoothOn;              // zoom percentage from which images are smoothed
extern int32_t VPstart;             // layout code of every monitor at start-up (at most 3)
extern int32_t VPCTMR;              // layout code for CT and MR studies (at most 3)
extern int32_t VPOTH;               // layout code for other studies (at most 3)
extern TColor colAktiveScanline;    // colours: red in the low byte, then green, then blue
extern TColor colScanline;
extern TColor colAnnotationMove;
extern TColor colAnnotation;
extern TColor colTmpRahmen;
extern int32_t SyncType;            // 1: linked viewports follow by slice location
extern bool SyncCW;
extern bool SyncZoomMove;
extern bool ScoutOrientation4;
extern bool ScoutAllLines;
extern bool ScoutImageInImage;
extern bool ScoutHidden;
extern bool ScoutScanlinesAllImages;
extern bool RedrawScoutsAsynchrone;
extern std::string ContentKey;      // EncryptionKey: never traced or shown
extern int32_t EdgeDivisor;
extern int32_t EdgeMatrixBase;

// [WebPortal]
extern std::string BaseDir;         // base folder of portal downloads and dirs.txt
extern int32_t MaxDownloads;        // downloaded folders kept; 0 = all deleted on close
extern int32_t NeverUseProxy;
extern std::string UpServer;        // base address of the online update; empty = none
extern bool UpAppStart;
extern std::string UpdateKey;       // Ed25519 key of the update signatures: base64 of its DER form
extern bool AutoLoadFromWP;
extern int32_t MaxFileSizeMB;       // largest portal file in MiB (1 MiB = 1048576 bytes); above 0
extern int32_t MaxListSizeMB;       // largest portal index file (and delList answer) in MiB; above 0
extern int32_t LowSpeedSeconds;     // a portal transfer below 1 KiB/s for this long fails; above 0

// MaxFileSizeMB in bytes.
uint64_t MaxPortalFileBytes();
// MaxListSizeMB in bytes.
uint64_t MaxPortalListBytes();
// The most lines a portal index file may have.
constexpr int32_t MaxPortalListLines = 100000;
