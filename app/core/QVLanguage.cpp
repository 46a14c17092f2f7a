/*
 * Loads one INI section of texts into a map and answers lookups by number from it. SetLanguage
 * refills the map, GetString reads it, and the free functions go through CurrentLanguage, so they
 * give an empty text or the caller's fallback until that pointer is set.
 */
#include "QVLanguage.h"

#include "Folders.h"
#include "TIniFile.h"
#include "TStringList.h"

QVLanguage* CurrentLanguage = nullptr;

QVLanguage::QVLanguage(const std::string& Language) : QVLanguage(Language, GetExeFolder() + "qvlanguage.dat") {}

QVLanguage::QVLanguage(const std::string& Language, const std::string& FileName) : FFileName(FileName) {
  SetLanguage(Language.empty() ? FSection : Language);
}

void QVLanguage::SetLanguage(const std::string& Name) {
  if (Name.empty()) return;
  FSection = Name;
  FTexts.clear();
  TStringList lines;
  TIniFile(FFileName).ReadSectionValues(FSection, &lines);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    const size_t eq = line.find('=');
    // Without a "=" eq is npos, and npos + 1 wraps to 0, so key and value are both the whole line.
    std::string value = line.substr(eq + 1);
    // As the profile functions read a value: one pair of enclosing quotes removed.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // emplace keeps the first of two equal keys.
    FTexts.emplace(line.substr(0, eq), value);
  }
}

std::string QVLanguage::GetString(int Number) const {
  const auto text = FTexts.find("$" + std::to_string(Number));
  return text == FTexts.end() ? "???" : text->second;
}

std::string LanguageText(int Number) { return CurrentLanguage ? CurrentLanguage->GetString(Number) : std::string(); }

std::string LanguageText(int Number, const std::string& Design) {
  std::string text = LanguageText(Number);
  return text.empty() ? Design : text;
}

std::string PdfSavedText(const std::string& File) {
  return LanguageText(265, "Die PDF-Datei wurde gespeichert:") + "\n" + File;
}
