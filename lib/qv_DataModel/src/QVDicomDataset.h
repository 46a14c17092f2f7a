#pragma once
#include "BQVDataset.h"
#include "QVDate.h"
#include <cstdint>
#include <dcmtk/ofstd/oftime.h>

class DcmDataset;
class DcmObject;
class DcmTag;

// A DICOM dataset read from a file, without its meta header, addressed by tag
// address: a step selects an element of an item (its index a sequence item),
// the item tag (FFFE,E000) selects an item of a sequence. Text values are
// UTF-8 in memory: loading converts them from the file's character set.
// Loading reads the header: it stops at the pixel data, and nothing behind it is
// read; hasPixelData tells whether the file has pixel data.
class QVDicomDataset : public BQVDataset {
public:
  // Loads the file at once; a missing or unreadable file throws QVException.
  explicit QVDicomDataset(const TQVFilename& name);
  QVDicomDataset(const QVDicomDataset&) = delete;
  QVDicomDataset& operator=(const QVDicomDataset&) = delete;
  ~QVDicomDataset() override;

  void insertElement(const IQVDataElement& element) override;
  void addElement(const IQVDataElement* element) override;
  IQVDataElement* createElement(const QVTagAddress& address) override;
  // The wrapper borrows the dataset's element and must not outlive it.
  IQVDataElement* getElement(const QVTagAddress& address) override;
  // The raw text of a string value; empty for numbers, sequences and absent values.
  TQVString getValue(const QVTagAddress& address) override;
  void removeElement(const QVTagAddress& address) override;
  void load(const TQVString& fileName) override;
  // Writes the bare dataset (implicit VR little endian, no meta header); an
  // empty name writes nothing. Keeps the loaded name.
  void save(const TQVString& fileName) override;
  void clear() override;
  void print(std::ostream& out) override;
  // Explicit VR little endian bytes of the whole dataset.
  void writeDatasetToStream(std::ostream& out) override;
  // Reads such bytes into this dataset, beside the elements it holds.
  void readDatasetFromStream(std::istream& in) override;
  void updateElement(const IQVDataElement*) override {}
  IQVDatasetIterator* createIterator() override;

  // Typed reads: true when the value is there; the out-parameter is always set.
  // The text is trimmed of blanks and line ends.
  bool getString(const QVTagAddress& address, TQVString& value);
  bool getSint32(const QVTagAddress& address, int32_t& value);
  bool getUint16(const QVTagAddress& address, uint16_t& value);
  // DA text, old dotted form accepted.
  bool getDate(const QVTagAddress& address, QVDate& value);
  bool getTime(const QVTagAddress& address, OFTime& value);

  // A deep copy that the caller deletes.
  DcmDataset* getDcmDatasetCopy() const;
  // The loaded file has pixel data (7FE0,0010) behind its header.
  bool hasPixelData() const { return m_bPixelData; }

private:
  DcmObject* locate(const QVTagAddress& address) const;
  DcmObject* locateOrCreate(const QVTagAddress& address);
  DcmObject* createStep(DcmObject* container, const DcmTag& tag);
  void convertToUtf8();
  void releaseDataset();

  DcmDataset* m_pDataset = nullptr;
  bool m_bPixelData = false;
};
