#pragma once
// Switches the process to a German locale for the life of the object, compiling one
// into a temporary folder when none is installed; the previous locale, LOCPATH and the
// folder are restored and removed at the end. Active() tells whether the decimal comma
// is in effect (false where no German locale can be had).
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class GermanLocale {
public:
  GermanLocale() : m_previous(std::setlocale(LC_ALL, nullptr)) {
    if (const char* path = std::getenv("LOCPATH")) m_locPath = path, m_hadLocPath = true;
    char folder[] = "/tmp/xlumo-locale-XXXXXX";
    if (mkdtemp(folder)) m_folder = folder;
    m_active = use() && *std::localeconv()->decimal_point == ',';
  }
  ~GermanLocale() {
    std::setlocale(LC_ALL, m_previous.c_str());
    if (m_hadLocPath) setenv("LOCPATH", m_locPath.c_str(), 1);
    else unsetenv("LOCPATH");
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  bool Active() const { return m_active; }

private:
  bool use() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
      if (std::setlocale(LC_ALL, name)) return true;
    if (m_folder.empty() || access("/usr/bin/localedef", X_OK) != 0 ||
        access("/usr/share/i18n/locales/de_DE", R_OK) != 0)
      return false;
    // Latin-1 compiles much faster than UTF-8; only the decimal comma matters.
    const std::string command = "/usr/bin/localedef -i de_DE -f ISO-8859-1 '" + m_folder + "/de_DE' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    setenv("LOCPATH", m_folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE") != nullptr;
  }

  std::string m_previous;
  std::string m_locPath;
  bool m_hadLocPath = false;
  std::string m_folder;
  bool m_active = false;
};
