// The download library as the program binds it: download.so from the program folder.
#include "DicomWrapper.h"
#include "DownloadRecords.h"
#include "DicomFiles.h"
#include "LocalHttpServer.h"
#include "NginxServer.h"
#include "SmallDrive.h"
#include "TempFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace {

const std::string kLibraryPath = XLUMO_BIN_DIR "/download.so";

// Loaded once and kept for the process, as the program keeps it.
void* library() {
  static void* handle = dlopen(kLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class F>
F entry(const char* name) {
  return reinterpret_cast<F>(library() ? dlsym(library(), name) : nullptr);
}

std::vector<std::string> g_status;
std::vector<float> g_percent;
bool g_abort = false;

void recordStatus(const char* line) { g_status.push_back(line); }
int32_t recordProgress(const void* record) {
  g_percent.push_back(static_cast<const TDownloadProgress*>(record)->Percent);
  return g_abort ? 1 : 0;
}

std::string bytes(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + i / 997) & 0xFF);
  return text;
}

class DownloadLibrary : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(library(), nullptr) << dlerror();
    download = entry<DownloadFileFromURL_t>("DownloadFileFromURL");
    ASSERT_NE(download, nullptr);
    entry<SetStatusCallBack_t>("SetStatusCallBack")(recordStatus);
    entry<SetProcCallBack_t>("SetProcCallBack")(recordProgress);
    g_status.clear();
    g_percent.clear();
    g_abort = false;
  }
  void TearDown() override {
    entry<SetStatusCallBack_t>("SetStatusCallBack")(nullptr);
    entry<SetProcCallBack_t>("SetProcCallBack")(nullptr);
  }
  bool fetch(const std::string& url, const std::string& name = "image.dcm", int32_t mode = 0) {
    return download(url.c_str(), folder.file(name).c_str(), mode) == 0;
  }
  bool fetchLimited(const std::string& url, int64_t maxBytes, const std::string& name = "image.dcm") {
    const auto limited = entry<DownloadFileFromURLLimited_t>("DownloadFileFromURLLimited");
    return limited && limited(url.c_str(), folder.file(name).c_str(), 1, maxBytes) == 0;
  }
  // A small real image.
  std::string dicom() const {
    const std::string path = folder.file("fixture.dcm");
    EXPECT_TRUE(dicomfiles::write(dicomfiles::Image(), path));
    const std::string image = folder.read("fixture.dcm");
    std::filesystem::remove(path);
    return image;
  }
  // Every name in the folder, part files included.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) found.insert(e.path().filename());
    return found;
  }

  LocalHttpServer server;
  TempFolder folder;
  DownloadFileFromURL_t download = nullptr;
};

TEST_F(DownloadLibrary, ExportsExactlyItsEntries) {
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -D --defined-only " + kLibraryPath).c_str(), "r"), pclose);
  ASSERT_TRUE(nm);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, nm.get())) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    if (type == "T" || type == "W" || type == "D" || type == "B") names.insert(name);
  }
  names.erase("_init");
  names.erase("_fini");
  EXPECT_EQ(names, (std::set<std::string>{"DownloadFileFromURL", "DownloadFileFromURLEx", "DownloadFileFromURLHttps",
                                          "DownloadFileFromURLLimited", "HeadFilesFromURLs", "SetStatusCallBack",
                                          "SetProcCallBack", "SetProxyManual", "SetLowSpeedLimit", "SetCaFile"}));
}

TEST_F(DownloadLibrary, AnswerOf200GivesTheExactBytesAndFullProgress) {
  const std::string body = bytes(300000);
  server.route("/files/a/IMG1.dcm", HttpRoute::Ok(body));
  ASSERT_TRUE(fetch(server.url("/files/a/IMG1.dcm")));
  EXPECT_EQ(folder.read("image.dcm"), body);
  EXPECT_EQ(names(), std::set<std::string>{"image.dcm"});
  ASSERT_FALSE(g_percent.empty());
  EXPECT_FLOAT_EQ(g_percent.back(), 100.0f);
}

TEST_F(DownloadLibrary, FilesOfOneProcessShareOneConnection) {
  server.route("/a", HttpRoute::Ok("first"));
  server.route("/b", HttpRoute::Ok("second"));
  ASSERT_TRUE(fetch(server.url("/a"), "a"));
  ASSERT_TRUE(fetch(server.url("/b"), "b"));
  EXPECT_EQ(folder.read("b"), "second");
  EXPECT_EQ(server.connections(), 1);
  // The status names a steady connection once, not with every file.
  EXPECT_LE(std::count(g_status.begin(), g_status.end(), "Connected to 127.0.0.1"), 1);
}

TEST_F(DownloadLibrary, FollowsRedirectsWithinHttp) {
  server.route("/old", HttpRoute::Redirect("/moved", 301));
  server.route("/moved", HttpRoute::Redirect(server.url("/files/new.dcm")));
  server.route("/files/new.dcm", HttpRoute::Ok("arrived"));
  ASSERT_TRUE(fetch(server.url("/old")));
  EXPECT_EQ(folder.read("image.dcm"), "arrived");
}

