/*
 * Keeps printers and accepted jobs in memory behind one mutex and answers the print backend
 * interface from them. Constructing the object puts it in place through SetPrinterBackend, and
 * destroying it puts the previous backend back, so nested instances must end in reverse order. A
 * test sets the scene with Add, Change, Remove and RefuseJobs, the code being tested comes in
 * through the overridden methods, and the test then reads Submissions and StateQueries.
 */
#pragma once
// A print server in memory: printers with a state, a medium and a queue, and the jobs
// sent to them. Installed for its lifetime; safe to use from the watcher's thread.
#include "PrinterBackend.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>

class FakePrinterBackend : public IPrinterBackend {
public:
  struct Printer {
    TPrinterState State;
    bool HasMedia = false;
    TPrinterMedia Media;
    std::vector<int> Jobs;  // IPP job-state of the open jobs
    bool IsDefault = false;
  };
  struct Submission {
    std::string Printer, Title, Bytes;
  };

  FakePrinterBackend() { FPrevious = SetPrinterBackend(this); }
  ~FakePrinterBackend() override { SetPrinterBackend(FPrevious); }
  FakePrinterBackend(const FakePrinterBackend&) = delete;
  FakePrinterBackend& operator=(const FakePrinterBackend&) = delete;

  void Add(const std::string& Name) { Add(Name, Printer()); }
  void Add(const std::string& Name, const Printer& P) {
    std::lock_guard<std::mutex> g(FLock);
    FPrinters[Name] = P;
    // The map sorts by name, so the order of adding is kept apart for Destinations.
    FOrder.push_back(Name);
  }
  void Remove(const std::string& Name) {
    std::lock_guard<std::mutex> g(FLock);
    FPrinters.erase(Name);
  }
  // Edit runs with FLock held, so other threads see the change whole; it must not call back into
  // this object, because the mutex is not recursive. For an unknown name Edit is not called.
  void Change(const std::string& Name, const std::function<void(Printer&)>& Edit) {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FPrinters.find(Name);
    if (it != FPrinters.end()) Edit(it->second);
  }
  std::vector<Submission> Submissions() const {
    std::lock_guard<std::mutex> g(FLock);
    return FSubmissions;
  }
  // Every job is refused with this reason when it is not empty.
  void RefuseJobs(const std::string& Reason) {
    std::lock_guard<std::mutex> g(FLock);
    FRefusal = Reason;
  }
  int StateQueries() const {
    std::lock_guard<std::mutex> g(FLock);
    return FStateQueries;
  }

  std::vector<Destination> Destinations() override {
    std::lock_guard<std::mutex> g(FLock);
    std::vector<Destination> out;
    for (const std::string& name : FOrder) {
      auto it = FPrinters.find(name);
      // Remove leaves the name in FOrder, so names without a printer are skipped here.
      if (it != FPrinters.end()) out.push_back(Destination{name, it->second.IsDefault});
    }
    return out;
  }
  bool State(const std::string& Name, TPrinterState& State) override {
    std::lock_guard<std::mutex> g(FLock);
    // Counted before the lookup, so a query for an unknown printer counts too.
    ++FStateQueries;
    auto it = FPrinters.find(Name);
    if (it == FPrinters.end()) return false;
    State = it->second.State;
    return true;
  }
  bool Media(const std::string& Name, TPrinterMedia& Media) override {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FPrinters.find(Name);
    // An unknown printer and one without HasMedia look the same to the caller, and Media stays
    // untouched.
    if (it == FPrinters.end() || !it->second.HasMedia) return false;
    Media = it->second.Media;
    return true;
  }
  std::vector<int> JobStates(const std::string& Name, int Limit) override {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FPrinters.find(Name);
    if (it == FPrinters.end()) return {};
    std::vector<int> jobs = it->second.Jobs;
    // Five jobs with a Limit of 3 leave the first three. Limit must not be negative, since the
    // cast would make it a huge size.
    if (int(jobs.size()) > Limit) jobs.resize(size_t(Limit));
    return jobs;
  }
  bool SubmitPdf(const std::string& Name, const std::string& FileName, const std::string& Title,
                 std::string& Error) override {
    // The file is read before the lock is taken, so disk access holds up no other thread; the kept
    // bytes outlive the file.
    std::ifstream in(FileName, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::lock_guard<std::mutex> g(FLock);
    if (!FRefusal.empty()) {
      Error = FRefusal;
      return false;
    }
    FSubmissions.push_back(Submission{Name, Title, bytes});
    return true;
  }

private:
  mutable std::mutex FLock;
  std::map<std::string, Printer> FPrinters;
  std::vector<std::string> FOrder;
  std::vector<Submission> FSubmissions;
  std::string FRefusal;
  int FStateQueries = 0;
  IPrinterBackend* FPrevious = nullptr;
};
