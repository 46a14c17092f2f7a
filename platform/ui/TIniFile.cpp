#include "TIniFile.h"

#include "AtomicFile.h"
#include "IniFileStat.h"
#include "SysUtils.h"
#include "TStrings.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

std::string_view trimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return std::string_view();
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The form under which two names match without regard to case: the same as
// AnsiSameText, so that names can be looked up in a hash table.
std::string foldName(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) {
    if (c & 0x80) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toStdString();
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The file as lines, with its sections and keys found.
struct IniText {
  std::vector<std::string> lines;
  std::string eol = "\n";

  struct Key {
    size_t line;
    std::string name;
    std::string value;
    bool first;  // no earlier key of the section has this name
  };
  struct Section {
    std::string name;
    size_t header;
    size_t end;  // first line after the section
    bool first;  // no earlier section has this name
    std::vector<Key> keys;
    std::unordered_map<std::string, size_t> firstKey;  // folded name -> first key of that name
  };
  std::vector<Section> sections;
  std::unordered_map<std::string, size_t> firstSection;  // folded name -> first section of that name

  void parse(const std::string& bytes) {
    const size_t lf = bytes.find('\n');
    if (lf != std::string::npos && lf > 0 && bytes[lf - 1] == '\r') eol = "\r\n";
    const std::string text = uidetail::DecodeText(bytes);
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
    }
    index();
  }

  void index() {
    sections.clear();
    firstSection.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string_view t = trimBlanks(lines[i]);
      if (!t.empty() && t[0] == '[') {
        const size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
          if (!sections.empty()) sections.back().end = i;
          const std::string_view name = trimBlanks(t.substr(1, close - 1));
          const bool first = firstSection.emplace(foldName(name), sections.size()).second;
          sections.push_back(Section{std::string(name), i, lines.size(), first, {}, {}});
          continue;
        }
      }
      if (sections.empty() || t.empty() || t[0] == ';') continue;
      const size_t eq = t.find('=');
      if (eq == std::string_view::npos) continue;
      Section& s = sections.back();
      const std::string_view name = trimBlanks(t.substr(0, eq));
      const bool first = s.firstKey.emplace(foldName(name), s.keys.size()).second;
      s.keys.push_back(Key{i, std::string(name), std::string(trimBlanks(t.substr(eq + 1))), first});
    }
  }

  const Section* section(const std::string& name) const {
    const auto it = firstSection.find(foldName(name));
    return it == firstSection.end() ? nullptr : &sections[it->second];
  }

  static const Key* key(const Section& s, const std::string& name) {
    const auto it = s.firstKey.find(foldName(name));
    return it == s.firstKey.end() ? nullptr : &s.keys[it->second];
  }

  void save(const std::string& fileName) const {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + eol;
    if (!uidetail::WriteFileAtomically(fileName, bytes))
      throw EIniFileException("Unable to write to " + fileName);
  }
};

// What tells one state of a file on disk from another.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::atomic<uidetail::FileStatFunction> fileStat{nullptr};

