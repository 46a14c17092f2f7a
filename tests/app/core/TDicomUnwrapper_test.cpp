/*
 * Checks that a DICOM wrapper file is replaced by the DICOM file inside it, and that a failed
 * attempt leaves the wrapper byte for byte as it was. The tests build a small CT image, wrap it as
 * compressed, encrypted or both, and run the unwrapper on a file in a temporary folder or on bytes
 * in memory. They then compare the result code, the bytes, the folder's contents and the keys
 * reported as confirmed. The fixture's content key is read when an unwrapper is built, so a test
 * changes the key first and builds the unwrapper after. The last test covers the search for the
 * payload element with hand-made byte strings.
 */
#include "TDicomUnwrapper.h"

#include "DicomWrapper.h"
#include "QVFileEncryptor.h"
#include "QVMD5.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

// These two C functions go into every unwrapper below as a pair; the signatures here must match
// the definitions they link to, since C linkage does not check parameters.
extern "C" int16_t P_GetDOString(TDatasetHandle* dataset, uint16_t group, uint16_t element, char* buffer,
                                 int32_t size);
extern "C" int16_t P_FreeOffisDataset(TDatasetHandle* dataset);

namespace {

using dicomwrapper::Deflate;
using dicomwrapper::Kind;

// The 6 is the length of the text. The same digest wraps the test files and is the fixture's
// default content key, so unwrapping succeeds unless a test changes one of them.
const std::string kWrapKey = QVMD5().hexDigest("Geheim", 6);

// Gives each test its own folder, content key and list of confirmed keys, so nothing carries over
// from one test to the next.
class Unwrap : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/xlumo-unwrap-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
  }
  // Runs after a failed assertion too, so a test need not remove its own files.
  void TearDown() override { std::system(("rm -rf '" + Folder + "'").c_str()); }

  std::string Path(const std::string& name) const { return Folder + "/" + name; }

  // A small CT image; Pixels sets how many 16-bit values of noise it carries.
  std::string Dicom(size_t Pixels = 64) {
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7433.9.1");
    d->putAndInsertString(DCM_PatientName, "Muster^Erika");
    d->putAndInsertString(DCM_Modality, "CT");
    std::vector<Uint16> values(Pixels);
    uint32_t seed = 7;
    // The fixed seed gives the same noise on every run: the first step wraps modulo 2^32 to
    // 3429651764, whose upper 16 bits are 52332. Noise hardly compresses, so the pixel count also
    // controls the size of a compressed payload.
    for (Uint16& v : values) v = static_cast<Uint16>((seed = seed * 1103515245 + 12345) >> 16);
    d->putAndInsertUint16(DCM_Rows, 1);
    d->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(Pixels));
    d->putAndInsertUint16Array(DCM_PixelData, values.data(), static_cast<unsigned long>(values.size()));
    const std::string path = Path("plain.tmp");
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    std::string bytes = Read(path);
    // The scratch file must be gone before a test looks for leftovers, or it would be counted as
    // one.
    unlink(path.c_str());
    return bytes;
  }

  // A file that cannot be opened reads as an empty string, so a comparison with non-empty bytes
  // also shows that the file exists.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The temporary stream closes at the end of the statement, so the bytes can be read back by the
  // next one. An existing file is overwritten.
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Names in the folder other than those given.
  std::vector<std::string> Leftovers(const std::vector<std::string>& expected) const {
    // This reports surplus names, such as a temporary file left behind. An expected name that is
    // missing is not reported.
    std::vector<std::string> names;
    DIR* dir = opendir(Folder.c_str());
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && std::find(expected.begin(), expected.end(), name) == expected.end())
        names.push_back(name);
    }
    closedir(dir);
    return names;
  }

  // Each call builds a new unwrapper from the current ContentKey, while the confirmed keys of all
  // of them collect in the one list of the fixture.
  TDicomUnwrapper Unwrapper() {
    return TDicomUnwrapper({P_GetDOString, P_FreeOffisDataset}, ContentKey,
                           [this](const std::string& key) { Confirmed.push_back(key); });
  }

  std::string Folder;
  std::string ContentKey = kWrapKey;
  // Keys in the order the callback received them, with repeats kept, so tests can check how often
  // a key was confirmed as well as which one.
  std::vector<std::string> Confirmed;
};

