#pragma once
// Marks a file immutable (as chattr +i does) for the life of the object: it can be read,
// but not written, replaced or deleted, not even by root. Held() is false where the
// file system or the user's rights do not allow it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

class ImmutableFile {
public:
  explicit ImmutableFile(const std::string& Path) : FPath(Path) { FHeld = set(true); }
  ~ImmutableFile() {
    if (FHeld) set(false);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool Held() const { return FHeld; }

private:
  bool set(bool On) {
    const int fd = ::open(FPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string FPath;
  bool FHeld = false;
};
