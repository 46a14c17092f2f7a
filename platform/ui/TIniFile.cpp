#include "TIniFile.h"

#include "AtomicFile.h"
#include "SysUtils.h"
#include "TStrings.h"

#include <optional>
#include <vector>

namespace {

std::string trimBlanks(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The file as lines, with its sections and keys found.
struct IniText {
  std::vector<std::string> lines;
  std::string eol = "\n";

  struct Key {
    size_t line;
    std::string name;
    std::string value;
  };
  struct Section {
    std::string name;
    size_t header;
    size_t end;  // first line after the section
    std::vector<Key> keys;
  };
  std::vector<Section> sections;

  void load(const std::string& fileName) {
    std::string bytes;
    if (!uidetail::ReadWholeFile(fileName, bytes)) return;
    const size_t lf = bytes.find('\n');
    if (lf != std::string::npos && lf > 0 && bytes[lf - 1] == '\r') eol = "\r\n";
    const std::string text = uidetail::DecodeText(bytes);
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
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string t = trimBlanks(lines[i]);
      if (!t.empty() && t[0] == '[') {
        const size_t close = t.rfind(']');
        if (close != std::string::npos) {
          if (!sections.empty()) sections.back().end = i;
          sections.push_back(Section{trimBlanks(t.substr(1, close - 1)), i, lines.size(), {}});
          continue;
        }
      }
      if (sections.empty() || t.empty() || t[0] == ';') continue;
      const size_t eq = t.find('=');
      if (eq == std::string::npos) continue;
      sections.back().keys.push_back(Key{i, trimBlanks(t.substr(0, eq)), trimBlanks(t.substr(eq + 1))});
    }
  }

  Section* section(const std::string& name) {
    for (Section& s : sections)
      if (AnsiSameText(s.name, name)) return &s;
    return nullptr;
  }

  static const Key* key(const Section& s, const std::string& name) {
    for (const Key& k : s.keys)
      if (AnsiSameText(k.name, name)) return &k;
    return nullptr;
  }

  void save(const std::string& fileName) const {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + eol;
    if (!uidetail::WriteFileAtomically(fileName, bytes))
      throw EIniFileException("Unable to write to " + fileName);
  }
};

std::optional<std::string> lookup(const std::string& fileName, const std::string& section, const std::string& ident) {
  IniText ini;
  ini.load(fileName);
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

void setValue(IniText& ini, const std::string& Section, const std::string& Ident, const std::string& Value) {
  const std::string section = oneLine(Section), ident = oneLine(Ident), value = oneLine(Value);
  if (IniText::Section* s = ini.section(section)) {
    if (const IniText::Key* k = IniText::key(*s, ident)) {
      ini.lines[k->line] = k->name + "=" + value;
      return;
    }
    // After the last non-empty line of the section.
    size_t at = s->end;
    while (at > s->header + 1 && trimBlanks(ini.lines[at - 1]).empty()) --at;
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), ident + "=" + value);
  } else {
    if (!ini.lines.empty() && !trimBlanks(ini.lines.back()).empty()) ini.lines.push_back("");
    ini.lines.push_back("[" + section + "]");
    ini.lines.push_back(ident + "=" + value);
  }
  ini.index();
}

}  // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  return lookup(FFileName, Section, Ident).value_or(Default);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  const auto v = lookup(FFileName, Section, Ident);
  return v ? StrToIntDef(*v, Default) : Default;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const {
  const auto v = lookup(FFileName, Section, Ident);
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
  IniText ini;
  ini.load(FFileName);
  for (const auto& [ident, value] : Values) setValue(ini, Section, ident, value);
  ini.save(FFileName);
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
  IniText ini;
  ini.load(FFileName);
  Strings->BeginUpdate();
  Strings->Clear();
  for (const auto& s : ini.sections)
    if (ini.section(s.name) == &s) Strings->Add(s.name);
  Strings->EndUpdate();
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) const {
  IniText ini;
  ini.load(FFileName);
  Strings->BeginUpdate();
  Strings->Clear();
  if (const IniText::Section* s = ini.section(Section))
    for (const auto& k : s->keys)
      if (IniText::key(*s, k.name) == &k) Strings->Add(k.name);
  Strings->EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) const {
  IniText ini;
  ini.load(FFileName);
  Strings->BeginUpdate();
  Strings->Clear();
  if (const IniText::Section* s = ini.section(Section))
    for (const auto& k : s->keys)
      if (IniText::key(*s, k.name) == &k) Strings->Add(k.name + "=" + k.value);
  Strings->EndUpdate();
}

bool TIniFile::SectionExists(const std::string& Section) const {
  IniText ini;
  ini.load(FFileName);
  return ini.section(Section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  return lookup(FFileName, Section, Ident).has_value();
}

void TIniFile::EraseSection(const std::string& Section) {
  IniText ini;
  ini.load(FFileName);
  bool changed = false;
  // From the last so that the line numbers of the earlier ones stay valid.
  for (auto it = ini.sections.rbegin(); it != ini.sections.rend(); ++it) {
    if (!AnsiSameText(it->name, Section)) continue;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(it->header),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(it->end));
    changed = true;
  }
  if (changed) ini.save(FFileName);
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  IniText ini;
  ini.load(FFileName);
  IniText::Section* s = ini.section(Section);
  if (!s) return;
  const IniText::Key* k = IniText::key(*s, Ident);
  if (!k) return;
  ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(k->line));
  ini.save(FFileName);
}
