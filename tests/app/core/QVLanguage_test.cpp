#include "CoreTestFiles.h"
#include "QVLanguage.h"
#include "TIniFile.h"
#include "TStringList.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

TEST(QVLanguage, TextsByNumberFromTheLanguageSection) {
  CoreTempFolder tmp;
  WriteTextFile(tmp / "lang.dat", "[Deutsch]\n$5=Schließen\n$7=\" mit Blanks \"\n[English]\n$5=Close\n");
  QVLanguage language("Deutsch", tmp / "lang.dat");
  EXPECT_EQ(language.GetString(5), "Schließen");
  EXPECT_EQ(language.GetString(7), " mit Blanks ");
  EXPECT_EQ(language.GetString(6), "???");

  language.SetLanguage("");
  EXPECT_EQ(language.Language(), "Deutsch");
  language.SetLanguage("English");
  EXPECT_EQ(language.GetString(5), "Close");

  EXPECT_EQ(QVLanguage("", tmp / "lang.dat").Language(), "Deutsch");
  EXPECT_EQ(QVLanguage("Deutsch", tmp / "missing.dat").GetString(5), "???");
}

TEST(QVLanguage, CurrentLanguageTexts) {
  CoreTempFolder tmp;
  WriteTextFile(tmp / "lang.dat", "[Deutsch]\n$20=Original:\n");
  EXPECT_EQ(LanguageText(20), "");
  QVLanguage language("Deutsch", tmp / "lang.dat");
  CurrentLanguage = &language;
  EXPECT_EQ(LanguageText(20), "Original:");
  CurrentLanguage = nullptr;
}

// The shipped table holds exactly the numbers that the program shows: 263 (the update
// not set up), 264 (help), 265 (a written PDF file) and 266 (files a scan could not
// read) follow the system's own.
TEST(QVLanguage, ShippedTableHoldsEveryNumberInUse) {
  const std::string file = std::string(XLUMO_DATA_DIR) + "/qvlanguage.dat";
  std::set<std::string> expected;
  for (int n = 1; n <= 266; ++n) {
    const bool unused = n == 174 || n == 213 || (n >= 216 && n <= 219) || (n >= 236 && n <= 239);
    if (!unused) expected.insert("$" + std::to_string(n));
  }
  TStringList keys;
  TIniFile(file).ReadSection("Deutsch", &keys);
  std::set<std::string> present;
  for (int i = 0; i < keys.Count(); ++i) present.insert(keys[i]);
  EXPECT_EQ(present, expected);
  std::istringstream lines(ReadTextFile(file));
  int textLines = 0;
  for (std::string line; std::getline(lines, line);) textLines += line.rfind('$', 0) == 0;
  EXPECT_EQ(textLines, static_cast<int>(expected.size())) << "a number appears twice";

  QVLanguage language("Deutsch", file);
  for (const std::string& key : expected) EXPECT_FALSE(language.GetString(std::stoi(key.substr(1))).empty()) << key;
  // The report printing compares with this text.
  EXPECT_EQ(language.GetString(262), "Keinen passenden Befund gefunden!");
  // Texts that are joined with others keep their blanks.
  EXPECT_EQ(language.GetString(244), " Dateien");
  EXPECT_EQ(language.GetString(220).front(), ' ');
  EXPECT_EQ(language.GetString(6), "Hauptmenü");
}

}  // namespace