struct Case {
  const char* name;
  Kind kind;
  bool implicitVR;
  Deflate format;
  size_t pixels;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Joins the folder fixture to the table of cases; each row runs through both tests written for
// this class.
class UnwrapKinds : public Unwrap, public testing::WithParamInterface<Case> {};

TEST_P(UnwrapKinds, ReplacesTheWrapperByTheWrappedFileOnce) {
  const Case& c = GetParam();
  const std::string plain = Dicom(c.pixels);
  const std::string file = Path("IM0001");
  Write(file, dicomwrapper::WrapFile(plain, c.kind, kWrapKey, c.implicitVR, c.format));
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);

  EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);  // also: no wrapper bytes remain at the end
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  // The mask drops the file type bits. Mode 0640 was set by hand above, so a replacement that kept
  // the mode of a new temporary file would show here.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_TRUE(Leftovers({"IM0001"}).empty());
  // A compressed wrapper needs no key and confirms none; the two encrypted kinds confirm theirs
  // once. The count is taken before the second unwrapping below.
  EXPECT_EQ(Confirmed.size(), c.kind == Kind::Compressed ? 0u : 1u);

  // An unwrapped file is an ordinary DICOM file.
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);
}

TEST_P(UnwrapKinds, UnwrapsInMemoryAndWritesNothing) {
  const Case& c = GetParam();
  const std::string plain = Dicom(c.pixels);
  const std::string wrapper = dicomwrapper::WrapFile(plain, c.kind, kWrapKey, c.implicitVR, c.format);
  std::vector<uint8_t> wrapped;
  EXPECT_EQ(Unwrapper().UnwrapBytes(reinterpret_cast<const uint8_t*>(wrapper.data()), wrapper.size(), wrapped),
            TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(std::string(wrapped.begin(), wrapped.end()), plain);
  // The image builder has already removed its scratch file, so any name found here would come from
  // the unwrapper.
  EXPECT_TRUE(Leftovers({}).empty());
  EXPECT_EQ(Confirmed.size(), c.kind == Kind::Compressed ? 0u : 1u);
}

// The rows mix both element encodings, both deflate formats and two sizes: 64 pixels make 128
// bytes of pixel data, 20,000 make 40,000. The names become part of the test names, so they must
// be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, UnwrapKinds,
    testing::Values(Case{"compressed_un_zlib", Kind::Compressed, false, Deflate::Zlib, 64},
                    Case{"compressed_implicit_gzip", Kind::Compressed, true, Deflate::Gzip, 64},
                    Case{"compressed_un_gzip_large", Kind::Compressed, false, Deflate::Gzip, 20000},
                    Case{"encrypted_un_large", Kind::Encrypted, false, Deflate::Zlib, 20000},
                    Case{"encrypted_implicit", Kind::Encrypted, true, Deflate::Zlib, 64},
                    Case{"encrypted_compressed_implicit", Kind::EncryptedCompressed, true, Deflate::Zlib, 64},
                    Case{"encrypted_compressed_un_large", Kind::EncryptedCompressed, false, Deflate::Gzip, 20000}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Unwrap, AWrapperLongerThanItsFileIsCutToTheNewLength) {
  const std::string plain = Dicom(16);
  const std::string wrapper = dicomwrapper::WrapFile(plain, Kind::Encrypted, kWrapKey);
  // The test has a point only if the wrapper is the longer one: then bytes of its tail would
  // remain if the file were overwritten without being shortened.
  ASSERT_GT(wrapper.size(), plain.size());
  const std::string file = Path("small");
  Write(file, wrapper);
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);
}

