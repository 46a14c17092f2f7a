#pragma once
/* The records and the drawing surface shared by the 3D library and the viewer. Plain C:
   they cross the library's boundary unchanged. */
#include <stdint.h>

#include "DisplayBitmap.h"

#pragma pack(push, 4)
/* One image of a series handed to the library: 68 bytes. */
typedef struct TMPRImageRecord {
  const TDisplayColor* Palette;   /* 256 colours the series is shown with, or null: grey */
  const TDisplayBitmap* Bitmap;   /* frame 0 of the image; null in reconstructed records */
  uint32_t Reserved;
  float ImagePosition[3];         /* x, y, z in mm */
  float ImageOrientation[6];      /* row direction cosines, then column direction cosines */
  float PixelSpacing[2];          /* between rows, between columns */
  int32_t Selected;               /* 1 for the first record of slot 0 */
} TMPRImageRecord;
#pragma pack(pop)

/* The patient texts of the view: 176 bytes, each text zero-terminated. */
typedef struct TPatientDataBlock {
  char Name[128];
  char BirthDate[24];
  char StudyDate[24];
} TPatientDataBlock;

/* A text the host draws over a frame, in its render window's font. */
typedef struct TD3DText {
  int32_t X, Y;       /* top-left corner in frame pixels */
  uint32_t Color;     /* 0x00RRGGBB */
  char Text[124];     /* UTF-8, zero-terminated */
} TD3DText;

/* The render window as the library sees it. The host fills its part before InitD3D
   and keeps Width and Height current; InitD3D fills the library's part. */
typedef struct TD3DSurface {
  uint32_t Size; /* sizeof(TD3DSurface) */
  void* Host;
  int32_t Width, Height;
  /* Host: shows a frame of 32-bit pixels (blue, green, red, unused) with its texts. */
  void (*Present)(void* host, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                  const TD3DText* texts, int32_t textCount);
  /* Host: asks for a paint (the library draws at the next one). */
  void (*Invalidate)(void* host);
  /* Library: draws the scene at the surface's size and presents it. */
  void (*Paint)(struct TD3DSurface* surface);
  /* Library: mouse and wheel input in frame pixels. */
  void (*Input)(struct TD3DSurface* surface, int32_t kind, int32_t x, int32_t y, int32_t buttons,
                int32_t wheelDelta);
  /* Library: forgets the surface; the host calls it before the window goes. */
  void (*Detach)(struct TD3DSurface* surface);
} TD3DSurface;

enum { D3D_INPUT_PRESS = 1, D3D_INPUT_MOVE = 2, D3D_INPUT_RELEASE = 3, D3D_INPUT_WHEEL = 4 };
enum { D3D_BUTTON_LEFT = 1, D3D_BUTTON_RIGHT = 2, D3D_BUTTON_MIDDLE = 4 };

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(TMPRImageRecord) == 68, "68-byte image records");
static_assert(offsetof(TMPRImageRecord, Palette) == 0 && offsetof(TMPRImageRecord, Bitmap) == 8 &&
                  offsetof(TMPRImageRecord, Reserved) == 16 && offsetof(TMPRImageRecord, ImagePosition) == 20 &&
                  offsetof(TMPRImageRecord, ImageOrientation) == 32 &&
                  offsetof(TMPRImageRecord, PixelSpacing) == 56 && offsetof(TMPRImageRecord, Selected) == 64,
              "image record layout");
static_assert(sizeof(TPatientDataBlock) == 176 && offsetof(TPatientDataBlock, BirthDate) == 128 &&
                  offsetof(TPatientDataBlock, StudyDate) == 152,
              "patient block layout");
#endif
