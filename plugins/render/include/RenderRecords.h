#pragma once
/* Records and entry types shared by the rendering library (CalyxorV.so,
 * Calyxor0.so) and the program that binds it by name. Plain C types only;
 * texts are UTF-8 and always zero-terminated. */
#include <stddef.h>
#include <stdint.h>

#include "DisplayBitmap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the entries: 0 or more for success, negative for a failure. */
#define RL_OK 0
#define RL_ERR_ARGUMENT (-1)      /* null pointer, bad size or index */
#define RL_ERR_NOT_DICOM (-2)     /* the bytes hold no readable DICOM data */
#define RL_ERR_ABSENT (-3)        /* the element is not in the file */
#define RL_ERR_NOT_TEXT (-4)      /* the element has no text form (binary, sequence) */
#define RL_ERR_NO_PIXELS (-5)     /* no pixel data, or pixel data that cannot be decoded */
#define RL_ERR_FRAME (-6)         /* the frame index is outside the file's frames */
#define RL_ERR_MEMORY (-7)
#define RL_ERR_TOO_LONG (-9)      /* a table longer than the caller's area */
#define RL_ERR_FILE (-10)         /* a file named to the library cannot be read */
#define RL_ERR_INTERNAL (-11)     /* anything else that went wrong inside */
/* The one negative result that still leaves a usable display bitmap: the
 * frame's pixel data ends early (a truncated file); the missing part is black. */
#define RL_WARN_INCOMPLETE (-101)

/* Flag of P_GetDOHeaderInfoEx: the check of a whole file. The bytes are read for
 * this call alone (no parse is kept in the handle and nothing shared is touched,
 * so any thread may ask for a handle of its own), and the result is
 * RL_WARN_INCOMPLETE when the data end before their declared lengths, or when an
 * image's header stands without its pixel data; the header is filled all the same. */
#define RL_HEADER_CHECK_WHOLE 0x1

/* A dataset handle: the bytes of one whole DICOM file (or its first bytes) and
 * a slot for the library's parse. The caller owns the bytes and keeps them
 * unchanged while the parse exists; the library creates the parse on first use
 * and P_FreeOffisDataset releases it. A parse made from other bytes or another
 * size than the handle now names is dropped and made anew. */
typedef struct TDatasetHandle {
  const uint8_t* Bytes;
  uint64_t Size;
  void* Parse;
} TDatasetHandle;

/* The header of one image, filled by P_GetDOHeaderInfoEx. */
typedef struct THeaderInfo {
  char PatientID[129];
  char PatientName[325];      /* the whole name, components separated by '^' */
  char LastName[129];         /* family name (first component) */
  char FirstName[129];        /* given name (second component) */
  char Sex[17];
  char BirthDate[17];         /* dd.mm.yyyy when the file gives yyyymmdd */
  char Modality[17];
  char StudyDescription[129];
  char StudyDate[17];         /* dd.mm.yyyy when the file gives yyyymmdd */
  int16_t HeaderValue;        /* Acquisition Number (0020,0012), 0 when absent */
  float ImageNumber;          /* Instance Number (0020,0013) */
  int32_t Columns;            /* bitmap width */
  int32_t Rows;               /* bitmap height */
  int32_t BitsAllocated;      /* (0028,0100); 16 selects the PET default window */
} THeaderInfo;

/* Window of an image, handed to PV_DO2LEAD and P_ChangeCW. */
typedef struct TWindowParams {
  int32_t FirstConversion;    /* callers set 1 before a frame's first conversion */
  int32_t Centre;
  int32_t Width;
  int32_t IsCR;               /* 1 when the modality is CR; not used by the library */
  uint8_t HasVoiLut;          /* 1: VoiLutData holds a VOI lookup table */
  int32_t VoiLutKind;         /* 2 */
  int32_t VoiLutCount;        /* entries in VoiLutData */
  int32_t VoiLutBits;         /* bits per entry */
  uint16_t* VoiLutData;       /* heap block of (count + 1) 16-bit entries, owned by the record */
} TWindowParams;

/* Kinds reported in TConvertParams.Kind. */
#define RL_KIND_GREY 16
#define RL_KIND_COLOUR 24
/* Flag bit 2: the library re-converts in the orientation and inversion that the
 * display bitmap carries, so callers replay no transform after P_ChangeCW.
 * The library sets it and clears bits 0 and 8; other bits stay. */
