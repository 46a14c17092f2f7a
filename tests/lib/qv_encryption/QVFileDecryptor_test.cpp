/*
 * Checks decryption of block-structured streams, both those written by the encryptor and
 * hand-built ones. A stream is a sequence of values, each written as its length, a space and its
 * bytes, with nothing in between. The file header holds a magic text, an encrypted check word, the
 * block count and the algorithm name; after it come the blocks, each with number, size and check
 * value before its data. The decryptor verifies file type and password before it writes, then
 * writes block by block, so a failure further on leaves the earlier blocks in the output.
 */
#include "QVBlowfishEncryption.h"
#include "QVEncryptedBlockHeader.h"
#include "QVEncryptedFileHeader.h"
#include "QVException.h"
#include "QVFileDecryptor.h"
#include "QVFileEncryptor.h"
#include "QVMD5.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kKey[] = "7C19E04BA35D82F6E1B0C47A9D3528EF";

std::string sampleData(size_t size) {
  std::string data;
  // Without the second term the bytes would repeat after 256 steps. With it, byte 0 is 0 and byte
  // 256 is 1, so swapped or repeated blocks are more likely to show.
  for (size_t i = 0; i < size; ++i) data += static_cast<char>((i * 37 + i / 251) & 0xFF);
  return data;
}

struct Result {
  bool ok;
  std::string out;
  std::string error;
  bool refused;  // for the password alone
};

Result decrypt(const std::string& stream, const std::string& key = kKey) {
  QVFileDecryptor decryptor{TQVString(key)};
  std::istringstream in(stream);
  std::ostringstream out;
  const bool ok = decryptor.decryptStream(in, out);
  return {ok, out.str(), decryptor.getErrorText(), decryptor.passwordRefused()};
}

std::string encrypted(const std::string& plain, size_t blockSize) {
  std::ostringstream out;
  QVFileEncryptor(kKey).encryptStream(plain, out, blockSize);
  return out.str();
}

// Builds a stream value by value, for streams the encryptor would never write.
struct Block {
  // The header values are text so that a test can write numbers that are out of range or no
  // numbers at all. The size is independent of the real length of plain.
  std::string number, size, check, plain;
};

std::string crafted(const std::string& algorithm, const std::string& count,
                    const std::vector<Block>& blocks, std::string checkWord = "Quindral") {
  QVBlowfishEncryption blowfish;
  blowfish.setPassword(kKey);
  std::ostringstream out;
  QVEncryptedFileHeader header;
  // The check word is encrypted in place with the same key as the data. The decryptor can
  // therefore tell a wrong password before it touches any block.
  blowfish.encrypt(reinterpret_cast<unsigned char*>(&checkWord[0]), uint32_t(checkWord.size()));
  header.setValue(QVEncryptedFileHeader::EncKRV, QVSizedChar(TQVString(checkWord)));
  header.setValue(QVEncryptedFileHeader::BlkCnt, TQVString(count));
  header.setValue(QVEncryptedFileHeader::EncAlgorithm, TQVString(algorithm));
  header.writeHeader(out);
  // The block is copied because its data is encrypted in place below, which must not change the
  // caller's list.
  for (Block block : blocks) {
    QVEncryptedBlockHeader blockHeader;
    blockHeader.setValue(QVEncryptedBlockHeader::QVBH_BLKNR, TQVString(block.number));
    blockHeader.setValue(QVEncryptedBlockHeader::QVBH_BLKSIZE, TQVString(block.size));
    blockHeader.setValue(QVEncryptedBlockHeader::QVBH_MD5SUM, TQVString(block.check));
    blockHeader.writeHeader(out);
    blowfish.encrypt(reinterpret_cast<unsigned char*>(&block.plain[0]), uint32_t(block.plain.size()));
    out << block.plain;
  }
  return out.str();
}

TEST(FileDecryptor, RoundTripOfSeveralBlocksWithShortTail) {
  const std::string plain = sampleData(45);  // blocks of 16, 16 and 13 bytes
  const std::string stream = encrypted(plain, 16);
  // The last block has 13 bytes, of which 8 are encrypted and 5 are left over. Those are bytes 40
  // to 44 of the input and end the stream unchanged.
  EXPECT_EQ(stream.substr(stream.size() - 5), plain.substr(40));  // the tail stays plain
  const Result r = decrypt(stream);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.error, "");
}

TEST(FileDecryptor, RoundTripOfFullSizeBlocks) {
  const std::string plain = sampleData(QVFileDecryptor::BlockBufferSize + 1000);
  const std::string stream = QVFileEncryptor(kKey).encrypt(plain);
  // This is the size value of the first block: 7 digits, then the number 1048576. The remaining
  // 1000 bytes form a second block.
  EXPECT_NE(stream.find("7 1048576"), std::string::npos);
  QVFileDecryptor decryptor{TQVString(kKey)};
  for (int pass = 0; pass < 2; ++pass) {  // the same object serves several streams
    std::istringstream in(stream);
    std::ostringstream out;
    EXPECT_TRUE(decryptor.decryptStream(in, out));
    // Comparing inside EXPECT_TRUE keeps a failure from printing more than a megabyte of data.
    EXPECT_TRUE(out.str() == plain);
  }
}

