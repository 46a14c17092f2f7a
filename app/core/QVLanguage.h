#pragma once
// The language table: screen texts by number from qvlanguage.dat, one INI section
// per language, one key "$" + number per text.
#include <string>
#include <unordered_map>

class QVLanguage {
public:
  // The program folder's qvlanguage.dat; a missing file is no error.
  explicit QVLanguage(const std::string& Language);
  QVLanguage(const std::string& Language, const std::string& FileName);

  // An empty name leaves the section unchanged.
  void SetLanguage(const std::string& Name);
  const std::string& Language() const { return FSection; }
  // The text of that number, "???" when the file or the key is missing.
  std::string GetString(int Number) const;

private:
  std::string FFileName;
  std::string FSection = "Deutsch";
  // The texts of the section, read once: forms ask for hundreds of them.
  std::unordered_map<std::string, std::string> FTexts;
};

// The one language table of the process, made at start-up; null before.
extern QVLanguage* CurrentLanguage;

// Text Number of CurrentLanguage; empty while there is none.
std::string LanguageText(int Number);
// Text Number of CurrentLanguage; the form's own text while that is empty.
std::string LanguageText(int Number, const std::string& Design);
// What a print to the printer "PDF-Datei" tells when it is done: where the file went.
std::string PdfSavedText(const std::string& File);