TEST_F(Unwrap, AWrapperOf3000BytesIsReadWhole) {
  const std::string plain = Dicom(400);
  const std::string payload = dicomwrapper::MakePayload(plain, Kind::Compressed, kWrapKey);
  // Bytes after the end of the zlib stream are ignored; they bring the wrapper to 3,000 bytes.
  const size_t base = dicomwrapper::MakeWrapper(dicomwrapper::SopClassOf(Kind::Compressed), payload).size();
  // Keeps the subtraction below from wrapping around, as both operands are unsigned. A base of
  // 1,200 bytes, for example, gets 1,800 zero bytes of padding.
  ASSERT_LT(base, 2990u);
  const std::string wrapper =
      dicomwrapper::MakeWrapper(dicomwrapper::SopClassOf(Kind::Compressed), payload + std::string(3000 - base, '\0'));
  ASSERT_EQ(wrapper.size(), 3000u);
  const std::string file = Path("w3000");
  Write(file, wrapper);
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);
}

TEST_F(Unwrap, APlainFileIsLeftUntouched) {
  const std::string plain = Dicom();
  const std::string file = Path("plain");
  Write(file, plain);
  const std::string text = Path("notes.txt");
  Write(text, "no DICOM at all");
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(text), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);
  EXPECT_EQ(Read(text), "no DICOM at all");
  // In memory a plain file gives nothing to take its place.
  std::vector<uint8_t> wrapped{1, 2, 3};
  EXPECT_EQ(Unwrapper().UnwrapBytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), wrapped),
            TDicomUnwrapper::UnwrapDone);
  // The vector started with three bytes, so this proves that the output is cleared and not merely
  // left alone.
  EXPECT_TRUE(wrapped.empty());
}

// Only a key that does not fit is a question of the password: a stream cut in its last
// block fails for the wrong key alike, and is damaged for the right one.
TEST_F(Unwrap, AWrongKeyFailsAndTheRightOneUnwrapsAndIsConfirmed) {
  const std::string plain = Dicom();
  const std::string file = Path("enc");
  const std::string wrapper = dicomwrapper::WrapFile(plain, Kind::EncryptedCompressed, kWrapKey);
  Write(file, wrapper);
  const std::string cut = Path("cut");
  Write(cut, wrapper.substr(0, wrapper.size() - 10));

  // The first wrong key is the digest of the same word in lower case. Both must give the same code
  // for the whole file and the cut one.
  for (const std::string& wrong : std::vector<std::string>{QVMD5().hexDigest("geheim", 6), ""}) {
    ContentKey = wrong;
    EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDecryptFailed);
    EXPECT_EQ(Unwrapper().UnwrapDicomFile(cut), TDicomUnwrapper::UnwrapDecryptFailed);
    EXPECT_EQ(Read(file), wrapper);
  }
  EXPECT_TRUE(Confirmed.empty());
  ContentKey = kWrapKey;
  // With the right key the cut file gives a different code, yet the key is still not confirmed,
  // because confirmation needs a decryption that succeeds.
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(cut), TDicomUnwrapper::UnwrapDecryptDamaged);
  EXPECT_TRUE(Confirmed.empty());

  // The key is handed to the decryptor in upper case.
  ContentKey = kWrapKey;
  std::transform(ContentKey.begin(), ContentKey.end(), ContentKey.begin(), ::tolower);
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);
  // The callback gets the key as the caller gave it, here in lower case, and not the upper-case
  // form used to decrypt.
  EXPECT_EQ(Confirmed, std::vector<std::string>{ContentKey});
}

// The confirmation callback throws, and the exception must neither reach the caller nor stop the
// file from being replaced.
TEST_F(Unwrap, AKeyStoreThatFailsDoesNotFailTheFile) {
  const std::string plain = Dicom();
  const std::string file = Path("enc");
  Write(file, dicomwrapper::WrapFile(plain, Kind::Encrypted, kWrapKey));
  TDicomUnwrapper unwrapper({P_GetDOString, P_FreeOffisDataset}, ContentKey,
                            [](const std::string&) { throw std::runtime_error("disk full"); });
  EXPECT_EQ(unwrapper.UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);
}

