#pragma once
#include "TQVString.h"
#include <memory>

class QVConfigEvtMgrRules;

// Tells whether a DICOM file is a scout image. The criteria are rule 0 of the
// rule set REGISTERSCOUT, the configuration REGISTERSCOUT.xml of the program
// folder; this class holds none of its own.
class QVScout {
public:
  // Looks the rule set up at once; a missing configuration gives an empty one.
  explicit QVScout(const TQVString& path);
  QVScout(const QVScout&) = delete;
  QVScout& operator=(const QVScout&) = delete;
  virtual ~QVScout();

  // True when the file satisfies rule 0. Throws QVDataModelException when the
  // rule has no usable logical operation (also when the rule set is missing),
  // and what loading the file throws.
  bool isScout();

private:
  TQVString m_strPath;
  std::unique_ptr<QVConfigEvtMgrRules> m_pRules;
};
