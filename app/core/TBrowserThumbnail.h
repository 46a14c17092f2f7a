#pragma once
// The thumbnails of a file scan: a 50 x 50 picture of each image, 8 bits with a
// palette, on black, in the subfolder Thumb beside the image; the browser shows
// it as the picture of the series.
#include "DisplayBitmap.h"
#include "PixelAspect.h"
#include "RenderRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TBitmap;
class TCaseBlindFolders;
class TImageStore;
class TRenderLibTable;

constexpr int32_t kThumbnailSize = 50;
constexpr int32_t kThumbnailOk = 0;
constexpr int32_t kThumbnailNoFrame = -1;    // the frame cannot be converted
constexpr int32_t kThumbnailNotWritten = -2; // the folder cannot be written (a read-only medium)

class TBrowserThumbnail {
public:
  TBrowserThumbnail(TImageStore& Store, const TRenderLibTable& RenderLib);
  TBrowserThumbnail(const TBrowserThumbnail&) = delete;
  TBrowserThumbnail& operator=(const TBrowserThumbnail&) = delete;
  ~TBrowserThumbnail();

  // Draws the file held as the store's scratch image (slot 0, image 0) and
  // writes it for the image file at Path, replacing an older thumbnail; a scout
  // gets five yellow lines across. Path only names the output. Where the folder
  // takes no file (a read-only medium) only the picture that the browser shows is
  // drawn and kept in memory: that of the image that sorts first (lowest Order) of
  // its series (Series); an image without a series is one of its own.
  int32_t CreateThumbnail(const std::string& Path, bool IsScout);
  // The same with the header the caller already read from the scratch image.
  int32_t CreateThumbnail(const std::string& Path, bool IsScout, const THeaderInfo& Header,
                          const std::string& Series = std::string(), const std::string& Order = std::string());

  // The picture kept for the image file at Path, or null.
  const TBitmap* KeptPicture(const std::string& Path) const;
  // Forgets the kept pictures, once the browser has taken them.
  void DropKeptPictures();
  // The picture of the error image file (drawn on first use), for an image that
  // has no thumbnail; null when that file cannot be drawn.
  const TBitmap* ErrorPicture(const std::string& ErrorImagePath);

  // Where the picture of an image of Columns x Rows, of pixels of that aspect,
  // lies in the thumbnail.
  static TDisplayRect PictureRect(int32_t Columns, int32_t Rows, const TPixelAspect& Aspect = TPixelAspect());
  // The thumbnail file of an image: in the folder's existing thumb folder of
  // any letter case, else in a new "Thumb"; empty when that cannot be made.
  // Kept per folder, so a read-only folder is tried once.
  std::string ThumbnailPath(const std::string& Path);

private:
  // Draws the file as a thumbnail; false when its frame cannot be converted.
  bool Draw(TDatasetHandle* File, bool IsScout, const THeaderInfo& Header, TBitmap& Picture);

  TImageStore& FStore;
  const TRenderLibTable& FLib;
  // The folder of the last image and its thumb folder (empty: not writable).
  std::string FFolder;
  std::string FThumbFolder;
  // The kept picture of each series, of the image that sorts first in it.
  struct TKeptPicture {
    std::string Order;
    std::string Path;
    std::unique_ptr<TBitmap> Picture;
  };
  std::map<std::string, TKeptPicture> FKept;
  std::unique_ptr<TBitmap> FErrorPicture;
  bool FErrorPictureDrawn = false;
};
