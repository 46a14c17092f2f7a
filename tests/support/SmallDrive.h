#pragma once
// A drive of 64 KiB (tmpfs) mounted on a folder, for the tests of a full drive; it
// takes the right to mount (root), and is unmounted with its owner.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

class SmallDrive {
public:
  explicit SmallDrive(const std::string& Folder) : FFolder(Folder) {
    ::mkdir(Folder.c_str(), 0700);
    FMounted = ::mount("tmpfs", Folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    if (!FMounted) FWhy = "no small drive can be mounted here: " + std::string(std::strerror(errno));
  }
  ~SmallDrive() {
    if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
  }
  SmallDrive(const SmallDrive&) = delete;
  SmallDrive& operator=(const SmallDrive&) = delete;
  bool Mounted() const { return FMounted; }
  const std::string& Why() const { return FWhy; }

private:
  std::string FFolder;
  bool FMounted = false;
  std::string FWhy;
};
