#pragma once
// What a file holds, as the index rows tell images apart: its size and a SHA-256 of its
// bytes. A file is read for its digest once: digests are kept per file while the file's
// stamp (device, inode, size, modification time) and its change time are unchanged, so a
// file replaced in place, or another file at the same path, is read anew, also when its
// old modification time was put back. Digests of many files are computed on a worker
// thread while the calling thread goes on with its messages.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The file at a path as the file system names it; Known only for a regular file.
struct TFileStamp {
  bool Known = false;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint64_t Size = 0;
  int64_t ModifiedSeconds = 0;
  int64_t ModifiedNanoseconds = 0;
  // The change time: no part of what tells files apart (a link or a change of mode sets
  // it), but a kept digest counts only while it is unchanged.
  int64_t ChangedSeconds = 0;
  int64_t ChangedNanoseconds = 0;

  // Links followed.
  static TFileStamp Of(const std::string& Path);
  // Device, inode, size and modification time.
  bool operator==(const TFileStamp& Other) const;
  bool operator!=(const TFileStamp& Other) const { return !(*this == Other); }
};

struct TFileDigest {
  bool Known = false;
  uint64_t Size = 0;
  std::array<uint8_t, 32> Hash{};

  // Two known digests of the same bytes; an unknown digest equals none.
  bool operator==(const TFileDigest& Other) const;
  bool operator!=(const TFileDigest& Other) const { return !(*this == Other); }
  // The digest as bytes, for keys of tables.
  std::string Bytes() const;

  // The digest of the file with that stamp (and change time) when it was computed before
  // (nothing read).
  static TFileDigest Kept(const TFileStamp& Stamp);
  // Forgets the digest kept for the file with that stamp: another file stands there now,
  // whatever its stamp says.
  static void Forget(const TFileStamp& Stamp);
  // The digest of the file at the path, read on this thread unless kept; unknown when it
  // cannot be read.
  static TFileDigest Of(const std::string& Path);
  // The digest of the regular file at the path, read now without following a link and
  // not kept; unknown when it cannot be read or changes while it is read.
  static TFileDigest Read(const std::string& Path);
  // The digests of the files that have none kept yet, read one after the other on a
  // worker thread; Pump runs on this thread every few milliseconds meanwhile, and a
  // false from it stops the work after the file being read (the rest stay unknown).
  // Returns whether Pump ran.
  static bool Compute(const std::vector<std::string>& Paths, const std::function<bool()>& Pump);
  // Files read for their digests in this process: the cost counter of the tests and the
  // benchmark.
  static uint64_t FilesRead();
};
