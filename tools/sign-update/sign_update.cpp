// The portal's side of the online update:
//   sign-update key KEY.pem                 makes a key pair: the private key into a new
//                                           file (mode 0600), the UpdateKey line printed
//   sign-update public KEY.pem              prints the UpdateKey line of the key
//   sign-update sign KEY.pem NOTICE FOLDER  writes into each line of the notice the size
//                                           and SHA-256 of the file of that name in
//                                           FOLDER, a new release line at its top, and
//                                           the notice's signature to NOTICE.sig
// The notice keeps its names, dates, times, line order and code page. Its release is
// the time of signing in UTC as YYYYMMDDHHMMSS, or one above the release that the
// notice named before when that is higher: each signing raises it.
#include "MediumFiles.h"
#include "PasswordKey.h"
#include "QVFileWriter.h"
#include "SysUtils.h"
#include "TOnlineUpdate.h"
#include "TStringList.h"
#include "UpdateSignature.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: sign-update key KEY.pem\n"
               "       sign-update public KEY.pem\n"
               "       sign-update sign KEY.pem NOTICE FOLDER\n");
  return 2;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "sign-update: %s\n", text.c_str());
  return 1;
}

// The private key of the file; empty (and said) when it is none.
std::string readKey(const std::string& path) {
  std::string pem;
  if (!QVFileWriter::readBytes(path, pem, true)) {
    fail("cannot read " + path + ": " + std::strerror(errno));
    return std::string();
  }
  if (UpdateKeyOf(pem).empty()) {
    fail(path + " holds no Ed25519 private key");
    return std::string();
  }
  return pem;
}

int makeKey(const std::string& path) {
  const std::string pem = NewUpdateSigningKey();
  if (pem.empty()) return fail("no key could be made");
  QVReplaceOptions options;
  options.privateMode = true;
  options.noReplace = true;
  if (!QVFileWriter::writeBytes(path, pem, options))
    return fail("cannot write " + path + ": " + std::strerror(errno) + " (a key file is never replaced)");
  std::printf("UpdateKey=%s\n", UpdateKeyOf(pem).c_str());
  return 0;
}

int printPublic(const std::string& path) {
  const std::string pem = readKey(path);
  if (pem.empty()) return 1;
  std::printf("UpdateKey=%s\n", UpdateKeyOf(pem).c_str());
  return 0;
}

bool digitsOnly(const std::string& text, size_t count) {
  if (text.size() != count) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The time of signing in UTC as the number YYYYMMDDHHMMSS.
uint64_t signingTime() {
  const time_t now = time(nullptr);
  struct tm utc {};
  char text[32] = "0";
  if (gmtime_r(&now, &utc)) strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return std::stoull(text);
}

int sign(const std::string& keyFile, const std::string& notice, const std::string& folder) {
  const std::string pem = readKey(keyFile);
  if (pem.empty()) return 1;
  std::string bytes;
  if (!QVFileWriter::readBytes(notice, bytes, true)) return fail("cannot read " + notice + ": " + std::strerror(errno));
  // Read as the viewer reads it.
  TStringList lines;
  TOnlineUpdate::ReadNotice(bytes, lines);

  const TNoticeRelease earlier = TOnlineUpdate::NoticeRelease(lines);
  if (earlier.State == TNoticeRelease::Unreadable)
    return fail(notice + ": its release line must read release= and a number, and be there once");
  const uint64_t release = std::max(signingTime(), earlier.State == TNoticeRelease::Named ? earlier.Number + 1 : 0);
  if (release > TOnlineUpdate::MaxRelease) return fail(notice + ": its release cannot be raised any further");

  std::string signedText = TOnlineUpdate::ReleaseLine(release) + "\r\n";
  int files = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    const std::string where = notice + ", line " + std::to_string(i + 1) + ": ";
    // The earlier release line gives way to the new one.
    if (TOnlineUpdate::IsReleaseLine(line)) continue;
    if (!line.empty()) {
      const std::string name = TOnlineUpdate::NoticeField(line, 0);
      if (!IsBareName(name)) return fail(where + "no plain file name before the first separator");
      if (!digitsOnly(TOnlineUpdate::NoticeField(line, 1), 8) || !digitsOnly(TOnlineUpdate::NoticeField(line, 2), 6))
        return fail(where + "the date and time must read DD.MM.YYYY and HH:MM:SS");
      const std::string file = IncludeTrailingPathDelimiter(folder) + name;
      const std::string digest = FileSha256(file);
      struct stat info {};
      if (digest.empty() || lstat(file.c_str(), &info) != 0)
        return fail(where + "cannot read " + file + " (a regular file, no link)");
      signedText += TOnlineUpdate::SignedNoticeLine(line, static_cast<uint64_t>(info.st_size), digest);
      ++files;
    }
    signedText += "\r\n";
  }
  if (files == 0) return fail(notice + " names no file");
  // A notice in the 8-bit code page stays in it.
  if (TextToUtf8(bytes) != bytes) signedText = Utf8ToWindows1252(signedText);
  const std::string signature = SignUpdate(pem, signedText);
  if (signature.empty()) return fail("the notice could not be signed");
  QVReplaceOptions keep;
  keep.keepMode = true;
  if (!QVFileWriter::writeBytes(notice, signedText, keep))
    return fail("cannot write " + notice + ": " + std::strerror(errno));
  if (!QVFileWriter::writeBytes(notice + ".sig", signature, keep))
    return fail("cannot write " + notice + ".sig: " + std::strerror(errno));
  std::printf("signed %d files, release %llu: %s and %s.sig\n", files, static_cast<unsigned long long>(release),
              notice.c_str(), notice.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "key") return makeKey(args[1]);
  if (args.size() == 2 && args[0] == "public") return printPublic(args[1]);
  if (args.size() == 4 && args[0] == "sign") return sign(args[1], args[2], args[3]);
  return usage();
}
