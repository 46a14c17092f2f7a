#pragma once
// Wrapped DICOM files. A medium may store a DICOM file compressed, encrypted, or encrypted
// after compression inside a small DICOM file of a private SOP class (1.2.840.3333.1010,
// .1020, .1030): the wrapper. Its payload starts at the value of the private element
// (9911,1010), found by its tag bytes, and runs to the end of the file. Unwrapping replaces
// the wrapper with the wrapped file, so that everything later sees an ordinary DICOM file;
// where the wrapper cannot be rewritten (a read-only medium), it is unwrapped in memory.
#include "RenderRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDicomUnwrapper {
public:
  // Results of UnwrapDicomFile and UnwrapBytes. The file on disk changes only with
  // UnwrapDone of UnwrapDicomFile.
  enum : int {
    UnwrapDone = 0,               // no wrapper, or unwrapped (and replaced)
    UnwrapNoMemory = -1,          // a buffer cannot be allocated or grown
    UnwrapNoPayload = -2,         // the payload element is missing
    UnwrapEmpty = -5,             // the size cannot be taken, or the file is empty
    UnwrapNotWritable = -6,       // not openable for reading and writing, or in use
    UnwrapNotReadable = -7,       // not openable for reading, or a read fails
    UnwrapNotReplaced = -8,       // the temporary file or the rename failed
    UnwrapDecryptFailed = -100,   // the key does not fit, wrong or empty: a question of the password
    UnwrapDecryptDamaged = -101,  // no encrypted stream, or one cut or damaged: no key opens it
    UnwrapInflateFailed = -200,   // damaged or missing zlib data, or the output is too large
    UnwrapNoSopClass = -300,      // the unwrapped bytes have no readable SOP Class UID
  };
  // How often a scan, or the load of a series, asks for the password.
  static constexpr int PasswordTries = 5;

  // The entries of the rendering library that read the SOP class. FreeOffisDataset may be
  // null when the library does not offer it.
  struct TLibrary {
    P_GetDOString_t GetDOString = nullptr;
    P_FreeOffisDataset_t FreeOffisDataset = nullptr;
  };
  // Called with the content key after it has decrypted a file; stores the key when it
  // differs from the stored one. What it throws is ignored.
  using TKeyConfirmed = std::function<void(const std::string& Key)>;

  // ContentKey: the process-wide content key, read afresh for every file. It is never
  // traced or shown.
  TDicomUnwrapper(const TLibrary& Library, const std::string& ContentKey, TKeyConfirmed KeyConfirmed);
  // The unwrapper of the program: the process-wide content key, kept in qorbo.ini once
  // it has decrypted a file.
  static TDicomUnwrapper ForContentKey(const TLibrary& Library);

  // Leaves a plain file untouched and replaces a wrapper by the file it wraps: written to
  // a temporary file beside it with its permission bits, synced and renamed over it.
  int UnwrapDicomFile(const std::string& FileName) const noexcept;
  // Unwraps the bytes of a whole file in memory and writes nothing: Wrapped receives the
  // file that a wrapper wraps; for a plain file the result is UnwrapDone and Wrapped
  // stays empty. The results of UnwrapDicomFile that do not come from a file on disk.
  int UnwrapBytes(const uint8_t* Bytes, size_t Size, std::vector<uint8_t>& Wrapped) const noexcept;

  // Whether a SOP Class UID as the library gives it (blanks and control characters
  // around it ignored) names a wrapper.
  static bool IsWrapperClass(const char* SopClassUid);
  // Whether it names a wrapper whose payload is encrypted: only the content key opens it.
  static bool NeedsKey(const char* SopClassUid);

  // Offset of the value of the payload element: 12 bytes after the tag when the VR "UN"
  // follows it, else 8. -1 when the tag is missing or the value would start at or beyond
  // Length (or beyond the range of int).
  static int FindPayloadElement(const uint8_t* Bytes, size_t Length);

  // The largest inflated payload: 2 GiB, and no more than the memory the system reports
  // available.
  static uint64_t SystemInflateLimit();
  // Lowers the limit below the system's (0: the system's).
  void SetInflateLimit(uint64_t Bytes) { FInflateLimit = Bytes; }

private:
  // What a wrapper of a SOP class needs; neither for any other class.
  struct TSteps {
    bool Decrypt = false;
    bool Inflate = false;
  };
  static TSteps StepsOf(const std::string& Uid);
  int Unwrap(const std::string& FileName) const;
  // The wrapped file of the payload of a wrapper that needs the steps: decrypted first,
  // then inflated, then checked for a SOP class.
  int UnwrapPayload(const uint8_t* Payload, size_t Size, const TSteps& Steps, std::vector<uint8_t>& Wrapped) const;

  TLibrary FLibrary;
  const std::string& FContentKey;
  TKeyConfirmed FKeyConfirmed;
  uint64_t FInflateLimit = 0;
};
