// The printer backend over libcups. Every request runs on a connection of its own with
// a 5 s time-out, so a server that hangs never holds up the caller for long.
#include "PrinterBackend.h"

#include <cups/cups.h>

#include <cstdio>
#include <memory>

namespace {

// Limits both the connection attempt, in milliseconds, and each later wait on the connection,
// which takes seconds: 5000 / 1000.0 = 5.0.
constexpr int TimeoutMs = 5000;

// Gives up at the first time-out.
int noRetry(http_t*, void*) { return 0; }

// unique_ptr skips its deleter for null, so a failed connect needs no special case.
struct HttpCloser {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
  void operator()(ipp_t* r) const { ippDelete(r); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

struct DestDeleter {
  // The count of 1 fits the single destination of cupsGetNamedDest; the array in Destinations is
  // freed with its own count.
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};

// Returns an empty pointer when the server cannot be reached, which each caller tests before its
// first request.
Http connect() {
  http_t* h = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, TimeoutMs, nullptr);
  if (h) httpSetTimeout(h, TimeoutMs / 1000.0, noRetry, nullptr);
  return Http(h);
}

std::string printerUri(const std::string& printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   printer.c_str());
  return uri;
}

// IPP numbers its success codes from 0 up to this constant, and errors lie above it. A null
// response, when no answer came, counts as failure.
bool succeeded(const ipp_t* response) {
  return response && ippGetStatusCode(const_cast<ipp_t*>(response)) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Converts dots per centimetre to dots per inch, rounded: 118 gives (118 * 254 + 50) / 100 = 300.
// Values already per inch pass unchanged.
int dpi(int value, ipp_res_t units) { return units == IPP_RES_PER_CM ? (value * 254 + 50) / 100 : value; }

class CupsBackend : public IPrinterBackend {
public:
  std::vector<Destination> Destinations() override {
    std::vector<Destination> out;
    Http http = connect();
    if (!http) return out;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http.get(), &dests);
    for (int i = 0; i < n; ++i)
      // Instances are the user's option sets of a queue, not printers of their own.
      if (!dests[i].instance) out.push_back(Destination{dests[i].name, dests[i].is_default != 0});
    cupsFreeDests(n, dests);
    return out;
  }

  bool State(const std::string& Printer, TPrinterState& State) override {
    Http http = connect();
    if (!http) return false;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(Printer).c_str());
    static const char* const wanted[] = {"printer-state", "printer-state-reasons", "queued-job-count",
                                         "printer-resolution-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    // cupsDoRequest frees the request whatever the outcome, so only the response gets an owner.
    Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!succeeded(response.get())) return false;
    // Reset only after a good answer: on failure the caller's record is untouched, and an
    // attribute the printer does not send keeps its default.
    State = TPrinterState();
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
      State.State = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(a); ++i) {
        const char* reason = ippGetString(a, i, nullptr);
        // IPP sends the keyword "none" when there is no reason; dropping it makes an empty list
        // mean just that.
        if (reason && std::string(reason) != "none") State.Reasons.push_back(reason);
      }
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "queued-job-count", IPP_TAG_INTEGER))
      State.QueuedJobs = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-resolution-default", IPP_TAG_RESOLUTION)) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      const int x = ippGetResolution(a, 0, &y, &units);
      State.ResolutionX = dpi(x, units);
      State.ResolutionY = dpi(y, units);
    }
    return true;
  }

  bool Media(const std::string& Printer, TPrinterMedia& Media) override {
    Http http = connect();
    if (!http) return false;
    // The declaration order matters: the destructors run in reverse, so the info goes before the
    // destination and both before the connection.
    std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(http.get(), Printer.c_str(), nullptr));
    if (!dest) return false;
    std::unique_ptr<cups_dinfo_t, InfoDeleter> info(cupsCopyDestInfo(http.get(), dest.get()));
    if (!info) return false;
    cups_size_t size{};
    if (!cupsGetDestMediaDefault(http.get(), dest.get(), info.get(), 0, &size)) return false;
    // CUPS gives sizes and margins in hundredths of a millimetre, so A4 is 21000 by 29700. They
    // are passed on in that unit, and only once every lookup has succeeded.
    Media.Name = size.media;
    Media.Width = size.width;
    Media.Length = size.length;
    Media.Left = size.left;
    Media.Top = size.top;
    Media.Right = size.right;
    Media.Bottom = size.bottom;
    return true;
  }

  std::vector<int> JobStates(const std::string& Printer, int Limit) override {
    std::vector<int> out;
    Http http = connect();
    if (!http || Limit <= 0) return out;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(Printer).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", Limit);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!succeeded(response.get())) return out;
    // The response is one flat run of attributes across all jobs. Since job-state is the only one
    // requested, each match stands for one job.
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get()))
      if (ippGetName(a) && std::string(ippGetName(a)) == "job-state" && ippGetValueTag(a) == IPP_TAG_ENUM)
        out.push_back(ippGetInteger(a, 0));
    // Keeps the caller's limit even if the server returns more jobs than asked for.
    if (int(out.size()) > Limit) out.resize(size_t(Limit));
    return out;
  }

  // Creates a job, streams the file into it as its single document and closes it. Once the job
  // exists, any failure leads to its cancellation and to a text in Error.
  bool SubmitPdf(const std::string& Printer, const std::string& FileName, const std::string& Title,
                 std::string& Error) override {
    Http http = connect();
    if (!http) {
      Error = "Der Druckdienst antwortet nicht: " + std::string(cupsLastErrorString());
      return false;
    }
    std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(http.get(), Printer.c_str(), nullptr));
    if (!dest) {
      Error = "Drucker nicht gefunden: " + Printer;
      return false;
    }
    std::unique_ptr<cups_dinfo_t, InfoDeleter> info(cupsCopyDestInfo(http.get(), dest.get()));
    int job = 0;
    // A failure here means there is no job yet, so nothing has to be cancelled.
    if (cupsCreateDestJob(http.get(), dest.get(), info.get(), &job, Title.c_str(), 0, nullptr) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      Error = cupsLastErrorString();
      return false;
    }
    bool sent = false;
    std::string fileError;
    // The final 1 marks this as the job's last document, so the job can start when it ends.
    // HTTP_STATUS_CONTINUE means the server is ready for data.
    if (cupsStartDestDocument(http.get(), dest.get(), info.get(), job, Title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) ==
        HTTP_STATUS_CONTINUE) {
      sent = true;
      if (FILE* in = std::fopen(FileName.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        // Ends at the end of the file, at a read error or when the server refuses a block; ferror
        // below tells a read error from the end.
        while (sent && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
          sent = cupsWriteRequestData(http.get(), buffer, n) == HTTP_STATUS_CONTINUE;
        if (std::ferror(in)) fileError = "Lesefehler in " + FileName;
        std::fclose(in);
      } else {
        fileError = "Datei " + FileName + " fehlt";
      }
      if (!fileError.empty()) sent = false;
      // Called even after a file or write error, to complete the open request before the
      // connection is used for the cancellation. That is why the result is stored first and not
      // tested behind sent.
      const bool finished = cupsFinishDestDocument(http.get(), dest.get(), info.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
      sent = sent && finished;
    }
    if (!sent) {
      // Read before the cancellation, which would replace the last CUPS error. A file error takes
      // precedence, as it is the cause.
      Error = fileError.empty() ? cupsLastErrorString() : fileError;
      cupsCancelDestJob(http.get(), dest.get(), job);
    }
    return sent;
  }
};

}  // namespace

IPrinterBackend& CupsPrinterBackend() {
  // Never destroyed, so it can still be used while other static objects are being torn down.
  static CupsBackend* backend = new CupsBackend;
  return *backend;
}