#define RL_FLAG_KEEPS_ORIENTATION 0x4
#define RL_FLAG_BIT0 0x1
#define RL_FLAG_BIT8 0x100
/* Flag bit 12, set by the caller: the bitmap handed in is initialised but not
 * allocated, and its width and height are the size wanted. A plain grey frame
 * (native, one sample, MONOCHROME1/2, no LUT, no overlay) then comes back
 * resampled to that size (linear), with the display table applied and a grey
 * ramp as colours, without the whole frame being made; any other frame comes
 * back whole, as without the bit. The library keeps the bit. */
#define RL_FLAG_REDUCED 0x1000

/* Conversion of one frame, handed to PV_DO2LEAD and P_ChangeCW. */
typedef struct TConvertParams {
  /* The orientation of the image's first frame as its last conversion found it
   * (see TDisplayBitmap): P_ChangeCW of frame 0 records it here and gives the
   * later frames the same one. Callers clear the three bytes before converting
   * a newly loaded image. */
  uint8_t Rotation;
  uint8_t Mirrored;
  uint8_t Inverted;
  uint8_t Reserved;
  int32_t Kind;               /* RL_KIND_GREY or RL_KIND_COLOUR */
  int32_t Flags;
  int32_t Frame;              /* 0-based index of the frame to convert */
} TConvertParams;

/* A density measurement over a rectangle of image pixels (rows from the top). */
typedef struct TDensityRecord {
  int32_t Left;
  int32_t Top;
  int32_t Kind;               /* callers set 1 */
  int32_t Width;
  int32_t Height;
  int32_t Count;              /* pixels measured */
  float Mean;
  int32_t Reserved;
  int32_t Minimum;
  int32_t Maximum;
} TDensityRecord;

/* The geometry of an image plane: Image Position (Patient), Image Orientation
 * (Patient) (row cosines, then column cosines) and the pixel spacing between
 * rows and between columns, in millimetres. */
typedef struct TImageGeometry {
  float Position[3];
  float Orientation[6];
  float SpacingRow;
  float SpacingColumn;
} TImageGeometry;

/* Scout lines: the image drawn on (target) and the image whose plane is drawn
 * (reference). The layout is byte for byte the one callers fill; the values
 * callers store in the marker fields are constants the library does not read. */
typedef struct TScoutTarget {
  int32_t Marker0;            /* 1 */
  int32_t Marker1;            /* 2 */
  int16_t Marker2;            /* 2 */
  int16_t Reserved0[3];
  int32_t HighlightWidth;     /* width of the target's first frame bitmap, or 0 */
  int32_t HighlightHeight;    /* its height, or 0 */
  int32_t Marker3;            /* 1 */
  int32_t Reserved1[2];
  char Modality[8];           /* "MR" */
  char Text0[256];            /* "1" */
  char Text1[256];            /* "1" */
  int32_t SeriesNumber;
  int32_t Reserved2[2];
  int16_t Reserved3;
  int16_t Marker4;            /* 1 */
  int32_t HeaderValue;
  int16_t Marker5;            /* 1 */
  int16_t Marker6;            /* 1 */
  int32_t ImageNumber;
  TImageGeometry Geometry;
  int16_t Rows;
  int16_t Columns;
  uint8_t Reserved4[16];
  uint8_t Marker7;            /* 1 */
  uint8_t Marker8;            /* 1 */
} TScoutTarget;

typedef struct TScoutReference {
  int32_t Marker0;            /* 1 */
  int32_t Reserved0[2];
  char Modality[8];           /* "MR" */
  char Text0[256];            /* "1" */
  char Text1[256];            /* "2" */
  int32_t SeriesNumber;
  int32_t Reserved1;
  int32_t Marker1;            /* 1 */
  int16_t Reserved2[2];
  int32_t HeaderValue;
  int16_t Marker2;            /* -1 */
  int16_t Marker3;            /* 1 */
  int32_t ImageNumber;
  TImageGeometry Geometry;
  int16_t Rows;
  int16_t Columns;
  uint8_t Reserved3[16];
  uint8_t Marker4;            /* 1 */
  uint8_t Marker5;            /* 1 */
} TScoutReference;

