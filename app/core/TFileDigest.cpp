/*
 * Computes SHA-256 digests of files and keeps them in one table for the whole process, keyed by
 * device and inode. A lookup stamps the path, asks the table and reads the file only on a miss;
 * the read stamps the open file before and after and gives no digest if the two differ. The
 * calling thread and the worker thread of Compute share the table, so its methods lock a mutex.
 * Failures are reported as a digest whose Known is false, not by an error code.
 */
#include "TFileDigest.h"

#include "TPumpedWork.h"

#include <openssl/evp.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileStamp stampOf(const struct stat& info) {
  TFileStamp stamp;
  // For anything but a regular file the other fields keep their defaults, so callers need to test
  // Known alone.
  stamp.Known = S_ISREG(info.st_mode);
  if (!stamp.Known) return stamp;
  stamp.Device = static_cast<uint64_t>(info.st_dev);
  stamp.Inode = static_cast<uint64_t>(info.st_ino);
  stamp.Size = static_cast<uint64_t>(info.st_size);
  stamp.ModifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  stamp.ModifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  stamp.ChangedSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
  stamp.ChangedNanoseconds = static_cast<int64_t>(info.st_ctim.tv_nsec);
  return stamp;
}

// The same file, unchanged since: the stamp and the change time.
bool sameFile(const TFileStamp& a, const TFileStamp& b) {
  return a == b && a.ChangedSeconds == b.ChangedSeconds && a.ChangedNanoseconds == b.ChangedNanoseconds;
}

// The digests computed in this process, by file; an entry counts only while the file's
// stamp and change time are the ones it was read with.
class TKeptDigests {
public:
  TFileDigest Find(const TFileStamp& Stamp) {
    std::lock_guard<std::mutex> lock(FMutex);
    const auto found = FByFile.find({Stamp.Device, Stamp.Inode});
    // An outdated entry is not removed here; it just answers unknown until Keep overwrites it
    // under the same key.
    return found != FByFile.end() && sameFile(found->second.first, Stamp) ? found->second.second : TFileDigest();
  }
  void Forget(const TFileStamp& Stamp) {
    std::lock_guard<std::mutex> lock(FMutex);
    FByFile.erase({Stamp.Device, Stamp.Inode});
  }
  void Keep(const TFileStamp& Stamp, const TFileDigest& Digest) {
    std::lock_guard<std::mutex> lock(FMutex);
    FByFile[{Stamp.Device, Stamp.Inode}] = {Stamp, Digest};
    // Counts reads, not entries: a file read again after a change adds two here but holds one
    // place in the map.
    ++FRead;
  }
  uint64_t Read() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRead;
  }

private:
  std::mutex FMutex;
  std::map<std::pair<uint64_t, uint64_t>, std::pair<TFileStamp, TFileDigest>> FByFile;
  uint64_t FRead = 0;
};

TKeptDigests& kept() {
  // Built on first use; the language guarantees a single initialization even when two threads
  // arrive together.
  static TKeptDigests digests;
  return digests;
}

// Owns the descriptor and closes it on every return path of readFile. Copying is barred because
// two owners would close the same number twice; a failed open (-1) is held but not closed.
struct TDescriptor {
  explicit TDescriptor(int Fd) : fd(Fd) {}
  ~TDescriptor() {
    if (fd >= 0) close(fd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int fd;
};

struct TContextFree {
  void operator()(EVP_MD_CTX* Context) const { EVP_MD_CTX_free(Context); }
};

// Reads the file (opened with the extra Flags); a file that changes while it is read has
// no digest. Stamp receives the file's stamp.
TFileDigest readFile(const std::string& Path, int Flags, TFileStamp& Stamp) {
  TFileDigest digest;
  // Non-blocking: a FIFO put in place of a file holds nothing up.
  const TDescriptor file(open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | Flags));
  struct stat before {};
  // The check goes through the descriptor, not the path, so it describes the file that was really
  // opened even if the path is replaced meanwhile.
  if (file.fd < 0 || fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode)) return digest;
  const std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return digest;
  constexpr size_t kBlock = 256 * 1024;
  // The nothrow form turns a lack of memory into an unknown digest instead of an exception.
  const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kBlock]);
  if (!block) return digest;
  uint64_t size = 0;
  // Reads until end of file, hashing just the n bytes delivered, so short reads do no harm. A 600
  // KiB file read in full blocks gives 256, 256 and 88 KiB, then 0. A read interrupted by a signal
  // delivered nothing and is repeated.
  for (;;) {
    const ssize_t n = read(file.fd, block.get(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return digest;
    if (n == 0) break;
    size += static_cast<uint64_t>(n);
    if (EVP_DigestUpdate(context.get(), block.get(), static_cast<size_t>(n)) != 1) return digest;
  }
  unsigned int length = 0;
  struct stat after {};
  // The second fstat has to follow the last read, or a change during reading could go unnoticed.
  if (EVP_DigestFinal_ex(context.get(), digest.Hash.data(), &length) != 1 || length != digest.Hash.size() ||
      fstat(file.fd, &after) != 0)
    return digest;
  // Stamp is filled only from here on; the earlier returns leave the caller's value alone. The
  // byte count must match too: 900 bytes read from a file stamped with 1000 leave the digest
  // unknown. Known is set last, so a Hash already filled in does not count by itself.
  Stamp = stampOf(before);
  if (!sameFile(Stamp, stampOf(after)) || size != Stamp.Size) return digest;
  digest.Size = size;
  digest.Known = true;
  return digest;
}

// Reads the file and keeps its digest.
TFileDigest readDigest(const std::string& Path) {
  TFileStamp stamp;
  const TFileDigest digest = readFile(Path, 0, stamp);
  // A failed read leaves no entry, so the next request tries the file again, and FilesRead does
  // not count it.
  if (digest.Known) kept().Keep(stamp, digest);
  return digest;
}

}  // namespace

