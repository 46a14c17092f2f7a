/*
 * Normalises a folder text after the base is built; an empty text becomes "/".
 */
#include "TQVPath.h"
#include "QVPathSeparators.h"

TQVPath::TQVPath(const char* path) : QVStringSplitter(path, QV_PATH_SEPARATORS, false) {
  toForwardSlashes(m_text);
  if (m_text.empty() || m_text.back() != '/') m_text.push_back('/');
}

TQVPath::~TQVPath() = default;
