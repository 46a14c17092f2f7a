// 300 DICOM files of 512 x 512 pixels (512 KiB of pixel data) from a server on
// 127.0.0.1: (a) DownloadFileFromURL of the download library file by file, (b) the
// whole list through the download thread as the program sets it up (commands posted
// to the main window, progress synchronised, the record of sources written, each file
// checked whole by the rendering library), each against a bare libcurl loop with one
// reused handle that writes the same files. Best of five rounds each, in the same run.
// A quick run (XLUMO_BENCH_QUICK=1): one round of 30 files.
#include "BenchProcess.h"
#include "CoreFlags.h"
#include "DicomFiles.h"
#include "LocalHttpServer.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int kFiles = bench::orQuick(300, 30);
constexpr uint16_t kSide = 512;
size_t g_fileBytes = 0;
const int kRounds = bench::orQuick(5, 1);

std::string fileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG%04d.dcm", i);
  return name;
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// The baseline: one handle, one file after the other.
bool bareLoop(const std::vector<std::string>& urls, const std::string& folder) {
  CURL* curl = curl_easy_init();
  bool ok = curl != nullptr;
  for (int i = 0; ok && i < kFiles; ++i) {
    FILE* file = std::fopen((folder + "/" + fileName(i)).c_str(), "wb");
    if (!file) return false;
    curl_easy_setopt(curl, CURLOPT_URL, urls[static_cast<size_t>(i)].c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    ok = curl_easy_perform(curl) == CURLE_OK;
    ok = std::fclose(file) == 0 && ok;
  }
  curl_easy_cleanup(curl);
  return ok;
}

class BenchDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void AddDownloadedFolder(const std::string& Folder) override { opened = Folder; }
  std::string opened;
};

struct Figures {
  double best = 1e300;
  void take(double ms) { best = std::min(best, ms); }
  double perFile() const { return best / kFiles; }
};

std::string freshFolder(const std::string& base, const std::string& name) {
  const std::string folder = base + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

bool sameFiles(const std::string& folder) {
  for (int i = 0; i < kFiles; ++i)
    if (FileSize(folder + "/" + fileName(i)) != static_cast<int64_t>(g_fileBytes)) return false;
  return true;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  char scratch[] = "/tmp/xlumo-download-bench-XXXXXX";
  if (!mkdtemp(scratch)) return 1;
  const std::string base = scratch;

  LocalHttpServer server(LocalHttpServer::Mode::Plain, 600000);
  dicomfiles::Image image;
  image.rows = image.columns = kSide;
  if (!dicomfiles::write(image, base + "/image.dcm")) return 1;
  std::string body;
  {
    std::FILE* in = std::fopen((base + "/image.dcm").c_str(), "rb");
    char block[65536];
    size_t n = 0;
    while (in && (n = std::fread(block, 1, sizeof block, in)) > 0) body.append(block, n);
    if (in) std::fclose(in);
  }
  g_fileBytes = body.size();
  std::vector<std::string> urls;
  for (int i = 0; i < kFiles; ++i) {
    server.route("/files/s/" + fileName(i), HttpRoute::Ok(body));
    urls.push_back(server.url("/files/s/" + fileName(i)));
  }

  auto* form = new BenchDataform(nullptr);
  form->Handle();
  // The libraries as the start-up loads them: the thread checks its files through the
  // rendering library's header query.
  TRenderLibTable& libraries = form->RenderLib;
  if (!libraries.LoadDownloadLibrary(XLUMO_BIN_DIR) || !libraries.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so")) {
    std::fprintf(stderr, "download.so or CalyxorV.so not found in %s\n", XLUMO_BIN_DIR);
    return 1;
  }
  libraries.BindEntries();
  NEWDATAFORM = form;
  const auto download =
      reinterpret_cast<DownloadFileFromURL_t>(GetProcAddress(libraries.hDownloadDll, "DownloadFileFromURL"));
  curl_global_init(CURL_GLOBAL_DEFAULT);

  Figures bare, library, thread;
  bool ok = true;
  for (int round = 0; round < kRounds && ok; ++round) {
    std::string folder = freshFolder(base, "bare");
    auto start = bench::Clock::now();
    ok = bareLoop(urls, folder) && sameFiles(folder);
    if (!ok) std::fprintf(stderr, "the bare loop failed\n");
    bare.take(bench::ms(bench::Clock::now() - start));

    folder = freshFolder(base, "library");
    start = bench::Clock::now();
    for (int i = 0; i < kFiles; ++i)
      download(urls[static_cast<size_t>(i)].c_str(), (folder + "/" + fileName(i)).c_str(), 0);
    library.take(bench::ms(bench::Clock::now() - start));
    if (!sameFiles(folder)) ok = false, std::fprintf(stderr, "the library failed\n");

    std::string list;
    for (const std::string& url : urls) list += url + "\r\n";
    const std::string listFile = base + "/list.txt";
    std::FILE* out = std::fopen(listFile.c_str(), "wb");
    std::fwrite(list.data(), 1, list.size(), out);
    std::fclose(out);
    auto* worker = new TDcmDownLoadThread;
    worker->Setup(true, freshFolder(base, "portal"));
    worker->AddList(listFile);
    form->opened.clear();
    start = bench::Clock::now();
    worker->Wake();
    // The main thread waits for messages, as in the program's message loop.
    while (form->opened.empty()) Application->HandleMessage();
    thread.take(bench::ms(bench::Clock::now() - start));
    if (!sameFiles(form->opened)) ok = false, std::fprintf(stderr, "the thread failed\n");
    worker->Stop(10000);
    delete worker;
    Application->ProcessMessages();
  }
  NEWDATAFORM = nullptr;
  delete form;
  std::filesystem::remove_all(base);
  if (!ok) return 1;

  std::printf("download: %d DICOM files of %zu KiB from 127.0.0.1, best of %d rounds\n", kFiles, g_fileBytes / 1024,
              kRounds);
  std::printf("  bare libcurl loop        %8.3f ms per file\n", bare.perFile());
  std::printf("  (a) DownloadFileFromURL  %8.3f ms per file   ratio %.2f (goal <= 1.3)\n", library.perFile(),
              library.best / bare.best);
  std::printf("  (b) download thread      %8.3f ms per file   ratio %.2f (goal <= 1.5)\n", thread.perFile(),
              thread.best / bare.best);
  return 0;
}
