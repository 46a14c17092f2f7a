#include "QVRuntimeFolder.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TQVString getRuntimeFolder() {
  const uid_t uid = geteuid();
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = (base && base[0] == '/')
                                 ? std::string(base) + "/xlumo"
                                 : "/tmp/xlumo-" + std::to_string(uid);
  // The umask may strip bits of a folder we just made; one we did not make is never changed.
  if (mkdir(folder.c_str(), 0700) == 0) chmod(folder.c_str(), 0700);

  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
      (st.st_mode & 07777) != 0700)
    return TQVString();
  return TQVString(folder);
}