TEST(FileDecryptor, NoBlocksGivesNothing) {
  const Result r = decrypt(encrypted("", 16));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "");
}

TEST(FileDecryptor, StreamLayoutIsByteExact) {
  const std::string stream = encrypted("abc", 16);
  QVBlowfishEncryption blowfish;
  blowfish.setPassword(kKey);
  std::string check = "Quindral";
  blowfish.encrypt(reinterpret_cast<unsigned char*>(&check[0]), 8);
  const std::string md5 = std::to_string(QVMD5().digest("abc", 3));
  // Read value by value: "1 1" is the block count, "8 Blowfish" the algorithm, "1 1" the block
  // number and "1 3" the block size. The digest is taken over the plain data and written as a
  // decimal number, and abc is shorter than a cipher block, so it appears unencrypted.
  const std::string expected = "12 QVZENCRYPTED8 " + check + "1 18 Blowfish" + "1 11 3" +
                               std::to_string(md5.size()) + " " + md5 + "abc";
  EXPECT_EQ(stream, expected);
}

TEST(FileDecryptor, WrongPasswordWritesNothing) {
  const std::string stream = encrypted(sampleData(20), 16);
  // The same key in lower case must fail, since the password is used as text and not read as hex
  // digits.
  std::string lowerKey = kKey;
  for (char& c : lowerKey) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& key : {std::string("0000"), lowerKey}) {
    const Result r = decrypt(stream, key);
    EXPECT_FALSE(r.ok) << key;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.error, "Wrong password specified.");
    EXPECT_TRUE(r.refused);
  }
}

TEST(FileDecryptor, OtherDataIsAWrongFiletype) {
  struct Case { std::string stream, error; };
  // The brackets show the value that was read. They stay empty when the stream does not start with
  // a valid length, while "5 hello" yields hello. One differing letter in the magic is enough to
  // refuse the stream.
  for (const Case& c : {Case{"", "Wrong filetype[]."}, Case{"GIF89a", "Wrong filetype[]."},
                        Case{"5 hello", "Wrong filetype[hello]."},
                        Case{"12 QVZENCRYPTEX", "Wrong filetype[QVZENCRYPTEX]."}}) {
    const Result r = decrypt(c.stream);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(FileDecryptor, MagicIsComparedUpToItsFirstZeroByte) {
  std::string stream = encrypted("payload", 16);
  // The first 15 characters, "12 QVZENCRYPTED", are replaced by a value of length 15: the 12
  // letters, a zero byte and two more characters. The explicit 18 keeps the part behind the zero
  // in the string.
  stream.replace(0, 15, std::string("15 QVZENCRYPTED\0xy", 18));
  const Result r = decrypt(stream);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "payload");
}

// The file type is checked before the password, so junk is not counted as a refused password. The
// second call fails on the empty password without setting a text, which leaves the message of the
// first call in place; passwordRefused() tells the two apart.
TEST(FileDecryptor, EmptyPasswordFailsAndKeepsTheLastError) {
  const std::string stream = encrypted("payload", 16);
  QVFileDecryptor decryptor{TQVString("")};
  std::istringstream junk("junk"), in(stream);
  std::ostringstream out;
  EXPECT_FALSE(decryptor.decryptStream(junk, out));
  EXPECT_FALSE(decryptor.passwordRefused());
  EXPECT_FALSE(decryptor.decryptStream(in, out));
  EXPECT_TRUE(decryptor.passwordRefused());
  EXPECT_EQ(std::string(decryptor.getErrorText()), "Wrong filetype[].");
  EXPECT_EQ(out.str(), "");
}

// The algorithm name is looked up with its exact case. The exception of the factory passes through
// decryptStream instead of turning into a false result, so callers must handle both.
TEST(FileDecryptor, UnknownAlgorithmThrowsBeforeWriting) {
  const std::string stream = crafted("blowfish", "1", {{"1", "3", "0", "abc"}});
  QVFileDecryptor decryptor{TQVString(kKey)};
  std::istringstream in(stream);
  std::ostringstream out;
  try {
    decryptor.decryptStream(in, out);
    FAIL() << "no exception";
  } catch (const QVException& e) {
    EXPECT_STREQ(e.what(), "No such object:blowfish");
  }
  EXPECT_EQ(out.str(), "");
}

// Repeated block numbers and check values that are wrong, not numeric or empty do not stop the
// decryption; the size value alone steers the reading. A block of size 0 is valid and adds
// nothing.
TEST(FileDecryptor, BlockNumbersAndCheckValuesAreNotCompared) {
  const Result r = decrypt(crafted("Blowfish", "3", {{"7", "13", "-5", "first block 1"},
                                                      {"7", "3", "x", "two"},
                                                      {"7", "0", "", ""}}));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "first block 1two");
}

