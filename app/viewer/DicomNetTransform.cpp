// The net flip, mirror and rotation of an image, as the scout lines and the
// interaction read its transform record.
#include "Dicom.h"

#include "TNEWDATAFORM.h"
#include "TransformRecord.h"

#include <algorithm>
#include <iterator>

void TFORM_MAIN::ComputeNetTransform(int32_t Slot, int32_t Image) {
  TImageStore& store = NEWDATAFORM->Store;
  const TImageRecord* record = store.ImageRecords(Slot, Image);
  if (!record) {
    std::fill(std::begin(store.NetTransform), std::end(store.NetTransform), int16_t{0});
    return;
  }
  NetTransformOf(record->TransformHistory, store.NetTransform);
}
