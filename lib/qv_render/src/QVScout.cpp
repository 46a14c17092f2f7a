/*
 * Looks up the REGISTERSCOUT rules on construction; each isScout call opens the file anew and
 * checks it against rule 0, so no result is cached.
 */
#include "QVScout.h"
#include "QVCompositeCondition.h"
#include "QVConfigEvtMgrRules.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"

QVScout::QVScout(const TQVString& path)
    : m_strPath(path),
      m_pRules(std::make_unique<QVConfigEvtMgrRules>(TQVString("REGISTERSCOUT"), QVTagAddress())) {}

QVScout::~QVScout() = default;

bool QVScout::isScout() {
  QVCompositeCondition condition;
  condition.configure(&m_pRules->getCondition(0).getComposite());
  QVDicomDataset dataset{TQVFilename(m_strPath)};
  return condition.check(&dataset, true);
}