// Each wrapper is left as it was.
TEST_F(Unwrap, BrokenWrappersReturnTheirCodes) {
  const std::string plain = Dicom();
  const char* compressed = dicomwrapper::SopClassOf(Kind::Compressed);
  const char* both = dicomwrapper::SopClassOf(Kind::EncryptedCompressed);
  const std::string zlib = dicomwrapper::Compress(plain);
  const std::string good = dicomwrapper::MakeWrapper(compressed, zlib);
  const size_t tag = good.find("\x11\x99\x10\x10");
  // The cases below cut at this offset. With npos the first cut would keep the whole wrapper, and
  // npos + 8 would wrap around to 7.
  ASSERT_NE(tag, std::string::npos);
  const std::string encrypted = dicomwrapper::WrapFile(plain, Kind::Encrypted, kWrapKey);

  // Cutting at tag + 8 keeps the tag and four more bytes, so no value can follow. Cutting at 30
  // bytes from the tag leaves 22 or 18 bytes of payload, depending on whether the element header
  // takes 8 or 12. The case encrypted_not_zlib decrypts well and fails only at inflation, so it
  // confirms the key once from the file and once from memory: the two entries expected at the end.
  const struct {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"no_payload_element", good.substr(0, tag), TDicomUnwrapper::UnwrapNoPayload},
      {"tag_in_the_last_bytes", good.substr(0, tag + 8), TDicomUnwrapper::UnwrapNoPayload},
      {"damaged_zlib", dicomwrapper::MakeWrapper(compressed, zlib.substr(0, zlib.size() / 2)),
       TDicomUnwrapper::UnwrapInflateFailed},
      {"no_zlib", dicomwrapper::MakeWrapper(compressed, plain), TDicomUnwrapper::UnwrapInflateFailed},
      {"encrypted_not_zlib", dicomwrapper::MakeWrapper(both, QVFileEncryptor(kWrapKey).encrypt(plain)),
       TDicomUnwrapper::UnwrapInflateFailed},
      {"not_encrypted", dicomwrapper::MakeWrapper(both, zlib), TDicomUnwrapper::UnwrapDecryptDamaged},
      {"encrypted_cut_in_its_header", encrypted.substr(0, encrypted.find("\x11\x99\x10\x10") + 30),
       TDicomUnwrapper::UnwrapDecryptDamaged},
      {"no_dicom_inside", dicomwrapper::MakeWrapper(compressed, dicomwrapper::Compress("hello, world")),
       TDicomUnwrapper::UnwrapNoSopClass},
      {"empty", "", TDicomUnwrapper::UnwrapEmpty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path(c.name);
    Write(file, c.bytes);
    EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), c.result);
    EXPECT_EQ(Read(file), c.bytes);
    // The same in memory, with nothing to show for it.
    std::vector<uint8_t> wrapped;
    EXPECT_EQ(Unwrapper().UnwrapBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), wrapped),
              c.result);
    EXPECT_TRUE(wrapped.empty());
  }
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(Path("missing")), TDicomUnwrapper::UnwrapNotReadable);
  // Only the key that decrypted something is confirmed.
  EXPECT_EQ(Confirmed, std::vector<std::string>(2, kWrapKey));
}

// The limit is inclusive: one byte less than the plain size fails, the exact size passes. The same
// unwrapper is used for both, so a failure must not spoil it for the next file.
TEST_F(Unwrap, InflationStopsAtTheLimit) {
  const std::string plain = Dicom(4000);
  const std::string file = Path("big");
  const std::string wrapper = dicomwrapper::WrapFile(plain, Kind::Compressed, kWrapKey);
  Write(file, wrapper);
  TDicomUnwrapper unwrapper = Unwrapper();
  unwrapper.SetInflateLimit(plain.size() - 1);
  EXPECT_EQ(unwrapper.UnwrapDicomFile(file), TDicomUnwrapper::UnwrapInflateFailed);
  EXPECT_EQ(Read(file), wrapper);
  unwrapper.SetInflateLimit(plain.size());
  EXPECT_EQ(unwrapper.UnwrapDicomFile(file), TDicomUnwrapper::UnwrapDone);

  const uint64_t limit = TDicomUnwrapper::SystemInflateLimit();
  EXPECT_GT(limit, 0u);
  // The system limit must lie between 1 and 2^31, which is 2,147,483,648 bytes.
  EXPECT_LE(limit, uint64_t{1} << 31);
}

