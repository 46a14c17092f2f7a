#pragma once
// Whole-file reading, and the one way this program writes a file: the content goes
// to a new file beside the target, which then takes the target's place, so a failure
// leaves the old file whole and no reader ever sees half a file. Every file writer
// (INI files, templates, overlay layouts, unwrapped DICOM files, content.xml,
// thumbnails, downloads, update staging, crash reports) goes through replace().
// Failures answer false with errno set; the temporary file is gone by then.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

struct QVReplaceOptions {
  // Syncs the new file and its folder to disk before the call returns.
  bool durable = false;
  // The mode of a new file, less the umask.
  unsigned newFileMode = 0666;
  // The permission bits of the file the name had (a new file gets newFileMode).
  bool keepMode = false;
  // Mode 0600, whatever the file had.
  bool privateMode = false;
  // Fails with EEXIST when something of that name exists; never replaces it.
  bool noReplace = false;
  // A symbolic link in place of the target: by default the link itself is replaced
  // and never written through; with followLink the file it names is replaced.
  bool followLink = false;
};

// The temporary file that a writer fills, created exclusively and never through a link.
class QVFileSink {
public:
  QVFileSink(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  int fd() const { return m_fd; }
  // For writers that open the file by name themselves.
  const std::string& path() const { return m_path; }
  // Writes every byte; false with errno set when it cannot.
  bool write(const void* data, size_t size);
  bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }

private:
  int m_fd;
  std::string m_path;
};

class QVFileWriter {
public:
  // Fills the temporary file; false for a failure (errno set where it comes from a call).
  using Writer = std::function<bool(QVFileSink&)>;

  static bool replace(const std::string& path, const Writer& write,
                      const QVReplaceOptions& options = QVReplaceOptions());
  static bool writeBytes(const std::string& path, const std::string& bytes,
                         const QVReplaceOptions& options = QVReplaceOptions());
  // False when the file cannot be opened or read completely (a folder, say), with
  // errno ENOMEM when there is no memory for it. regularOnly: anything but a regular
  // file (a named pipe, a device) fails as well.
  static bool readBytes(const std::string& path, std::string& bytes, bool regularOnly = false);
  // Copies a regular file; the copy has the source's permission bits less the umask.
  // Without overwrite an existing target stays and the copy fails with EEXIST.
  static bool copy(const std::string& source, const std::string& target, bool overwrite);
};
