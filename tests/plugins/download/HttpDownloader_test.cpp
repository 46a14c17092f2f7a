// The library's HTTP client, driven with limits and certificates that the
// entries do not offer.
#include "DicomFiles.h"
#include "DicomWrapper.h"
#include "HttpDownloader.h"
#include "LocalHttpServer.h"
#include "QVDicomStart.h"
#include "TempFolder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// A gzip stream of Prefix, Count times Unit and Suffix, made without compressing every
// unit: after a full flush each further unit codes to the same bytes. CRC-32 and
// length hold.
std::string gzipOfRepeats(const std::string& prefix, const std::string& unit, uint64_t count,
                          const std::string& suffix) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const auto code = [&](const std::string& in, int flush) {
    std::string out(in.size() / 2 + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  const std::string first = code(prefix + unit, Z_FULL_FLUSH), next = code(unit, Z_FULL_FLUSH);
  EXPECT_EQ(code(unit, Z_FULL_FLUSH), next);
  const std::string end = code(suffix, Z_FINISH);
  deflateEnd(&z);
  const auto crcOf = [](const std::string& bytes) {
    return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  };
  const uLong unitCrc = crcOf(unit);
  uLong crc = crc32_combine(crcOf(prefix), unitCrc, static_cast<z_off_t>(unit.size()));
  for (uint64_t i = 1; i < count; ++i) crc = crc32_combine(crc, unitCrc, static_cast<z_off_t>(unit.size()));
  crc = crc32_combine(crc, crcOf(suffix), static_cast<z_off_t>(suffix.size()));
  // The third unit's code stands for every one after the first.
  std::string stream("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  stream.reserve(10 + first.size() + next.size() * count + end.size() + 8);
  stream += first;
  for (uint64_t i = 1; i < count; ++i) stream += next;
  stream += end;
  const uint64_t size = prefix.size() + count * unit.size() + suffix.size();
  for (const uint64_t word : {static_cast<uint64_t>(crc), size})
    for (int byte = 0; byte < 4; ++byte) stream += static_cast<char>((word >> (8 * byte)) & 0xFF);
  return stream;
}

// A gzip stream of mebibytes MiB of zeros.
std::string gzipOfZeros(uint64_t mebibytes) {
  return gzipOfRepeats(std::string(), std::string(kMiB, '\0'), mebibytes, std::string());
}

// A small real image, with its preamble or as a bare dataset.
std::string dicomImage(const TempFolder& folder, bool preamble) {
  DcmFileFormat file = dicomfiles::make(dicomfiles::Image());
  const std::string path = folder.file(preamble ? "fixture-preamble.dcm" : "fixture-bare.dcm");
  EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0,
                            0, preamble ? EWM_fileformat : EWM_dataset)
                  .good());
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::filesystem::remove(path);
  return bytes.str();
}

class HttpClient : public testing::Test {
protected:
  // The server's certificate as the one authority to trust.
  void trust(const LocalHttpServer& server) {
    folder.write("ca.pem", server.certificatePem());
    client.setCaFile(folder.file("ca.pem"));
  }

  LocalHttpServer server;
  TempFolder folder;
  download::HttpDownloader client;
};