TEST(FileDecryptor, LongCheckWordPassesWhenItsTextIsTheCheckWord) {
  // The text is compared up to its first zero byte, so 8 matching letters, a zero and 7 more bytes
  // pass. Without the zero, the longer word below is a different text and fails. Both are 16
  // bytes, two full cipher blocks.
  const std::string checkWord("Quindral\0garbage", 16);
  EXPECT_TRUE(decrypt(crafted("Blowfish", "0", {}, checkWord)).ok);
  EXPECT_FALSE(decrypt(crafted("Blowfish", "0", {}, "Quindralgarbage!")).ok);
}

// Guards against reading a block beyond the buffer and writing bytes that were never read.
TEST(FileDecryptor, BlockSizeOutOfRangeIsRefused) {
  // The sizes are one above the largest block of 1048576, a negative one, and one too large for 32
  // bits. The bad size sits in the second block, so the first has already been written when the
  // error comes.
  for (const std::string& size : {std::string("1048577"), std::string("-8"), std::string("99999999999")}) {
    const Result r = decrypt(crafted("Blowfish", "2", {{"1", "3", "0", "abc"}, {"2", size, "0", "defgh"}}));
    EXPECT_FALSE(r.ok) << size;
    EXPECT_EQ(r.out, "abc");
    EXPECT_EQ(r.error.rfind("Invalid block size[", 0), 0u) << r.error;
  }
}

TEST(FileDecryptor, NegativeBlockCountIsRefused) {
  const Result r = decrypt(crafted("Blowfish", "-1", {}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Invalid block count[-1].");
}

TEST(FileDecryptor, MoreBlocksAnnouncedThanPresentFails) {
  // Even a count beyond the 32-bit range ends in the ordinary error for missing data. Both blocks
  // present are written first, and the message names the third, where the data ran out.
  for (const std::string& count : {std::string("3"), std::string("2147483647"), std::string("99999999999999")}) {
    const Result r = decrypt(crafted("Blowfish", count, {{"1", "3", "0", "abc"}, {"2", "2", "0", "de"}}));
    EXPECT_FALSE(r.ok) << count;
    EXPECT_EQ(r.out, "abcde");
    EXPECT_EQ(r.error, "Unexpected end of data in the header of block 3.");
  }
}

// A stream cut anywhere is damaged, never refused for the password that fits it.
TEST(FileDecryptor, EveryTruncationFailsAndWritesOnlyWholeBlocks) {
  const std::string plain = sampleData(40);
  const std::string stream = encrypted(plain, 16);
  // The 40 bytes make blocks of 16, 16 and 8. As the last byte at least is missing, the third
  // block is never complete, so the output can be nothing, 16 or 32 bytes, but no part of a block.
  for (size_t length = 0; length < stream.size(); ++length) {
    const Result r = decrypt(stream.substr(0, length));
    ASSERT_FALSE(r.ok) << length;
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.refused) << length;
    EXPECT_TRUE(r.out.empty() || r.out == plain.substr(0, 16) || r.out == plain.substr(0, 32))
        << length;
  }
}

TEST(FileDecryptor, StreamEndingAfterTheMagicFails) {
  const Result r = decrypt("12 QVZENCRYPTED");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Unexpected end of data in the file header.");
}

// Values carry their own length, so a zero byte inside one survives writing and reading. An
// unknown name gives an empty value, and setValue returns the stored length.
TEST(HeaderInfo, ValuesAndWrittenBytes) {
  QVEncryptedBlockHeader header;
  EXPECT_EQ(header.getValue("missing").getLength(), 0u);
  EXPECT_EQ(header.setValue(QVEncryptedBlockHeader::QVBH_BLKNR, "a\0b", 3), 3);
  header.setValue(QVEncryptedBlockHeader::QVBH_BLKSIZE, TQVString("1048576"));
  std::ostringstream out;
  const int written = header.writeHeader(out);
  EXPECT_EQ(written, int(out.str().size()));
  // The 16 bytes are "3 " with three data bytes, "7 1048576", and "0 " for the check value, which
  // was not set but still takes its place.
  EXPECT_EQ(out.str(), std::string("3 a\0b7 10485760 ", 16));

  std::istringstream in(out.str());
  QVEncryptedBlockHeader read;
  read.readHeader(in);
  EXPECT_TRUE(in);
  EXPECT_EQ(std::string(read.getValue(QVEncryptedBlockHeader::QVBH_BLKNR).getData(), 3),
            std::string("a\0b", 3));
}

}  // namespace
