/*
 * Builds a DICOM file in memory that carries the bytes of another file in a private element.
 * WrapFile takes the SOP class from the kind, has MakePayload compress or encrypt the bytes, and
 * passes both to MakeWrapper, which collects the written file in a string. A failure in zlib or in
 * the final write is thrown as std::runtime_error.
 */
#include "DicomWrapper.h"
#include "QVFileEncryptor.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <zlib.h>

#include <stdexcept>

namespace dicomwrapper {

const char* SopClassOf(Kind kind) {
  switch (kind) {
    case Kind::Compressed: return "1.2.840.3333.1010";
    case Kind::Encrypted: return "1.2.840.3333.1020";
    case Kind::EncryptedCompressed: return "1.2.840.3333.1030";
  }
  return "";
}

std::string Compress(const std::string& bytes, Deflate format) {
  z_stream stream{};
  // zlib selects the format through this number: 15 gives a zlib header, 31 a gzip header, and a
  // negative value no header or trailer.
  const int windowBits = format == Deflate::Gzip ? 15 + 16 : format == Deflate::Raw ? -15 : 15;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // The single deflate call below must fit its whole output, so the buffer starts at zlib's upper
  // bound and is cut to the real length afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Frees the stream before the result is tested, so that the throw does not leak it.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// The key plays no part for Compressed, nor the format for Encrypted.
std::string MakePayload(const std::string& file, Kind kind, const std::string& key, Deflate format) {
  if (kind == Kind::Compressed) return Compress(file, format);
  const std::string plain = kind == Kind::Encrypted ? file : Compress(file, format);
  return QVFileEncryptor(key).encrypt(plain);
}

std::string MakeWrapper(const std::string& sopClassUid, const std::string& payload, bool implicitVR) {
  DcmFileFormat file;
  DcmDataset* dataset = file.getDataset();
  char instance[100];
  dataset->putAndInsertString(DCM_SOPClassUID, sopClassUid.c_str());
  dataset->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(instance, SITE_INSTANCE_UID_ROOT));
  dataset->putAndInsertString(DcmTag(0x9911, 0x0010, EVR_LO), "XLUMO WRAPPER");
  // The creator string at (9911,0010) reserves elements 1000 to 10FF of the group, which is why
  // the payload can sit at 1010. The dataset owns the element once it is inserted, so it is not
  // deleted here.
  auto* element = new DcmOtherByteOtherWord(DcmTag(0x9911, 0x1010, EVR_UN));
  element->putUint8Array(reinterpret_cast<const Uint8*>(payload.data()), static_cast<unsigned long>(payload.size()));
  dataset->insert(element);

  const E_TransferSyntax xfer = implicitVR ? EXS_LittleEndianImplicit : EXS_LittleEndianExplicit;
  std::string out;
  std::string buffer(65536, '\0');
  DcmOutputBufferStream stream(buffer.data(), buffer.size());
  void* written = nullptr;
  offile_off_t length = 0;
  file.transferInit();
  OFCondition status;
  // EC_StreamNotifyClient means that the 64 KB buffer is full: its bytes are moved to out, and the
  // next write resumes where this one stopped. transferInit must come first, as it resets that
  // position.
  while ((status = file.write(stream, xfer, EET_ExplicitLength, nullptr)) == EC_StreamNotifyClient) {
    stream.flushBuffer(written, length);
    out.append(static_cast<const char*>(written), static_cast<size_t>(length));
  }
  file.transferEnd();
  if (status.bad()) throw std::runtime_error(std::string("writing the wrapper failed: ") + status.text());
  // The last write leaves its bytes in the buffer; without this flush the end of the file would be
  // missing.
  stream.flushBuffer(written, length);
  out.append(static_cast<const char*>(written), static_cast<size_t>(length));
  return out;
}

std::string WrapFile(const std::string& file, Kind kind, const std::string& key, bool implicitVR,
                     Deflate format) {
  return MakeWrapper(SopClassOf(kind), MakePayload(file, kind, key, format), implicitVR);
}

}  // namespace dicomwrapper
