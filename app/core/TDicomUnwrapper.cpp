/*
 * Recognises DICOM files that wrap another DICOM file, undoes the encryption and compression, and
 * hands the inner file back in memory or writes it over the wrapper. Both entry points follow one
 * path: the SOP class read from the first 5120 bytes selects the steps, the tag bytes locate the
 * payload, and UnwrapPayload decrypts, inflates and checks the result. On disk, Unwrap holds an
 * exclusive lock on the file from before the first read until after the replacement. Each failure
 * has its own result code, and a file without a wrapper class ends early with UnwrapDone.
 */
#include "TDicomUnwrapper.h"

#include "ContentKeyStore.h"
#include "DicomTags.h"
#include "QVFileDecryptor.h"
#include "QVFileWriter.h"
#include "Settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <streambuf>
#include <vector>

namespace {

constexpr size_t HeadSize = 5120;  // what is read to recognise a wrapper
constexpr int32_t UidBufferSize = 260;
constexpr uint64_t MaxInflated = uint64_t{1} << 31;
constexpr size_t ZlibChunk = size_t{1} << 30;  // zlib counts in 32 bits

const char* const CompressedUid = "1.2.840.3333.1010";
const char* const EncryptedUid = "1.2.840.3333.1020";
const char* const EncryptedCompressedUid = "1.2.840.3333.1030";

using TBytes = std::vector<uint8_t>;

// Owns one descriptor and closes it on every way out of a scope. Closing also gives up the flock
// that Unwrap takes, so the lifetime of the object is the lifetime of the lock.
class TFile {
public:
  explicit TFile(int Fd) : FFd(Fd) {}
  ~TFile() {
    if (FFd >= 0) ::close(FFd);
  }
  // A copy would close the same number twice, and by then it could belong to another open file.
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  int Fd() const { return FFd; }

private:
  int FFd;
};

// Reads exactly Count bytes or fails. pread may deliver less than asked, so the loop goes on from
// where it stopped; reaching the end of the file early, as when it shrank after its size was
// taken, counts as a failure. A Count of 0 succeeds without reading.
bool ReadAt(int Fd, uint8_t* Into, size_t Count, off_t Offset) {
  while (Count > 0) {
    const ssize_t got = ::pread(Fd, Into, Count, Offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    Into += got;
    Count -= static_cast<size_t>(got);
    Offset += got;
  }
  return true;
}

// The text without surrounding blanks and control characters.
std::string TrimmedUid(const char* Text) {
  const char* begin = Text;
  const char* end = Text + std::strlen(Text);
  while (begin < end && static_cast<unsigned char>(*begin) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(end[-1]) <= ' ') --end;
  return std::string(begin, end);
}

// (0008,0016) of the bytes through the rendering library, without surrounding blanks and
// control characters; false when the library reports a failure. The library's parse of
// the bytes is released before this returns.
bool ReadSopClass(const TDicomUnwrapper::TLibrary& Library, const uint8_t* Bytes, size_t Size, std::string& Uid) {
  Uid.clear();
  if (Library.GetDOString == nullptr) return false;
  // The handle borrows the bytes, so they have to stay valid until it has been freed.
  TDatasetHandle handle{Bytes, Size, nullptr};
  char text[UidBufferSize] = {};
  const int16_t status = Library.GetDOString(&handle, DicomTag::SOPClassUID.Group, DicomTag::SOPClassUID.Element, text, UidBufferSize);
  // Freed before the status is looked at, so a failed read releases its parse as well.
  if (Library.FreeOffisDataset != nullptr) Library.FreeOffisDataset(&handle);
  // TrimmedUid runs strlen over the buffer; the forced terminator keeps that inside the 260 bytes
  // whatever the library wrote.
  text[UidBufferSize - 1] = '\0';
  Uid = TrimmedUid(text);
  return status >= 0;
}

// Reads a byte range as a stream without copying it.
class TMemoryInput : public std::streambuf {
public:
  TMemoryInput(const uint8_t* Bytes, size_t Size) {
    // setg takes plain char pointers, hence the cast. The class defines no writing, and the bytes
    // must outlive the stream.
    char* begin = reinterpret_cast<char*>(const_cast<uint8_t*>(Bytes));
    setg(begin, begin, begin + Size);
  }
};

// Appends what is written to a byte buffer.
class TBufferOutput : public std::streambuf {
public:
  explicit TBufferOutput(TBytes& Out) : FOut(Out) {}

protected:
  // No put area is ever set, so single characters arrive here one by one, while blocks go through
  // xsputn.
  int_type overflow(int_type C) override {
    if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
    FOut.push_back(static_cast<uint8_t>(C));
    return C;
  }
  std::streamsize xsputn(const char* S, std::streamsize N) override {
    FOut.insert(FOut.end(), S, S + N);
    return N;
  }

private:
  TBytes& FOut;
};

// Inflates a zlib or gzip stream into Out in one pass, the buffer growing as needed.
// Output beyond Limit fails like damaged data.
int InflatePayload(const uint8_t* In, size_t Size, uint64_t Limit, TBytes& Out) {
  z_stream stream{};
  // 15 is the largest window, and adding 32 makes zlib tell a zlib header from a gzip header by
  // itself.
  const int init = inflateInit2(&stream, 15 + 32);
  if (init == Z_MEM_ERROR) return TDicomUnwrapper::UnwrapNoMemory;
  if (init != Z_OK) return TDicomUnwrapper::UnwrapInflateFailed;
  // Releases zlib's state on each return below, including the one after a failed allocation.
  struct TEnd {
    z_stream& S;
    ~TEnd() { inflateEnd(&S); }
  } end{stream};

  // One byte of room beyond the limit lets a stream that ends exactly at it finish.
  const uint64_t capacity = Limit + 1;
  size_t used = 0;
  size_t fed = 0;
  try {
    // Starts at four times the input, but at least 65536 bytes and at most the capacity: 10,000
    // bytes of input would give 40,000, so the buffer starts with 65,536.
    Out.resize(static_cast<size_t>(std::min<uint64_t>(capacity, std::max<uint64_t>(uint64_t{Size} * 4, 65536))));
    for (;;) {
      if (stream.avail_in == 0 && fed < Size) {
        const size_t chunk = std::min(Size - fed, ZlibChunk);
        stream.next_in = const_cast<Bytef*>(In + fed);
        stream.avail_in = static_cast<uInt>(chunk);
        fed += chunk;
      }
      // Doubles a full buffer up to the capacity. With a limit of 100,000 the capacity is 100,001,
      // so 65,536 grows to 100,001 instead of 131,072; if that fills up too before the stream
      // ends, the output is too large.
      if (used == Out.size()) {
        if (Out.size() >= capacity) return TDicomUnwrapper::UnwrapInflateFailed;
        Out.resize(static_cast<size_t>(std::min<uint64_t>(capacity, uint64_t{Out.size()} * 2)));
      }
      const size_t room = std::min(Out.size() - used, ZlibChunk);
      stream.next_out = Out.data() + used;
      stream.avail_out = static_cast<uInt>(room);
      const int result = inflate(&stream, Z_NO_FLUSH);
      used += room - stream.avail_out;
      // Input behind the end of the stream is ignored, so bytes trailing the payload do no harm.
      if (result == Z_STREAM_END) break;
      if (result == Z_MEM_ERROR) return TDicomUnwrapper::UnwrapNoMemory;
      // Z_BUF_ERROR means that no progress was possible. There is always room for output here, so
      // it is final only when all input has been handed over; otherwise the next round feeds more.
      if (result == Z_BUF_ERROR && stream.avail_in == 0 && fed == Size)
        return TDicomUnwrapper::UnwrapInflateFailed;  // the stream ends early
      if (result != Z_OK && result != Z_BUF_ERROR) return TDicomUnwrapper::UnwrapInflateFailed;
    }
    // The spare byte was filled: the stream ended properly, but at Limit + 1 bytes.
    if (used > Limit) return TDicomUnwrapper::UnwrapInflateFailed;
    Out.resize(used);
  } catch (const std::bad_alloc&) {
    return TDicomUnwrapper::UnwrapNoMemory;
  }
  return TDicomUnwrapper::UnwrapDone;
}

// Replaces the file by the bytes: a temporary file in the same folder with the file's
// permission bits, written, synced and renamed over it. A symbolic link is followed,
// so the file it names is replaced.
int ReplaceFile(const std::string& FileName, const uint8_t* Bytes, size_t Size) {
  QVReplaceOptions options;
  options.durable = true;
  options.keepMode = true;
  options.followLink = true;
  const bool replaced = QVFileWriter::replace(
      FileName, [&](QVFileSink& File) { return File.write(Bytes, Size); }, options);
  return replaced ? TDicomUnwrapper::UnwrapDone : TDicomUnwrapper::UnwrapNotReplaced;
}

}  // namespace

// The key is kept as a reference, so the string passed in must outlive the unwrapper; a temporary
// would leave it dangling.
TDicomUnwrapper::TDicomUnwrapper(const TLibrary& Library, const std::string& ContentKey, TKeyConfirmed KeyConfirmed)
    : FLibrary(Library), FContentKey(ContentKey), FKeyConfirmed(std::move(KeyConfirmed)) {}

TDicomUnwrapper TDicomUnwrapper::ForContentKey(const TLibrary& Library) {
  return TDicomUnwrapper(Library, ContentKey, [](const std::string& Key) { StoreContentKey(Key); });
}

// Compares the UID exactly, so callers trim it first. The class ending in 1030 sets both steps,
// and an unknown or empty UID sets neither, which callers take as a plain file.
TDicomUnwrapper::TSteps TDicomUnwrapper::StepsOf(const std::string& Uid) {
  TSteps steps;
  steps.Decrypt = Uid == EncryptedUid || Uid == EncryptedCompressedUid;
  steps.Inflate = Uid == CompressedUid || Uid == EncryptedCompressedUid;
  return steps;
}

bool TDicomUnwrapper::IsWrapperClass(const char* SopClassUid) {
  if (SopClassUid == nullptr) return false;
  const TSteps steps = StepsOf(TrimmedUid(SopClassUid));
  return steps.Decrypt || steps.Inflate;
}

bool TDicomUnwrapper::NeedsKey(const char* SopClassUid) {
  return SopClassUid != nullptr && StepsOf(TrimmedUid(SopClassUid)).Decrypt;
}

int TDicomUnwrapper::FindPayloadElement(const uint8_t* Bytes, size_t Length) {
  if (Bytes == nullptr || Length < 7) return -1;
  // The length check above keeps Length - 6 from wrapping around, and this bound keeps the look at
  // the two VR bytes inside the buffer.
  for (size_t position = 0; position < Length - 6; ++position) {
    if (Bytes[position] != 0x11 || Bytes[position + 1] != 0x99 || Bytes[position + 2] != 0x10 ||
        Bytes[position + 3] != 0x10)
      continue;
    const bool un = Bytes[position + 4] == 'U' && Bytes[position + 5] == 'N';
    // With a tag at 300, "UN" puts the value at 312 (4 bytes tag, 2 VR, 2 reserved, 4 length),
    // otherwise it is at 308 (4 tag, 4 length). The first tag found decides, even if its value
    // lies out of range.
    const size_t offset = position + (un ? 12 : 8);
    if (offset >= Length || offset > static_cast<size_t>(INT_MAX)) return -1;
    return static_cast<int>(offset);
  }
  return -1;
}

uint64_t TDicomUnwrapper::SystemInflateLimit() {
  uint64_t limit = MaxInflated;
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  uint64_t kilobytes = 0;
  // Reads a name and a number per line; the number counts units of 1024 bytes. 1,500,000 gives
  // 1,536,000,000 bytes, which is below 2 GiB and becomes the limit. If the file or the entry is
  // missing, 2 GiB stays.
  while (meminfo >> name >> kilobytes) {
    if (name == "MemAvailable:") {
      limit = std::min(limit, kilobytes * 1024);
      break;
    }
    // Skips the unit at the end of the line, which would otherwise be read as the next name.
    meminfo.ignore(INT_MAX, '\n');
  }
  return limit;
}

int TDicomUnwrapper::UnwrapDicomFile(const std::string& FileName) const noexcept {
  try {
    return Unwrap(FileName);
  } catch (...) {
    return UnwrapNoMemory;  // only an allocation can fail outside the guarded steps
  }
}

int TDicomUnwrapper::UnwrapBytes(const uint8_t* Bytes, size_t Size, TBytes& Wrapped) const noexcept {
  try {
    Wrapped.clear();
    if (Bytes == nullptr || Size == 0) return UnwrapEmpty;
    std::string uid;
    // The result is left aside because the UID alone decides: bytes that yield no UID have no
    // steps and pass as a plain file.
    ReadSopClass(FLibrary, Bytes, std::min(Size, HeadSize), uid);
    const TSteps steps = StepsOf(uid);
    if (!steps.Decrypt && !steps.Inflate) return UnwrapDone;
    const int offset = FindPayloadElement(Bytes, Size);
    if (offset < 0) return UnwrapNoPayload;
    return UnwrapPayload(Bytes + offset, Size - static_cast<size_t>(offset), steps, Wrapped);
  } catch (...) {
    Wrapped.clear();
    return UnwrapNoMemory;
  }
}

int TDicomUnwrapper::Unwrap(const std::string& FileName) const {
  {
    // Non-blocking, so that a named pipe is not waited on.
    const TFile probe(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (probe.Fd() < 0) return UnwrapNotReadable;
  }
  // The first open has shown that the file is readable, so a failure here means not writable. The
  // lock is not waited for: a file locked elsewhere gives the same result. As this comes before
  // the class is read, a plain file on a read-only medium also ends here.
  const TFile file(::open(FileName.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (file.Fd() < 0 || ::flock(file.Fd(), LOCK_EX | LOCK_NB) != 0) return UnwrapNotWritable;

  struct stat status {};
  if (::fstat(file.Fd(), &status) != 0 || status.st_size <= 0) return UnwrapEmpty;
  const size_t size = static_cast<size_t>(status.st_size);

  TBytes bytes;
  try {
    // Only the head is read at first, so a plain file costs at most 5120 bytes however large it
    // is.
    bytes.resize(std::min(size, HeadSize));
  } catch (const std::bad_alloc&) {
    return UnwrapNoMemory;
  }
  if (!ReadAt(file.Fd(), bytes.data(), bytes.size(), 0)) return UnwrapNotReadable;

  std::string uid;
  ReadSopClass(FLibrary, bytes.data(), bytes.size(), uid);
  const TSteps steps = StepsOf(uid);
  if (!steps.Decrypt && !steps.Inflate) return UnwrapDone;

  const size_t head = bytes.size();
  try {
    // Growing keeps the head, and only the rest is read: for 20,000 bytes, 14,880 from offset
    // 5120. A file that fitted into the head asks for 0 bytes, which succeeds.
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return UnwrapNoMemory;
  }
  if (!ReadAt(file.Fd(), bytes.data() + head, size - head, static_cast<off_t>(head))) return UnwrapNotReadable;

  const int offset = FindPayloadElement(bytes.data(), bytes.size());
  if (offset < 0) return UnwrapNoPayload;
  TBytes wrapped;
  const int result = UnwrapPayload(bytes.data() + offset, bytes.size() - static_cast<size_t>(offset), steps, wrapped);
  if (result != UnwrapDone) return result;
  TBytes().swap(bytes);  // the wrapper is no longer needed while the file is written
  return ReplaceFile(FileName, wrapped.data(), wrapped.size());
}

// Expects at least one step to be set, as both callers ensure. Wrapped is filled only on success,
// and one layer is taken off: a wrapper inside the wrapper is handed out as it is.
int TDicomUnwrapper::UnwrapPayload(const uint8_t* Payload, size_t Size, const TSteps& Steps, TBytes& Wrapped) const {
  TBytes plain;
  if (Steps.Decrypt) {
    try {
      std::string key = FContentKey;
      // Decryption uses a capitalised copy, so "abc1" and "ABC1" open the same files, while
      // FContentKey keeps its spelling.
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      QVFileDecryptor decryptor(key);
      TMemoryInput inBuffer(Payload, Size);
      TBufferOutput outBuffer(plain);
      std::istream in(&inBuffer);
      std::ostream out(&outBuffer);
      if (!decryptor.decryptStream(in, out))
        return decryptor.passwordRefused() ? UnwrapDecryptFailed : UnwrapDecryptDamaged;
    } catch (const std::bad_alloc&) {
      return UnwrapNoMemory;
    } catch (...) {
      return UnwrapDecryptDamaged;  // an algorithm without an implementation
    }
    // The key counts as confirmed once decryption succeeded, even if inflating or the SOP class
    // check fails afterwards.
    if (FKeyConfirmed) {
      try {
        FKeyConfirmed(FContentKey);
      } catch (...) {
        // The file is unwrapped all the same; the key is asked for again next time.
      }
    }
    // Payload now points into plain, which must not change while it is inflated; the output
    // therefore goes to a second buffer that is swapped in afterwards.
    Payload = plain.data();
    Size = plain.size();
  }

  if (Steps.Inflate) {
    TBytes inflated;
    const uint64_t limit = FInflateLimit != 0 ? std::min(FInflateLimit, SystemInflateLimit()) : SystemInflateLimit();
    const int result = InflatePayload(Payload, Size, limit, inflated);
    if (result != UnwrapDone) return result;
    plain.swap(inflated);
  }

  std::string wrappedUid;
  // Last check before the result is handed out: unlike for the wrapper, a failed read counts here,
  // and the file on disk then stays as it is.
  if (!ReadSopClass(FLibrary, plain.data(), plain.size(), wrappedUid) || wrappedUid.empty()) return UnwrapNoSopClass;
  Wrapped.swap(plain);
  return UnwrapDone;
}