#define RL_SCOUT_REFERENCE_OFFSET 115260
typedef struct TScoutLineRecord {
  TScoutTarget Target;
  uint8_t Gap[RL_SCOUT_REFERENCE_OFFSET - sizeof(TScoutTarget)];
  TScoutReference Reference;
} TScoutLineRecord;

/* The device context of P_AddScanLines: draws one solid, aliased line in a
 * COLORREF colour (0x00BBGGRR) and width, in the target's pixels. */
typedef struct TScanLineSink {
  void* Context;
  void (*DrawLine)(void* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                   int32_t width);
} TScanLineSink;

/* The entries, bound by these names. */
typedef int16_t (*P_GetDOHeaderInfoEx_t)(TDatasetHandle* dataset, THeaderInfo* header, int32_t flags);
typedef int16_t (*PV_DO2LEAD_t)(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                                TWindowParams* window);
typedef int16_t (*P_ChangeCW_t)(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                                TWindowParams* window);
typedef int16_t (*P_GetDOString_t)(TDatasetHandle* dataset, uint16_t group, uint16_t element, char* buffer,
                                   int32_t size);
/* table: an area of 100,000 bytes, at most 50,000 entries. */
typedef int16_t (*P_GetDOSeq_t)(TDatasetHandle* dataset, uint16_t group, uint16_t element, int32_t item,
                                uint16_t* table, int32_t* count, int32_t* bits);
typedef int16_t (*P_GetDOInt_t)(TDatasetHandle* dataset, uint16_t group, uint16_t element, int32_t* value);
typedef int16_t (*P_Density_t)(TDatasetHandle* dataset, TConvertParams* convert, TWindowParams* window,
                               TDensityRecord* density);
typedef int16_t (*P_IsScout_t)(TDatasetHandle* dataset);
typedef int16_t (*P_AddScanLines_t)(const TScanLineSink* sink, TScoutLineRecord* record, int32_t unused0,
                                    int32_t unused1, int32_t targetHeaderValue, int32_t unused2,
                                    int32_t referenceSeries, int32_t referenceHeaderValue,
                                    int32_t referenceImageNumber, int32_t size, int32_t unused3,
                                    int32_t lineWidth, int32_t unused4, float scaleX, float scaleY,
                                    const int16_t* netTransform);
/* labels: 32 bytes, four zero-terminated 8-byte labels (top, bottom, left,
 * right); text: at most 255 bytes. */
typedef int16_t (*P_GetPatOrientation_t)(TDatasetHandle* dataset, char* labels, char* text);
typedef int16_t (*InsertScale_t)(void);
typedef int16_t (*P_SetDefaultColors_t)(uint32_t colour0, uint32_t colour1, uint32_t colour2);
typedef int16_t (*P_NormalizeColors_t)(void);
typedef int16_t (*P_ReadLUT_t)(int32_t kind, const char* fileName);
typedef int16_t (*P_SetLUTIndex_t)(int32_t index);
typedef int16_t (*P_GetDOImVrLittleEndian_t)(TDatasetHandle* dataset);
typedef int16_t (*P_FreeOffisDataset_t)(TDatasetHandle* dataset);

#ifdef __cplusplus
}

static_assert(offsetof(TScoutTarget, SeriesNumber) == 556, "scout target layout");
static_assert(offsetof(TScoutTarget, HeaderValue) == 572, "scout target layout");
static_assert(offsetof(TScoutTarget, Geometry) == 584, "scout target layout");
static_assert(offsetof(TScoutTarget, Rows) == 628, "scout target layout");
static_assert(offsetof(TScoutTarget, Marker8) == 649, "scout target layout");
static_assert(offsetof(TScoutLineRecord, Reference) == RL_SCOUT_REFERENCE_OFFSET, "scout record layout");
static_assert(offsetof(TScoutLineRecord, Reference.SeriesNumber) == 115792, "scout record layout");
static_assert(offsetof(TScoutLineRecord, Reference.HeaderValue) == 115808, "scout record layout");
static_assert(offsetof(TScoutLineRecord, Reference.ImageNumber) == 115816, "scout record layout");
static_assert(offsetof(TScoutLineRecord, Reference.Geometry) == 115820, "scout record layout");
static_assert(offsetof(TScoutLineRecord, Reference.Rows) == 115864, "scout record layout");
static_assert(offsetof(TScoutLineRecord, Reference.Marker5) == 115885, "scout record layout");
#endif
