#pragma once
// Writes wrapped DICOM files: a small DICOM file of a private SOP class whose last
// element (9911,1010) carries another DICOM file, compressed, encrypted, or encrypted
// after compression. The viewer unwraps them while it scans a folder.
#include <string>

namespace dicomwrapper {

enum class Kind { Compressed, Encrypted, EncryptedCompressed };
// Raw: the deflate data without a header (as some web servers send "deflate").
enum class Deflate { Zlib, Gzip, Raw };

// "1.2.840.3333.1010", ".1020" or ".1030".
const char* SopClassOf(Kind kind);

// The bytes as a zlib or gzip stream, or raw deflate data.
std::string Compress(const std::string& bytes, Deflate format = Deflate::Zlib);

// The payload of a wrapper of the kind: the file compressed, encrypted with the content
// key (32 hexadecimal digits), or first compressed, then encrypted.
std::string MakePayload(const std::string& file, Kind kind, const std::string& key,
                        Deflate format = Deflate::Zlib);

// A wrapper file with the SOP class and the payload as its last element, in explicit VR
// little endian with VR UN, or in implicit VR little endian. Throws std::runtime_error
// when DCMTK cannot write it.
std::string MakeWrapper(const std::string& sopClassUid, const std::string& payload,
                        bool implicitVR = false);

// MakeWrapper(SopClassOf(kind), MakePayload(file, kind, key, format), implicitVR).
std::string WrapFile(const std::string& file, Kind kind, const std::string& key,
                     bool implicitVR = false, Deflate format = Deflate::Zlib);

}  // namespace dicomwrapper
