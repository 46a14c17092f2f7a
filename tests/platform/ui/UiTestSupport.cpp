/*
 * Creates a uniquely named folder under the system's temporary path and deletes it recursively
 * with the object.
 */
#include "UiTestSupport.h"

#include <QDir>
#include <cstdlib>
#include <stdexcept>

TempFolder::TempFolder() {
  std::string pattern = QDir::tempPath().toStdString() + "/xlumo-ui-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempFolder::~TempFolder() { QDir(QString::fromStdString(m_path)).removeRecursively(); }
