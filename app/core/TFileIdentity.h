#pragma once
// Whose image a file holds (QVImageIdentity), as the rendering library reads it from the
// file, or as an index entry made from it gives it.
#include "QVImageIdentity.h"

#include <string>

class TRenderLibTable;
struct TDatasetHandle;

struct TFileIdentity : QVImageIdentity {
  // The identity an index entry gives.
  static TFileIdentity OfIndex(bool Whole, const std::string& PatientName, const std::string& PatientId,
                               const std::string& BirthDate, const std::string& StudyUid,
                               const std::string& SeriesUid, const std::string& SopUid);

  // The identity in the file parsed by the rendering library; unknown when the library
  // reads nothing of it.
  static TFileIdentity Read(const TRenderLibTable& Lib, TDatasetHandle* File);
  // The identity in the header of the file at Path, read from its first bytes alone (as
  // far as a header runs in nearly every file); unknown when they end before the header
  // has given it whole.
  static TFileIdentity ReadHead(const TRenderLibTable& Lib, const std::string& Path);
};