TEST_F(Unwrap, AFileThatCannotBeWrittenOrIsInUseIsNotTouched) {
  // A folder opens for reading but not for writing, whoever runs the test.
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(Path("folder")), TDicomUnwrapper::UnwrapNotWritable);

  const std::string file = Path("locked");
  const std::string wrapper = dicomwrapper::WrapFile(Dicom(), Kind::Compressed, kWrapKey);
  Write(file, wrapper);
  // An flock belongs to the open file description, so this second opening conflicts with the
  // unwrapper's even within one process. The lock is released only after the call returns, so the
  // unwrapper must give up at once instead of waiting.
  const int holder = open(file.c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(file), TDicomUnwrapper::UnwrapNotWritable);
  close(holder);
  EXPECT_EQ(Read(file), wrapper);
}

TEST_F(Unwrap, AFailedTemporaryFileLeavesTheWrapperAsItWas) {
  const std::string plain = Dicom(20000);
  const std::string file = Path("wrapped");
  const std::string wrapper = dicomwrapper::WrapFile(plain, Kind::Compressed, kWrapKey);
  Write(file, wrapper);
  // A file-size limit below the unwrapped size makes the write of the temporary file fail.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered, because a process without privileges could not raise a lowered
  // hard limit again. The wrapper itself was written before the limit applied.
  rlimit small = old;
  small.rlim_cur = plain.size() / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit is restored, so that the limit cannot affect
  // what the test framework writes.
  const int result = Unwrapper().UnwrapDicomFile(file);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(result, TDicomUnwrapper::UnwrapNotReplaced);
  EXPECT_EQ(Read(file), wrapper);
  EXPECT_TRUE(Leftovers({"wrapped"}).empty());
}

TEST_F(Unwrap, ALinkIsFollowedToTheFileItNames) {
  const std::string plain = Dicom();
  const std::string file = Path("target");
  Write(file, dicomwrapper::WrapFile(plain, Kind::Compressed, kWrapKey));
  ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
  EXPECT_EQ(Unwrapper().UnwrapDicomFile(Path("link")), TDicomUnwrapper::UnwrapDone);
  EXPECT_EQ(Read(file), plain);
  struct stat status {};
  // lstat looks at the link itself, where stat would follow it. A replacement that renamed its new
  // file over the link would leave a regular file here.
  ASSERT_EQ(lstat(Path("link").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST(FindPayloadElement, FindsTheValueAfterTheTagAndNeverPastTheEnd) {
  // Passes the exact size, so each expected number is an offset from the first byte of the string.
  const auto find = [](const std::string& bytes) {
    return TDicomUnwrapper::FindPayloadElement(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  // The lengths are given explicitly because the strings built here contain zero bytes, which
  // would end a plain C string.
  const std::string tag("\x11\x99\x10\x10", 4);
  const std::string implicitLength("\x04\0\0\0", 4);
  const std::string un = std::string("UN\0\0", 4) + implicitLength;
  // Four bytes of tag and four of length put the value at 8. With UN the header after the tag
  // takes eight bytes, so behind three leading bytes the value starts at 3 + 4 + 8 = 15.
  EXPECT_EQ(find(tag + implicitLength + "data"), 8);
  EXPECT_EQ(find("abc" + tag + un + "data"), 15);
  EXPECT_EQ(find("ab" + tag + implicitLength + "x" + tag + un + "data"), 10);  // the first tag wins
  EXPECT_EQ(find(tag + implicitLength), -1);     // a value that would start at the end
  EXPECT_EQ(find(tag + std::string("UN\0\0ab", 6)), -1);  // one in the last bytes
  // Three bytes of the tag match and the fourth differs, so a partial match must not count.
  EXPECT_EQ(find(std::string("\x11\x99\x10", 3) + "\x11" + implicitLength + "data"), -1);
  EXPECT_EQ(find(tag + "ab"), -1);               // shorter than a tag and its length
  EXPECT_EQ(TDicomUnwrapper::FindPayloadElement(nullptr, 100), -1);
}

}  // namespace