TEST_F(HttpClient, StallBelowTheSpeedLimitAbortsAndLeavesNoFile) {
  HttpRoute stalled = HttpRoute::Ok(std::string(100000, 'x'));
  // Silent right after the head: the speed is 0 from the start (bytes already received
  // would keep libcurl's running average up for a few seconds).
  stalled.stallAfter = 0;
  server.route("/slow", stalled);
  download::Limits limits;
  limits.lowSpeedSeconds = 1;
  client.setLimits(limits);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.fetch(server.url("/slow"), folder.file("slow.dcm")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(HttpClient, HttpsWithTheServersAuthorityIsAccepted) {
  LocalHttpServer tls(LocalHttpServer::Mode::Tls);
  tls.route("/files/a.dcm", HttpRoute::Ok("over tls"));
  trust(tls);
  ASSERT_TRUE(client.fetch(tls.url("/files/a.dcm"), folder.file("a.dcm")));
  EXPECT_EQ(folder.read("a.dcm"), "over tls");
  // Also at the end of a redirect from plain http.
  server.route("/to-tls", HttpRoute::Redirect(tls.url("/files/a.dcm")));
  ASSERT_TRUE(client.fetch(server.url("/to-tls"), folder.file("b.dcm")));
  EXPECT_EQ(folder.read("b.dcm"), "over tls");
}

TEST_F(HttpClient, NoProxySwitchesTheEnvironmentsProxyOff) {
  server.route("/a", HttpRoute::Ok("direct"));
  // A proxy that refuses every connection.
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  EXPECT_FALSE(client.fetch(server.url("/a"), folder.file("a")));
  client.setNoProxy(true);
  EXPECT_TRUE(client.fetch(server.url("/a"), folder.file("a")));
  unsetenv("http_proxy");
  setenv("no_proxy", "*", 1);
  EXPECT_EQ(folder.read("a"), "direct");
}

TEST_F(HttpClient, ALinkInPlaceOfThePartIsNeverWrittenThrough) {
  server.route("/a", HttpRoute::Ok("new"));
  folder.write("victim", "keep");
  ASSERT_EQ(symlink(folder.file("victim").c_str(), folder.file("a.dcm.part").c_str()), 0);
  ASSERT_TRUE(client.fetch(server.url("/a"), folder.file("a.dcm")));
  EXPECT_EQ(folder.read("a.dcm"), "new");
  EXPECT_EQ(folder.read("victim"), "keep");
}

// Fault guarded: a gzip answer of 4 MB that unpacks to 4 GB of zeros wrote all of it
// before the file was refused. Decoded bytes count as they come: an image is judged
// by its first 64 KiB, any other answer stops at its limit; neither holds more.
TEST_F(HttpClient, AGzipBombStopsAtTheImageCheckOrAtTheLimit) {
  const std::string bomb = gzipOfZeros(4096);
  ASSERT_LT(bomb.size(), 5 * kMiB);
  HttpRoute route = HttpRoute::Ok(bomb);
  route.headers = {{"Content-Encoding", "gzip"}};
  server.route("/bomb", route);
  std::vector<std::string> lines;
  client.setStatusSink([&](const std::string& line) { lines.push_back(line); });

  download::Request image;
  image.url = server.url("/bomb");
  image.file = folder.file("IM1");
  image.dicomOnly = true;
  download::Result result = client.fetch(image);
  EXPECT_EQ(result.outcome, download::Outcome::Failed);
  EXPECT_GT(result.decoded, 0);
  EXPECT_LE(result.decoded, static_cast<int64_t>(kDicomStreamStartBytes));
  EXPECT_EQ(lines.back(), "Error: not a DICOM file (127.0.0.1)");

  download::Request list;
  list.url = server.url("/bomb");
  list.file = folder.file("list.txt");
  list.maxBytes = 8 * kMiB;
  result = client.fetch(list);
  EXPECT_EQ(result.outcome, download::Outcome::Failed);
  EXPECT_GT(result.decoded, static_cast<int64_t>(7 * kMiB));
  EXPECT_LE(result.decoded, static_cast<int64_t>(8 * kMiB + 64 * 1024));
  EXPECT_EQ(lines.back(), "Error: too large: more than 8 MB (127.0.0.1)");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  // The same making, small: a whole stream that arrives as its zeros.
  route.body = gzipOfZeros(3);
  server.route("/zeros", route);
  list.url = server.url("/zeros");
  result = client.fetch(list);
  ASSERT_EQ(result.outcome, download::Outcome::Arrived);
  EXPECT_EQ(folder.read("list.txt"), std::string(3 * kMiB, '\0'));
}

// Fault guarded: 2.9 MB answered in "gzip, gzip, gzip" that decoded to nothing held the
// download thread for half an hour at full processor: only the last coding's output
// counted, up to eight codings were taken, and libcurl's low-speed limit never came to
// look while one block decoded. Every coding's output counts as it comes: stacked
// codings that give far more than was sent, or a coding that gives nothing, are
// refused at once, and more than two are refused before a byte is decoded. The first
// coding that gives nothing is refused, though the last one is never fed.
TEST_F(HttpClient, StackedBombsAreRefusedWithinSeconds) {
  const std::string zeros = gzipOfZeros(2048);
  const std::string twice = dicomwrapper::Compress(zeros, dicomwrapper::Deflate::Gzip);
  // A gzip stream of 3 GB of empty deflate blocks (each gives nothing), itself in gzip.
  const std::string emptyBlocks = gzipOfRepeats(std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10),
                                                [] {
                                                  std::string unit;
                                                  for (int i = 0; i < 209715; ++i) unit.append("\0\0\0\xff\xff", 5);
                                                  return unit;
                                                }(),
                                                3000, std::string("\x03\0\0\0\0\0\0\0\0\0", 10));
  struct Bomb {
    const char* target;
    std::string body;
    const char* codings;
    const char* reason;
    const char* imageReason;  // an image's first 64 KiB are judged first
  };
  // A gzip stream of 2 MB of empty stored blocks, sent as it is: the first coding
  // decoded gives nothing, so the last one is never fed.
  std::string emptyStream("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  for (int i = 0; i < 2 * 209715; ++i) emptyStream.append("\0\0\0\xff\xff", 5);
  emptyStream.append("\x03\0\0\0\0\0\0\0\0\0", 10);
  const char* const ratio = "refused: its gzip stream gives more than 1100 times the bytes sent";
  const char* const nothing = "damaged: its gzip stream gives nothing for more than 1 MB";
  const Bomb bombs[] = {
      {"/thrice", dicomwrapper::Compress(twice, dicomwrapper::Deflate::Gzip), "gzip, gzip, gzip",
       "more than 2 codings stacked", "more than 2 codings stacked"},
      {"/twice", twice, "gzip, gzip", ratio, "not a DICOM file"},
      {"/nothing", emptyBlocks, "gzip, gzip", nothing, nothing},
      {"/first_gives_nothing", emptyStream, "gzip, gzip", nothing, nothing},
  };
  std::vector<std::string> lines;
  client.setStatusSink([&](const std::string& line) { lines.push_back(line); });
  for (const Bomb& bomb : bombs) {
    HttpRoute route = HttpRoute::Ok(bomb.body);
    route.headers = {{"Content-Encoding", bomb.codings}};
    server.route(bomb.target, route);
    for (const bool image : {false, true}) {
      download::Request request;
      request.url = server.url(bomb.target);
      request.file = folder.file("IM1");
      request.maxBytes = int64_t(4) << 30;
      request.dicomOnly = image;
      const auto started = std::chrono::steady_clock::now();
      const download::Result result = client.fetch(request);
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << bomb.target;
      EXPECT_EQ(result.outcome, download::Outcome::Failed) << bomb.target;
      // Nothing is decoded beyond the ratio that one coding reaches, and a mebibyte.
      EXPECT_LE(static_cast<uint64_t>(result.decoded), 1100 * bomb.body.size() + kMiB) << bomb.target;
      EXPECT_EQ(lines.back(), std::string("Error: ") + (image ? bomb.imageReason : bomb.reason) + " (127.0.0.1)");
      EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << bomb.target;
    }
  }
}

struct StartCase {
  const char* name;
  bool dicom;   // a real image, else foreign bytes
  bool preamble;
  size_t size;  // foreign bytes: how many
  bool gzip;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ImageStarts : public HttpClient, public testing::WithParamInterface<StartCase> {};

// An image request judges the first 64 KiB as they come, plain or coded; a shorter
// answer is judged whole at its end. Real images, with preamble or bare, arrive whole.
TEST_P(ImageStarts, OnlyDicomDataArriveAndForeignBytesStopWithinTheFirst64KiB) {
  const StartCase& c = GetParam();
  std::string body;
  if (c.dicom) {
    body = dicomImage(folder, c.preamble);
  } else {
    body.assign(c.size, 'x');
    body.replace(0, 15, "<html><body>Ab");
  }
  HttpRoute route = HttpRoute::Ok(c.gzip ? dicomwrapper::Compress(body, dicomwrapper::Deflate::Gzip) : body);
  if (c.gzip) route.headers = {{"Content-Encoding", "gzip"}};
  server.route("/IM1", route);
  download::Request request;
  request.url = server.url("/IM1");
  request.file = folder.file("IM1");
  request.dicomOnly = true;
  const download::Result result = client.fetch(request);
  if (c.dicom) {
    ASSERT_EQ(result.outcome, download::Outcome::Arrived);
    EXPECT_EQ(folder.read("IM1"), body);
    return;
  }
  EXPECT_EQ(result.outcome, download::Outcome::Failed);
  // libcurl hands a plain body over in blocks of up to 16 KiB.
  EXPECT_LE(result.decoded, static_cast<int64_t>(kDicomStreamStartBytes + CURL_MAX_WRITE_SIZE));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // The same bytes, asked for as any file, arrive.
  request.dicomOnly = false;
  EXPECT_EQ(client.fetch(request).outcome, download::Outcome::Arrived);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageStarts,
                         testing::Values(StartCase{"preamble", true, true, 0, false},
                                         StartCase{"bare_dataset", true, false, 0, false},
                                         StartCase{"preamble_gzip", true, true, 0, true},
                                         StartCase{"foreign_4_MB", false, false, 4 * kMiB, false},
                                         StartCase{"foreign_4_MB_gzip", false, false, 4 * kMiB, true},
                                         StartCase{"foreign_short", false, false, 5000, false}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