std::optional<FileStamp> stampOf(const std::string& path) {
  struct stat st {};
  const uidetail::FileStatFunction statFile = fileStat.load();
  if ((statFile ? statFile(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// A stamp this much older than the moment of reading is past any file system's tick
// (whole seconds, or two on FAT).
constexpr time_t kSettledSeconds = 2;

// Whether a stamp lies at least kSettledSeconds before now.
bool settled(const timespec& stamp, const timespec& now) {
  const timespec limit{now.tv_sec - kSettledSeconds, now.tv_nsec};
  return stamp.tv_sec < limit.tv_sec || (stamp.tv_sec == limit.tv_sec && stamp.tv_nsec <= limit.tv_nsec);
}

// Parsed files by path, each kept while its stamp on disk stays the same, the
// most recently used first. A write by this process drops the file's entry.
class ParsedFiles {
public:
  std::shared_ptr<const IniText> get(const std::string& path) {
    // A file whose stamp is settled gets a later stamp from any change after this
    // read; one stamped within a tick of it (a coarse file system keeps whole or
    // even seconds) could change again unseen, so it is parsed but not kept.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp) {
      drop(path);
      return empty();
    }
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        if (it->path != path) continue;
        if (it->stamp == *stamp) {
          FEntries.splice(FEntries.begin(), FEntries, it);
          return it->text;
        }
        FEntries.erase(it);
        break;
      }
    }
    auto text = std::make_shared<IniText>();
    std::string bytes;
    if (uidetail::ReadWholeFile(path, bytes)) text->parse(bytes);
    if (settled(stamp->modified, now) && settled(stamp->changed, now)) {
      const std::lock_guard<std::mutex> lock(FMutex);
      FEntries.push_front(Entry{path, *stamp, text});
      if (FEntries.size() > kKept) FEntries.pop_back();
    }
    return text;
  }

  void drop(const std::string& path) {
    const std::lock_guard<std::mutex> lock(FMutex);
    FEntries.remove_if([&](const Entry& e) { return e.path == path; });
  }

private:
  static constexpr size_t kKept = 8;
  struct Entry {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const IniText> text;
  };
  static std::shared_ptr<const IniText> empty() {
    static const auto none = std::make_shared<const IniText>();
    return none;
  }
  std::mutex FMutex;
  std::list<Entry> FEntries;
};

ParsedFiles& parsedFiles() {
  static ParsedFiles* files = new ParsedFiles;  // outlives every static TIniFile user
  return *files;
}

std::optional<std::string> lookup(const IniText& ini, const std::string& section, const std::string& ident) {
  const IniText::Section* s = ini.section(section);
  if (!s) return std::nullopt;
  const IniText::Key* k = IniText::key(*s, ident);
  if (!k) return std::nullopt;
  std::string v = k->value;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

uidetail::FileStatFunction uidetail::SetIniFileStat(FileStatFunction Stat) { return fileStat.exchange(Stat); }

struct TIniFile::TPending {
  int Depth = 0;
  std::shared_ptr<const IniText> Held;  // the state at BeginUpdate
  std::shared_ptr<IniText> Written;     // a copy of it with the block's changes, from its first
  std::vector<std::function<bool(IniText&)>> Changes;
  const IniText& Text() const { return Written ? *Written : *Held; }
};

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}

TIniFile::~TIniFile() = default;

namespace {

// Changes a copy of the file's current text and writes it back whole.
template <class Change>
void rewrite(const std::string& fileName, Change change) {
  IniText ini = *parsedFiles().get(fileName);
  const bool changed = change(ini);
  if (!changed) return;
  parsedFiles().drop(fileName);
  ini.save(fileName);
}

}  // namespace

template <class Read>
auto TIniFile::read(Read ReadIt) const {
  if (FPending) return ReadIt(FPending->Text());
  return ReadIt(*parsedFiles().get(FFileName));
}

template <class Change>
void TIniFile::change(Change ChangeIt) {
  if (!FPending) return rewrite(FFileName, ChangeIt);
  if (!FPending->Written) FPending->Written = std::make_shared<IniText>(*FPending->Held);
  // The next change finds the sections and keys where this one left them.
  if (ChangeIt(*FPending->Written)) FPending->Written->index();
  FPending->Changes.emplace_back(std::move(ChangeIt));
}

void TIniFile::BeginUpdate() {
  if (!FPending) {
    FPending = std::make_unique<TPending>();
    FPending->Held = parsedFiles().get(FFileName);
  }
  ++FPending->Depth;
}

void TIniFile::EndUpdate() {
  if (!FPending || --FPending->Depth > 0) return;
  const std::unique_ptr<TPending> pending = std::move(FPending);
  if (pending->Changes.empty()) return;
  // Made again on the file as it is now: what another writer changed meanwhile stays.
  rewrite(FFileName, [&](IniText& ini) {
    bool changed = false;
    for (const auto& changeIt : pending->Changes)
      if (changeIt(ini)) {
        changed = true;
        ini.index();
      }
    return changed;
  });
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  return read([&](const IniText& ini) { return lookup(ini, Section, Ident); }).value_or(Default);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  const auto v = read([&](const IniText& ini) { return lookup(ini, Section, Ident); });
  return v ? StrToIntDef(*v, Default) : Default;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const {
  const auto v = read([&](const IniText& ini) { return lookup(ini, Section, Ident); });
  return v ? ValueToFloat(*v, Default) : Default;
}

double TIniFile::ValueToFloat(const std::string& Value, double Default) {
  TFormatSettings point, comma;
  comma.DecimalSeparator = ",";
  try {
    return StrToFloat(Value, point);
  } catch (const EConvertError&) {
  }
  try {
    return StrToFloat(Value, comma);
  } catch (const EConvertError&) {
  }
  return Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  WriteValues(Section, {{Ident, Value}});
}

void TIniFile::WriteValues(const std::string& Section,
                           const std::vector<std::pair<std::string, std::string>>& Values) {
  const std::string section = oneLine(Section);
  // Kept by the change: a block makes it later.
  change([section, Values](IniText& ini) {
    // Keys the section lacks go after its last non-empty line, in their order; a key
    // given twice keeps its first place and its last value.
    std::vector<std::string> added;
    std::unordered_map<std::string, size_t> addedAt;
    const IniText::Section* s = ini.section(section);
    for (const auto& [name, value] : Values) {
      const std::string ident = oneLine(name), text = oneLine(value);
      if (s) {
        if (const IniText::Key* k = IniText::key(*s, ident)) {
          ini.lines[k->line] = k->name + "=" + text;
          continue;
        }
      }
      const auto [at, fresh] = addedAt.emplace(foldName(ident), added.size());
      if (fresh)
        added.push_back(ident + "=" + text);
      else
        added[at->second] = added[at->second].substr(0, added[at->second].find('=')) + "=" + text;
    }
    if (s) {
      size_t at = s->end;
      while (at > s->header + 1 && trimBlanks(ini.lines[at - 1]).empty()) --at;
      ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    } else {
      if (!ini.lines.empty() && !trimBlanks(ini.lines.back()).empty()) ini.lines.push_back("");
      ini.lines.push_back("[" + section + "]");
      ini.lines.insert(ini.lines.end(), added.begin(), added.end());
    }
    return true;
  });
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

void TIniFile::ReadSections(TStrings* Strings) const {
  Strings->BeginUpdate();
  Strings->Clear();
  read([&](const IniText& ini) {
    for (const auto& s : ini.sections)
      if (s.first) Strings->Add(s.name);
  });
  Strings->EndUpdate();
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) const {
  Strings->BeginUpdate();
  Strings->Clear();
  read([&](const IniText& ini) {
    if (const IniText::Section* s = ini.section(Section))
      for (const auto& k : s->keys)
        if (k.first) Strings->Add(k.name);
  });
  Strings->EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) const {
  Strings->BeginUpdate();
  Strings->Clear();
  read([&](const IniText& ini) {
    if (const IniText::Section* s = ini.section(Section))
      for (const auto& k : s->keys)
        if (k.first) Strings->Add(k.name + "=" + k.value);
  });
  Strings->EndUpdate();
}

bool TIniFile::SectionExists(const std::string& Section) const {
  return read([&](const IniText& ini) { return ini.section(Section) != nullptr; });
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  return read([&](const IniText& ini) { return lookup(ini, Section, Ident); }).has_value();
}

void TIniFile::EraseSection(const std::string& Section) {
  const std::string name = foldName(Section);
  change([name](IniText& ini) {
    bool changed = false;
    // From the last so that the line numbers of the earlier ones stay valid.
    for (auto it = ini.sections.rbegin(); it != ini.sections.rend(); ++it) {
      if (foldName(it->name) != name) continue;
      ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(it->header),
                      ini.lines.begin() + static_cast<std::ptrdiff_t>(it->end));
      changed = true;
    }
    return changed;
  });
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  change([Section, Ident](IniText& ini) {
    const IniText::Section* s = ini.section(Section);
    const IniText::Key* k = s ? IniText::key(*s, Ident) : nullptr;
    if (!k) return false;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(k->line));
    return true;
  });
}
