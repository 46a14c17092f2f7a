#pragma once
#include "QVStringSplitter.h"

// A folder path: its text always ends with '/', its tokens are the components
// (empty components dropped; a leading '/' stays in the text).
class TQVPath : public QVStringSplitter {
public:
  TQVPath(const char* path);
  ~TQVPath() override;
};