TFileStamp TFileStamp::Of(const std::string& Path) {
  struct stat info {};
  return stat(Path.c_str(), &info) == 0 ? stampOf(info) : TFileStamp();
}

bool TFileStamp::operator==(const TFileStamp& Other) const {
  // Two unknown stamps with default fields compare equal, unlike two unknown digests.
  return Known == Other.Known && Device == Other.Device && Inode == Other.Inode && Size == Other.Size &&
         ModifiedSeconds == Other.ModifiedSeconds && ModifiedNanoseconds == Other.ModifiedNanoseconds;
}

bool TFileDigest::operator==(const TFileDigest& Other) const {
  return Known && Other.Known && Size == Other.Size && Hash == Other.Hash;
}

std::string TFileDigest::Bytes() const {
  // Yields 40 bytes: 8 of the size in the machine's byte order, then 32 of the hash. Known is not
  // among them, so test it before using the result as a key.
  std::string bytes(reinterpret_cast<const char*>(&Size), sizeof Size);
  bytes.append(reinterpret_cast<const char*>(Hash.data()), Hash.size());
  return bytes;
}

TFileDigest TFileDigest::Kept(const TFileStamp& Stamp) {
  // Unknown stamps all carry device 0 and inode 0 and would share one key, so they are kept away
  // from the table.
  return Stamp.Known ? kept().Find(Stamp) : TFileDigest();
}

void TFileDigest::Forget(const TFileStamp& Stamp) {
  if (Stamp.Known) kept().Forget(Stamp);
}

TFileDigest TFileDigest::Of(const std::string& Path) {
  // This stamp serves the lookup only. On a miss readDigest takes a new one from the open file, so
  // the entry matches what was read even if the path changed in between.
  const TFileDigest known = Kept(TFileStamp::Of(Path));
  return known.Known ? known : readDigest(Path);
}

TFileDigest TFileDigest::Read(const std::string& Path) {
  TFileStamp stamp;
  // The flag makes the open fail when the last part of the path is a symbolic link. The stamp is
  // dropped, and the table and its counter stay untouched.
  return readFile(Path, O_NOFOLLOW, stamp);
}

bool TFileDigest::Compute(const std::vector<std::string>& Paths, const std::function<bool()>& Pump) {
  if (Paths.empty()) return false;
  // Each file once, and none whose digest is kept. A file that cannot be read, or memory
  // that runs out, leaves digests unknown.
  return RunPumped(
      [&Paths](const std::atomic<bool>& Stop) {
        std::map<std::pair<uint64_t, uint64_t>, bool> seen;
        for (const std::string& path : Paths) {
          if (Stop) break;
          const TFileStamp stamp = TFileStamp::Of(path);
          // The order matters: a file enters seen only when it is about to be read. Two hard links
          // to one file share device and inode, so the second is skipped, even if reading the
          // first failed.
          if (stamp.Known && !Kept(stamp).Known &&
              seen.emplace(std::make_pair(stamp.Device, stamp.Inode), true).second)
            readDigest(path);
        }
      },
      Pump);
}

uint64_t TFileDigest::FilesRead() { return kept().Read(); }