// A failed download leaves neither the file nor its part behind.
struct FailCase {
  const char* name;
  HttpRoute route;
  std::string (*url)(const LocalHttpServer& server, const TempFolder& folder);
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

HttpRoute cutShort() {
  HttpRoute r = HttpRoute::Ok(bytes(200000));
  r.closeAfter = 70000;
  return r;
}
std::string served(const LocalHttpServer& server, const TempFolder&) { return server.url("/x"); }
std::string fileUrl(const LocalHttpServer&, const TempFolder& folder) { return "file://" + folder.file("local.dcm"); }
std::string ftpUrl(const LocalHttpServer& server, const TempFolder&) {
  return "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x";
}
std::string noScheme(const LocalHttpServer& server, const TempFolder&) {
  return "127.0.0.1:" + std::to_string(server.port()) + "/x";
}

class FailedDownload : public DownloadLibrary, public testing::WithParamInterface<FailCase> {};

TEST_P(FailedDownload, LeavesNoFile) {
  const FailCase& c = GetParam();
  folder.write("local.dcm", "a file of this machine");
  server.route("/x", c.route);
  server.route("/loop", HttpRoute::Redirect("/loop"));
  EXPECT_FALSE(fetch(c.url(server, folder)));
  EXPECT_EQ(names(), std::set<std::string>{"local.dcm"});
  ASSERT_FALSE(g_status.empty());
  EXPECT_EQ(g_status.back().rfind("Error: ", 0), 0u) << g_status.back();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedDownload,
    testing::Values(FailCase{"not_found", HttpRoute::Status(404), served},
                    FailCase{"server_error", HttpRoute::Status(500), served},
                    FailCase{"body_cut_short", cutShort(), served},
                    FailCase{"redirect_loop", HttpRoute::Redirect("/loop"), served},
                    FailCase{"redirect_to_file", HttpRoute::Redirect("file:///etc/hostname"), served},
                    FailCase{"redirect_to_ftp", HttpRoute::Redirect("ftp://127.0.0.1/x"), served},
                    FailCase{"file_url", HttpRoute::Ok("never"), fileUrl},
                    FailCase{"ftp_url", HttpRoute::Ok("never"), ftpUrl},
                    FailCase{"no_scheme", HttpRoute::Ok("never"), noScheme}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(DownloadLibrary, SelfSignedCertificateIsRefused) {
  LocalHttpServer tls(LocalHttpServer::Mode::Tls);
  tls.route("/a", HttpRoute::Ok("secret"));
  EXPECT_FALSE(fetch(tls.url("/a")));
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(tls.requests().size(), 0u);
}

TEST_F(DownloadLibrary, AbortFromTheProgressCallbackLeavesNoFile) {
  server.route("/big", HttpRoute::Ok(bytes(4 << 20)));
  g_abort = true;
  EXPECT_FALSE(fetch(server.url("/big")));
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(g_percent.size(), 1u);
}

// Fault guarded: the part file of X was "X.part", so fetching X removed a downloaded X.part.
TEST_F(DownloadLibrary, PartFilesNeverTakeTheNameOfADownloadedFile) {
  server.route("/a/X.part", HttpRoute::Ok("first"));
  server.route("/a/X", HttpRoute::Ok("second"));
  ASSERT_TRUE(fetch(server.url("/a/X.part"), "X.part"));
  ASSERT_TRUE(fetch(server.url("/a/X"), "X"));
  EXPECT_EQ(folder.read("X.part"), "first");
  EXPECT_EQ(folder.read("X"), "second");
  EXPECT_EQ(names(), (std::set<std::string>{"X", "X.part"}));
}

struct WebPageCase {
  const char* name;
  const char* type;  // the answer's Content-Type; none when null
  int32_t mode;
  bool fetched;
};
void PrintTo(const WebPageCase& c, std::ostream* os) { *os << c.name; }

class WebPages : public DownloadLibrary, public testing::WithParamInterface<WebPageCase> {};

// A portal whose session has ended answers each file of a list with a page of status 200.
TEST_P(WebPages, AreRefusedAsFilesOfAListOnly) {
  const WebPageCase& c = GetParam();
  HttpRoute route = HttpRoute::Ok("<html><body>Sitzung abgelaufen</body></html>");
  if (c.type) route.headers.emplace_back("Content-Type", c.type);
  server.route("/files/a/IM00001", route);
  EXPECT_EQ(fetch(server.url("/files/a/IM00001"), "IM00001", c.mode), c.fetched);
  if (c.fetched) {
    EXPECT_EQ(names(), std::set<std::string>{"IM00001"});
  } else {
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(g_status.back(), "Error: a web page, not a file (127.0.0.1)");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WebPages,
                         testing::Values(WebPageCase{"html_in_a_list", "text/html", 0, false},
                                         WebPageCase{"html_with_charset", "Text/HTML ; charset=utf-8", 0, false},
                                         WebPageCase{"single_file_takes_it", "text/html", 1, true},
                                         WebPageCase{"other_type", "application/dicom", 0, true},
                                         WebPageCase{"no_type", nullptr, 0, true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct LimitCase {
  const char* name;
  size_t size;
  int64_t limit;
  bool unsized;  // no length announced: refused only while the body arrives
  bool fetched;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SizeLimit : public DownloadLibrary, public testing::WithParamInterface<LimitCase> {};

TEST_P(SizeLimit, RefusesALargerAnswerWithoutKeepingAByteOfIt) {
  const LimitCase& c = GetParam();
  HttpRoute route = HttpRoute::Ok(bytes(c.size));
  route.unsized = c.unsized;
  server.route("/x", route);
  EXPECT_EQ(fetchLimited(server.url("/x"), c.limit), c.fetched);
  if (c.fetched) {
    EXPECT_EQ(folder.read("image.dcm").size(), c.size);
  } else {
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(g_status.back().rfind("Error: too large: more than " + std::to_string(c.limit) + " bytes", 0), 0u)
        << g_status.back();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SizeLimit,
                         testing::Values(LimitCase{"at_the_limit", 1000, 1000, false, true},
                                         LimitCase{"announced_above", 1001, 1000, false, false},
                                         LimitCase{"arriving_above", 300000, 100000, true, false},
                                         LimitCase{"unsized_within", 5000, 100000, true, true},
                                         LimitCase{"empty_with_limit_0", 0, 0, false, true},
                                         LimitCase{"one_byte_over_0", 1, 0, true, false},
                                         LimitCase{"no_limit", 300000, -1, true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// The transfer ends at the limit: a server that would go on for ever is not waited for.
TEST_F(DownloadLibrary, AnEndlessAnswerEndsAtTheLimit) {
  HttpRoute endless = HttpRoute::Ok(bytes(3 << 20));
  endless.unsized = true;
  endless.stallAfter = 2 << 20;
  server.route("/endless", endless);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(fetchLimited(server.url("/endless"), 1 << 20));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(names().empty());
}

// Fault guarded: a server that answered one byte every 0.8 s held the list, and every
// link after it, for ever.
TEST_F(DownloadLibrary, ATransferBelowTheLowSpeedLimitFailsWithItsCause) {
  const auto setLimit = entry<SetLowSpeedLimit_t>("SetLowSpeedLimit");
  ASSERT_NE(setLimit, nullptr);
  HttpRoute trickle = HttpRoute::Ok("http://h/files/a/IM00001\r\n");
  trickle.trickleMs = 800;
  server.route("/files/a/list.txt", trickle);
  server.route("/files/a/IM00001", HttpRoute::Ok(bytes(200000)));
  setLimit(1024, 2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(fetch(server.url("/files/a/list.txt"), "list.txt", 1));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_TRUE(names().empty());
  ASSERT_FALSE(g_status.empty());
  EXPECT_EQ(g_status.back(), "Error: too slow: less than 1 KiB/s for 2 s (127.0.0.1)");
  // A file that comes at speed is not cut.
  EXPECT_TRUE(fetch(server.url("/files/a/IM00001"), "IM00001"));
  // Back to the library's default for the other tests of this process.
  setLimit(0, 0);
}

TEST_F(DownloadLibrary, StatusLinesNameTheHostButNeverTheCredentials) {
  server.route("/a", HttpRoute::Ok("x"));
  server.route("/moved", HttpRoute::Redirect("http://doctor:geheim@127.0.0.1:" + std::to_string(server.port()) + "/a"));
  const std::string credentials = "http://doctor:geheim@127.0.0.1:";
  const std::string port = std::to_string(server.port());
  EXPECT_FALSE(fetch("ftp://doctor:geheim@127.0.0.1/x"));
  EXPECT_TRUE(fetch(credentials + port + "/a"));
  EXPECT_TRUE(fetch(credentials + port + "/moved"));
  EXPECT_FALSE(fetch(credentials + port + "/missing"));
  EXPECT_FALSE(fetch(credentials + "1/refused"));
  ASSERT_FALSE(g_status.empty());
  bool hostNamed = false;
  for (const std::string& line : g_status) {
    EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
    EXPECT_EQ(line.find("doctor"), std::string::npos) << line;
    hostNamed = hostNamed || line == "Connected to 127.0.0.1";
  }
  EXPECT_TRUE(hostNamed);
  // The server did receive them, as the portal's login.
  EXPECT_EQ(server.requests().at(0).headers.count("authorization"), 1u);
}

// ---- the request with validators --------------------------------------------

class DownloadRequests : public DownloadLibrary {
protected:
  // The outcome of a request for the URL, into the file (none: a check only), with the
  // validators.
  int32_t request(const std::string& url, const char* file, const char* etag = nullptr, const char* date = nullptr) {
    const auto ex = entry<DownloadFileFromURLEx_t>("DownloadFileFromURLEx");
    EXPECT_NE(ex, nullptr);
    const std::string path = file ? folder.file(file) : std::string();
    const TDownloadRequest r{url.c_str(), file ? path.c_str() : nullptr, 0, -1, etag, date, dicomOnly};
    result = TDownloadResult{};
    return ex ? ex(&r, &result) : DL_FAILED;
  }
  TDownloadResult result{};
  int32_t dicomOnly = 0;  // the requests ask for images
};

TEST_F(DownloadRequests, TheServersValidatorsComeBackAndConfirmTheCopy) {
  HttpRoute route = HttpRoute::Ok("image one");
  route.headers = {{"ETag", "\"a1\""}, {"Last-Modified", "Tue, 01 Oct 2024 08:00:00 GMT"}};
  server.route("/v/1", route);
  server.route("/v/plain", HttpRoute::Ok("plain"));
  ASSERT_EQ(request(server.url("/v/1"), "1"), DL_ARRIVED);
  EXPECT_STREQ(result.ETag, "\"a1\"");
  EXPECT_STREQ(result.LastModified, "Tue, 01 Oct 2024 08:00:00 GMT");
  EXPECT_EQ(request(server.url("/v/plain"), "plain"), DL_ARRIVED);
  EXPECT_STREQ(result.ETag, "");

  // Asked with its validators, the copy is confirmed: a download writes nothing.
  folder.write("1", "kept copy");
  EXPECT_EQ(request(server.url("/v/1"), "1", "\"a1\""), DL_UNCHANGED);
  EXPECT_EQ(folder.read("1"), "kept copy");
  EXPECT_EQ(request(server.url("/v/1"), nullptr, nullptr, "Tue, 01 Oct 2024 08:00:00 GMT"), DL_UNCHANGED);
  // Another ETag, or nothing to confirm, is not.
  EXPECT_EQ(request(server.url("/v/1"), nullptr, "\"a0\""), DL_CHANGED);
  const size_t asked = server.requests().size();
  EXPECT_EQ(request(server.url("/v/1"), nullptr), DL_CHANGED);
  EXPECT_EQ(server.requests().size(), asked);
  EXPECT_EQ(request(server.url("/v/missing"), nullptr, "\"a1\""), DL_GONE);
  // A validator that would break the request's lines is never sent.
  EXPECT_EQ(request(server.url("/v/1"), "1", "\"a1\"\r\nX-Injected: 1"), DL_ARRIVED);
  EXPECT_EQ(server.requests().back().headers.count("x-injected"), 0u);
  EXPECT_EQ(server.requests().back().headers.count("if-none-match"), 0u);
  EXPECT_EQ(names(), (std::set<std::string>{"1", "plain"}));
  std::vector<std::string> methods;
  for (size_t i = 2; i < server.requests().size(); ++i) methods.push_back(server.requests()[i].method);
  EXPECT_EQ(methods, (std::vector<std::string>{"GET", "HEAD", "HEAD", "HEAD", "GET"}));
}

TEST_F(DownloadRequests, AHostThatFallsSilentTimesOut) {
  HttpRoute stalled = HttpRoute::Ok(bytes(100000));
  stalled.stallAfter = 0;
  server.route("/stall", stalled);
  HttpRoute silent = HttpRoute::Ok("late");
  silent.delayMs = 8000;
  server.route("/silent", silent);
  entry<SetLowSpeedLimit_t>("SetLowSpeedLimit")(1024, 1);
  EXPECT_EQ(request(server.url("/stall"), "stall"), DL_TIMED_OUT);
  EXPECT_EQ(request(server.url("/silent"), nullptr, "\"x\""), DL_TIMED_OUT);
  entry<SetLowSpeedLimit_t>("SetLowSpeedLimit")(0, 0);
  EXPECT_TRUE(names().empty());
}

// A drive without space: the outcome says so, and no part file is left.
TEST_F(DownloadRequests, AFullDriveIsNoSpaceAndLeavesNoPart) {
  const std::string small = folder.file("small");
  const SmallDrive drive(small);
  if (!drive.Mounted()) GTEST_SKIP() << drive.Why();
  server.route("/big", HttpRoute::Ok(bytes(200000)));
  const auto ex = entry<DownloadFileFromURLEx_t>("DownloadFileFromURLEx");
  const std::string target = small + "/big";
  const std::string url = server.url("/big");
  const TDownloadRequest asked{url.c_str(), target.c_str(), 1, -1, nullptr, nullptr, 0};
  EXPECT_EQ(ex(&asked, &result), DL_NO_SPACE);
  EXPECT_TRUE(std::filesystem::is_empty(small));
  EXPECT_EQ(g_status.back(), "Error: cannot write the file (No space left on device) (127.0.0.1)");
}

// A server that has no such file says so: the program takes its copy out of the study.
TEST_F(DownloadRequests, NotFoundAndGoneAreGoneOtherErrorsFailed) {
  server.route("/gone", HttpRoute::Status(410));
  server.route("/error", HttpRoute::Status(500));
  EXPECT_EQ(request(server.url("/missing"), "x"), DL_GONE);
  EXPECT_EQ(request(server.url("/gone"), "x"), DL_GONE);
  EXPECT_EQ(request(server.url("/error"), "x"), DL_FAILED);
  EXPECT_TRUE(names().empty());
}

// Whether an answer's end was proven: its length met or its last chunk came. A body
// that ends only with the connection's close may have been cut anywhere.
TEST_F(DownloadRequests, TheEndOfAnAnswerIsProvenByItsLengthOrItsLastChunkOnly) {
  const std::string body = bytes(5500);
  HttpRoute sized = HttpRoute::Ok(body);
  sized.headers = {{"ETag", "\"e\""}};
  HttpRoute chunked = HttpRoute::Ok(body), unsized = HttpRoute::Ok(body), cut = HttpRoute::Ok(body);
  chunked.chunked = true;
  unsized.unsized = true;
  cut.chunked = true;
  cut.closeAfter = 3000;
  server.route("/sized", sized);
  server.route("/chunked", chunked);
  server.route("/unsized", unsized);
  server.route("/cut", cut);
  EXPECT_EQ(request(server.url("/sized"), "sized"), DL_ARRIVED);
  EXPECT_EQ(result.EndProven, 1);
  EXPECT_EQ(request(server.url("/chunked"), "chunked"), DL_ARRIVED);
  EXPECT_EQ(result.EndProven, 1);
  EXPECT_EQ(result.Length, -1);
  EXPECT_EQ(request(server.url("/unsized"), "unsized"), DL_ARRIVED);
  EXPECT_EQ(result.EndProven, 0);
  for (const char* name : {"sized", "chunked", "unsized"}) EXPECT_EQ(folder.read(name), body) << name;
  EXPECT_EQ(request(server.url("/cut"), "cut"), DL_FAILED);
  EXPECT_EQ(result.EndProven, 0);
  EXPECT_EQ(request(server.url("/sized"), "sized", "\"e\""), DL_UNCHANGED);
  EXPECT_EQ(result.EndProven, 0);
  EXPECT_EQ(request(server.url("/sized"), nullptr, "\"f\""), DL_CHANGED);
  EXPECT_EQ(result.EndProven, 0);
  EXPECT_EQ(names(), (std::set<std::string>{"sized", "chunked", "unsized"}));
}

struct CodingCase {
  const char* name;
  dicomwrapper::Deflate format;
  const char* coding;  // as Content-Encoding names it
};
void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.name; }

class EncodedAnswers : public DownloadRequests, public testing::WithParamInterface<CodingCase> {};

// Fault guarded: a server that sent every answer in gzip or deflate, asked for or not,
// left the compressed bytes on disk: no list was read and no image shown.
TEST_P(EncodedAnswers, AreWrittenDecodedAndTellHowTheyCame) {
  const char* const coding = GetParam().coding;
  const std::string plain = bytes(200000);
  const std::string sent = dicomwrapper::Compress(plain, GetParam().format);
  HttpRoute route = HttpRoute::Ok(sent);
  route.headers = {{"Content-Encoding", coding}, {"ETag", "\"z\""}};
  server.route("/z", route);
  ASSERT_EQ(request(server.url("/z"), "z"), DL_ARRIVED);
  EXPECT_EQ(folder.read("z"), plain);
  EXPECT_STREQ(result.ContentEncoding, coding);
  EXPECT_EQ(result.Length, static_cast<int64_t>(sent.size()));
  EXPECT_NE(server.requests().back().headers["accept-encoding"].find("gzip"), std::string::npos);
  EXPECT_NE(server.requests().back().headers["accept-encoding"].find("deflate"), std::string::npos);
  // A HEAD asks for the same, and tells the same length and coding.
  std::vector<TDownloadHead> heads(1);
  const std::string url = server.url("/z");
  heads[0].Url = url.c_str();
  ASSERT_EQ(entry<HeadFilesFromURLs_t>("HeadFilesFromURLs")(heads.data(), 1, 1), 1);
  EXPECT_STREQ(heads[0].ContentEncoding, coding);
  EXPECT_EQ(heads[0].Length, static_cast<int64_t>(sent.size()));
  EXPECT_NE(server.requests().back().headers["accept-encoding"].find("gzip"), std::string::npos);
  // A size limit counts the decoded bytes: a small answer that unpacks beyond it is refused.
  EXPECT_FALSE(fetchLimited(server.url("/z"), 100000, "limited"));
  EXPECT_EQ(names(), std::set<std::string>{"z"});
  // A plain answer says none.
  server.route("/plain", HttpRoute::Ok("plain"));
  ASSERT_EQ(request(server.url("/plain"), "plain"), DL_ARRIVED);
  EXPECT_STREQ(result.ContentEncoding, "");
  EXPECT_EQ(result.Length, 5);
}

INSTANTIATE_TEST_SUITE_P(Table, EncodedAnswers,
                         testing::Values(CodingCase{"gzip", dicomwrapper::Deflate::Gzip, "gzip"},
                                         CodingCase{"deflate", dicomwrapper::Deflate::Zlib, "deflate"},
                                         CodingCase{"raw_deflate", dicomwrapper::Deflate::Raw, "deflate"}),
                         [](const auto& i) { return std::string(i.param.name); });

struct StreamCase {
  const char* name;
  dicomwrapper::Deflate format;
  const char* coding;
  size_t checkBytes;  // the stream's own check at its end: CRC-32 and length, Adler-32, none
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class CodedStreams : public DownloadRequests, public testing::WithParamInterface<StreamCase> {
protected:
  // The answer of the coded bytes, with the Content-Length of what is sent.
  int32_t answer(const std::string& sent) {
    HttpRoute route = HttpRoute::Ok(sent);
    route.headers = {{"Content-Encoding", GetParam().coding}};
    server.route("/IM1", route);
    return request(server.url("/IM1"), "IM1");
  }
};

// Fault guarded: libcurl took a gzip or deflate stream that stopped before its end, or
// lacked its trailer, for a whole answer: an image with its end missing was kept and
// recorded complete. Cut at every byte of a small real image, the answer is refused,
// with its cause; so is one with bytes behind its end, or whose check fails.
TEST_P(CodedStreams, ArriveOnlyWhenTheStreamEndedWithItsCheckHeld) {
  dicomOnly = 1;
  const std::string image = dicom();
  const std::string coded = dicomwrapper::Compress(image, GetParam().format);
  ASSERT_EQ(answer(coded), DL_ARRIVED);
  EXPECT_EQ(folder.read("IM1"), image);
  EXPECT_EQ(result.EndProven, 1);
  std::filesystem::remove(folder.file("IM1"));
  for (size_t cut = 0; cut < coded.size(); ++cut) {
    g_status.clear();
    ASSERT_EQ(answer(coded.substr(0, cut)), DL_FAILED) << "cut at " << cut;
    ASSERT_FALSE(g_status.empty());
    EXPECT_NE(g_status.back().find("cut short"), std::string::npos) << cut << ": " << g_status.back();
    ASSERT_TRUE(names().empty()) << "cut at " << cut;
  }
  EXPECT_EQ(answer(coded + "x"), DL_FAILED);
  EXPECT_EQ(g_status.back(), std::string("Error: damaged: bytes after the end of its ") + GetParam().coding +
                                 " stream (127.0.0.1)");
  if (GetParam().checkBytes > 0) {
    std::string wrong = coded;
    wrong[wrong.size() - GetParam().checkBytes] ^= 0x01;
    EXPECT_EQ(answer(wrong), DL_FAILED);
    EXPECT_NE(g_status.back().find("damaged"), std::string::npos) << g_status.back();
  }
  EXPECT_TRUE(names().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, CodedStreams,
                         testing::Values(StreamCase{"gzip", dicomwrapper::Deflate::Gzip, "gzip", 8},
                                         StreamCase{"zlib", dicomwrapper::Deflate::Zlib, "deflate", 4},
                                         StreamCase{"raw_deflate", dicomwrapper::Deflate::Raw, "deflate", 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// Codings stacked, in one header or in two: each stream must end; a coding the
// library cannot decode fails, as does a body that names one and brings nothing.
// Fault guarded: "none" (identity, as libcurl takes it) was refused as unknown, and an
// unasked transfer coding before chunked was kept coded and recorded whole. A transfer
// coding is decoded over the content's; more than two codings are refused.
TEST_F(DownloadRequests, StackedCodingsAreDecodedInTurnAndEachMustEnd) {
  const std::string text = bytes(30000);
  const std::string inner = dicomwrapper::Compress(text, dicomwrapper::Deflate::Gzip);
  const std::string twice = dicomwrapper::Compress(inner, dicomwrapper::Deflate::Gzip);
  const std::string innerCut = dicomwrapper::Compress(inner.substr(0, inner.size() - 8), dicomwrapper::Deflate::Gzip);
  const auto route = [&](const std::string& target, const std::string& body,
                         std::vector<std::pair<std::string, std::string>> headers,
                         const std::string& transfer = std::string()) {
    HttpRoute r = HttpRoute::Ok(body);
    r.headers = std::move(headers);
    r.chunked = !transfer.empty();
    r.transferCodings = transfer == "chunked" ? std::string() : transfer;
    server.route(target, r);
  };
  route("/twice", twice, {{"Content-Encoding", "gzip, gzip"}});
  route("/two-lines", twice, {{"Content-Encoding", "gzip"}, {"Content-Encoding", "x-gzip"}});
  route("/inner-cut", innerCut, {{"Content-Encoding", "gzip, gzip"}});
  route("/identity", text, {{"Content-Encoding", "identity"}});
  route("/none", text, {{"Content-Encoding", "none"}});
  route("/br", text, {{"Content-Encoding", "br"}});
  route("/empty", "", {{"Content-Encoding", "gzip"}});
  route("/thrice", dicomwrapper::Compress(twice, dicomwrapper::Deflate::Gzip),
        {{"Content-Encoding", "gzip, gzip, gzip"}});
  route("/te-gzip", inner, {}, "gzip");
  route("/te-over-ce", twice, {{"Content-Encoding", "gzip"}}, "gzip");
  route("/te-cut", innerCut, {{"Content-Encoding", "gzip"}}, "gzip");
  route("/te-br", text, {}, "br");
  route("/te-chunked", text, {}, "chunked");
  ASSERT_EQ(request(server.url("/twice"), "twice"), DL_ARRIVED);
  EXPECT_EQ(folder.read("twice"), text);
  EXPECT_STREQ(result.ContentEncoding, "gzip, gzip");
  ASSERT_EQ(request(server.url("/two-lines"), "two-lines"), DL_ARRIVED);
  EXPECT_EQ(folder.read("two-lines"), text);
  ASSERT_EQ(request(server.url("/identity"), "identity"), DL_ARRIVED);
  EXPECT_EQ(folder.read("identity"), text);
  ASSERT_EQ(request(server.url("/none"), "none"), DL_ARRIVED);
  EXPECT_EQ(folder.read("none"), text);
  ASSERT_EQ(request(server.url("/te-gzip"), "te-gzip"), DL_ARRIVED);
  EXPECT_EQ(folder.read("te-gzip"), text);
  EXPECT_EQ(result.EndProven, 1);
  // A transfer coding is the connection's: the content coding alone is the file's.
  EXPECT_STREQ(result.ContentEncoding, "");
  ASSERT_EQ(request(server.url("/te-over-ce"), "te-over-ce"), DL_ARRIVED);
  EXPECT_EQ(folder.read("te-over-ce"), text);
  EXPECT_STREQ(result.ContentEncoding, "gzip");
  ASSERT_EQ(request(server.url("/te-chunked"), "te-chunked"), DL_ARRIVED);
  EXPECT_EQ(folder.read("te-chunked"), text);
  EXPECT_EQ(request(server.url("/inner-cut"), "x"), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: cut short: its gzip stream ends early (127.0.0.1)");
  EXPECT_EQ(request(server.url("/te-cut"), "x"), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: cut short: its gzip stream ends early (127.0.0.1)");
  EXPECT_EQ(request(server.url("/br"), "x"), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: an unknown content coding: br (127.0.0.1)");
  EXPECT_EQ(request(server.url("/te-br"), "x"), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: an unknown transfer coding: br (127.0.0.1)");
  EXPECT_EQ(request(server.url("/thrice"), "x"), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: more than 2 codings stacked (127.0.0.1)");
  EXPECT_EQ(request(server.url("/empty"), "x"), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: cut short: its gzip stream ends early (127.0.0.1)");
  EXPECT_EQ(names(), (std::set<std::string>{"twice", "two-lines", "identity", "none", "te-gzip", "te-over-ce",
                                            "te-chunked"}));
}

// Debian's nginx sends real gzip: a stored .gz (with its length) and one made on the
// fly (in chunks). A stored .gz cut short, sent with its own length, is refused.
TEST_F(DownloadRequests, NginxsGzipArrivesAndItsCutFileIsRefused) {
  if (NginxServer::Program().empty()) GTEST_SKIP() << "nginx is not installed";
  const std::string image = dicom();
  const std::string coded = dicomwrapper::Compress(image, dicomwrapper::Deflate::Gzip);
  folder.makeFolder("www/static");
  folder.makeFolder("www/dynamic");
  folder.write("www/static/IM1", image);
  folder.write("www/static/IM1.gz", coded);
  folder.write("www/static/CUT", image);
  folder.write("www/static/CUT.gz", coded.substr(0, coded.size() - 4));
  folder.write("www/dynamic/IM2", image);
  NginxServer nginx(folder.file("www"), folder.file("nginx"),
                    "location /static/ { gzip_static on; }\n"
                    "    location /dynamic/ { gzip on; gzip_min_length 1; gzip_types application/octet-stream; }");
  ASSERT_TRUE(nginx.running()) << nginx.error();
  dicomOnly = 1;
  ASSERT_EQ(request(nginx.url("/static/IM1"), "IM1"), DL_ARRIVED);
  EXPECT_STREQ(result.ContentEncoding, "gzip");
  EXPECT_EQ(result.Length, static_cast<int64_t>(coded.size()));
  EXPECT_EQ(result.EndProven, 1);
  EXPECT_EQ(folder.read("IM1"), image);
  ASSERT_EQ(request(nginx.url("/dynamic/IM2"), "IM2"), DL_ARRIVED);
  EXPECT_STREQ(result.ContentEncoding, "gzip");
  EXPECT_EQ(result.Length, -1);
  EXPECT_EQ(result.EndProven, 1);
  EXPECT_EQ(folder.read("IM2"), image);
  EXPECT_EQ(request(nginx.url("/static/CUT"), "CUT"), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: cut short: its gzip stream ends early (127.0.0.1)");
  EXPECT_FALSE(std::filesystem::exists(folder.file("CUT")));
}

// ---- https only, for the online update ---------------------------------------

// Two https servers, each its own authority, trusted through SetCaFile; the fixture's
// plain server stands for a host that is reached without TLS.
class HttpsOnly : public DownloadRequests {
protected:
  void SetUp() override {
    DownloadRequests::SetUp();
    folder.write("ca.pem", portal.certificatePem() + mirror.certificatePem());
    entry<SetCaFile_t>("SetCaFile")(folder.file("ca.pem").c_str());
  }
  void TearDown() override {
    entry<SetCaFile_t>("SetCaFile")(nullptr);
    DownloadRequests::TearDown();
  }
  int32_t https(const std::string& url, int32_t timeoutMs = 0) {
    const auto entryHttps = entry<DownloadFileFromURLHttps_t>("DownloadFileFromURLHttps");
    EXPECT_NE(entryHttps, nullptr);
    const std::string path = folder.file("update");
    const TDownloadRequest r{url.c_str(), path.c_str(), 1, -1, nullptr, nullptr, 0};
    return entryHttps ? entryHttps(&r, timeoutMs, &result) : DL_FAILED;
  }

  LocalHttpServer portal{LocalHttpServer::Mode::Tls};
  LocalHttpServer mirror{LocalHttpServer::Mode::Tls};
};

TEST_F(HttpsOnly, RedirectsMayGoToAnotherHttpsHostButNeverToHttp) {
  portal.route("/notice", HttpRoute::Ok("signed notice"));
  portal.route("/to-mirror", HttpRoute::Redirect(mirror.url("/notice")));
  mirror.route("/notice", HttpRoute::Ok("mirrored notice"));
  portal.route("/to-http", HttpRoute::Redirect(server.url("/notice")));
  server.route("/notice", HttpRoute::Ok("notice over http"));

  EXPECT_EQ(https(portal.url("/notice")), DL_ARRIVED);
  EXPECT_EQ(folder.read("update"), "signed notice");
  EXPECT_EQ(https(portal.url("/to-mirror")), DL_ARRIVED);
  EXPECT_EQ(folder.read("update"), "mirrored notice");

  folder.write("update", "kept");
  EXPECT_EQ(https(portal.url("/to-http")), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: redirected away from https (127.0.0.1)");
  EXPECT_EQ(https(server.url("/notice")), DL_FAILED);
  EXPECT_EQ(g_status.back(), "Error: only https addresses are downloaded here");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(folder.read("update"), "kept");
  EXPECT_EQ(names(), (std::set<std::string>{"ca.pem", "update"}));

  // The study downloads keep their rules: the same redirect is followed there.
  EXPECT_EQ(request(portal.url("/to-http"), "study"), DL_ARRIVED);
  EXPECT_EQ(folder.read("study"), "notice over http");
}

// An update file in gzip is staged as its decoded bytes, which its size and hash describe.
TEST_F(HttpsOnly, AnEncodedFileIsWrittenDecoded) {
  const std::string plain = bytes(50000);
  HttpRoute route = HttpRoute::Ok(dicomwrapper::Compress(plain, dicomwrapper::Deflate::Gzip));
  route.headers = {{"Content-Encoding", "gzip"}};
  portal.route("/viewer.so", route);
  EXPECT_EQ(https(portal.url("/viewer.so")), DL_ARRIVED);
  EXPECT_EQ(folder.read("update"), plain);
}

TEST_F(HttpsOnly, ASilentServerEndsAtTheTimeout) {
  HttpRoute silent = HttpRoute::Ok("never");
  silent.gate = "never";
  portal.route("/silent", silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(https(portal.url("/silent"), 300), DL_TIMED_OUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(g_status.back(), "Error: not done within 300 ms (127.0.0.1)");
  EXPECT_EQ(names(), std::set<std::string>{"ca.pem"});
}

// ---- the headers of many files at once ---------------------------------------

// Fault guarded: the kept files of a link were asked one after the other, a round trip
// each, so 500 files at 50 ms added 25 s. Plain HEADs (no condition) go out several at
// once and tell what the server says of each file now.
TEST_F(DownloadLibrary, HeadsAreAskedSeveralAtOnceAndTellEachFilesHeaders) {
  const auto heads = entry<HeadFilesFromURLs_t>("HeadFilesFromURLs");
  ASSERT_NE(heads, nullptr);
  constexpr int kFiles = 16;
  std::vector<std::string> urls;
  for (int i = 0; i < kFiles; ++i) {
    HttpRoute route = HttpRoute::Ok(bytes(100 + static_cast<size_t>(i)));
    route.delayMs = 200;
    route.headers = {{"ETag", "\"e" + std::to_string(i) + "\""}, {"Last-Modified", "Tue, 01 Oct 2024 08:00:00 GMT"}};
    server.route("/h/" + std::to_string(i), route);
    urls.push_back(server.url("/h/" + std::to_string(i)));
  }
  server.route("/h/moved", HttpRoute::Redirect(server.url("/h/3")));
  urls.push_back(server.url("/h/moved"));
  urls.push_back(server.url("/h/missing"));
  urls.push_back("ftp://127.0.0.1/h/1");
  std::vector<TDownloadHead> asked(urls.size());
  for (size_t i = 0; i < urls.size(); ++i) asked[i].Url = urls[i].c_str();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(heads(asked.data(), static_cast<int32_t>(asked.size()), 8), kFiles + 1);
  // Sixteen answers of 200 ms each, eight at a time: well below the 3.2 s of one line.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1600));
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(asked[i].Outcome, DL_ARRIVED) << i;
    EXPECT_EQ(asked[i].Length, 100 + i);
    EXPECT_EQ(std::string(asked[i].ETag), "\"e" + std::to_string(i) + "\"");
    EXPECT_STREQ(asked[i].LastModified, "Tue, 01 Oct 2024 08:00:00 GMT");
  }
  EXPECT_EQ(asked[kFiles].Outcome, DL_ARRIVED);
  EXPECT_STREQ(asked[kFiles].ETag, "\"e3\"");
  EXPECT_EQ(asked[kFiles + 1].Outcome, DL_GONE);
  EXPECT_EQ(asked[kFiles + 2].Outcome, DL_FAILED);
  int concurrent = 0;
  for (const HttpRequest& r : server.requests()) {
    EXPECT_EQ(r.method, "HEAD");
    EXPECT_EQ(r.headers.count("if-none-match") + r.headers.count("if-modified-since"), 0u);
  }
  concurrent = server.connections();
  EXPECT_GE(concurrent, 4);
  EXPECT_LE(concurrent, 8);
  // The shut-down aborts the rest through the progress callback.
  g_abort = true;
  std::vector<TDownloadHead> later(4);
  for (size_t i = 0; i < later.size(); ++i) later[i].Url = urls[i].c_str();
  heads(later.data(), 4, 8);
  g_abort = false;
  for (const TDownloadHead& head : later) EXPECT_NE(head.Outcome, DL_ARRIVED);
}

// Fault guarded: the kept files of a silent host were asked eight at a time, each
// round waiting the low-speed time again (24 files: three rounds). The first silent
// answer ends the requests to that host; another host is still asked.
TEST_F(DownloadLibrary, AHostThatFallsSilentIsAskedOnceForAllItsFiles) {
  const auto heads = entry<HeadFilesFromURLs_t>("HeadFilesFromURLs");
  LocalHttpServer silent;
  HttpRoute never = HttpRoute::Ok("late");
  never.gate = "never";
  std::vector<std::string> urls;
  for (int i = 0; i < 24; ++i) {
    silent.route("/s/" + std::to_string(i), never);
    urls.push_back(silent.url("/s/" + std::to_string(i)));
  }
  server.route("/other", HttpRoute::Ok("x"));
  urls.push_back(server.url("/other"));
  std::vector<TDownloadHead> asked(urls.size());
  for (size_t i = 0; i < urls.size(); ++i) asked[i].Url = urls[i].c_str();
  entry<SetLowSpeedLimit_t>("SetLowSpeedLimit")(1024, 1);
  EXPECT_EQ(heads(asked.data(), static_cast<int32_t>(asked.size()), 8), 1);
  entry<SetLowSpeedLimit_t>("SetLowSpeedLimit")(0, 0);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(asked[static_cast<size_t>(i)].Outcome, DL_TIMED_OUT) << i;
  EXPECT_EQ(asked.back().Outcome, DL_ARRIVED);
  EXPECT_LE(silent.requests().size(), 8u);
  EXPECT_EQ(std::count(g_status.begin(), g_status.end(), "Error: too slow: less than 1 KiB/s for 1 s (127.0.0.1)"), 1);
  silent.stop();
}

}  // namespace
