/*
 * Joins the results of child conditions, simple or composite, by one logical operation. configure
 * builds the children and picks the operation by name, and check needs that operation to be set.
 * check runs the children in order, hands the DICOM file's dataset to the simple ones that read
 * it, and lets the operation fold the results.
 */
#include "QVCompositeCondition.h"
#include "IQVDataset.h"
#include "QVAndOperation.h"
#include "QVConfigCompositeCondition.h"
#include "QVConfigSimpleCondition.h"
#include "QVDataModelException.h"
#include "QVOrOperation.h"
#include "QVSimpleCondition.h"
#include "QVXorOperation.h"

QVCompositeCondition::QVCompositeCondition() = default;

QVCompositeCondition::QVCompositeCondition(const QVCompositeCondition& other)
    : BQVCondition(other), m_pOperation(other.m_pOperation ? other.m_pOperation->clone() : nullptr) {
  // Children and operation are cloned, so the copy shares neither with the original.
  for (const auto& condition : other.m_conditions)
    if (condition) m_conditions.emplace_back(condition->clone());
}

QVCompositeCondition::~QVCompositeCondition() = default;

IQVDataset* QVCompositeCondition::getFileDataset(IQVDataset*) { return nullptr; }

bool QVCompositeCondition::check(IQVDataset* dataset, bool datasetIsDicomFile) {
  if (!m_pOperation)
    throw QVDataModelException(
        "Error preparing for composite condition check. No logic ops available.", __FILE__,
        __LINE__);
  // Results left by a check that an exception broke off would otherwise count in this one.
  m_pOperation->reset();
  // Kept apart from the pointer because null is a possible outcome; testing the pointer instead
  // would repeat the lookup for each further DCMFILE condition.
  bool determined = false;
  IQVDataset* fileDataset = nullptr;
  std::unique_ptr<IQVDataset> ownedFileDataset;
  for (const auto& condition : m_conditions) {
    if (condition->getValueSource() == EQVValueSource::DCMFILE) {
      if (!determined) {
        determined = true;
        if (datasetIsDicomFile) {
          fileDataset = dataset;
        } else {
          ownedFileDataset.reset(getFileDataset(dataset));
          fileDataset = ownedFileDataset.get();
        }
      }
      // A nested composite fails this cast and finds the file dataset in its own check.
      if (auto* simple = dynamic_cast<QVSimpleCondition*>(condition.get()))
        simple->setFileDataset(fileDataset);
    }
    // Each child is checked even when the outcome is already settled, since folding starts only
    // after the loop.
    m_pOperation->addResult(condition->check(dataset, datasetIsDicomFile));
  }
  return m_pOperation->evaluate();
}

void QVCompositeCondition::configure(BQVConfigVariable* entry) {
  auto* configured = dynamic_cast<QVConfigCompositeCondition*>(entry);
  // A null entry ends here too, because dynamic_cast turns null into null.
  if (!configured) return;
  for (int32_t i = 0, n = configured->getSimpleCount(); i < n; ++i) {
    auto simple = std::make_unique<QVSimpleCondition>();
    simple->configure(configured->getSimple(i));
    m_conditions.push_back(std::move(simple));
  }
  // Composites follow all simple conditions, whatever their order in the configuration, and
  // configure their own children recursively.
  for (int32_t j = 0, n = configured->getCompositeCount(); j < n; ++j) {
    auto composite = std::make_unique<QVCompositeCondition>();
    composite->configure(configured->getComposite(j));
    m_conditions.push_back(std::move(composite));
  }
  const TQVString operation = configured->getLogicOPEntry().getValue();
  // Any other text leaves m_pOperation as it was; while that is null, check throws.
  if (operation == "AND") m_pOperation = std::make_unique<QVAndOperation>();
  else if (operation == "OR") m_pOperation = std::make_unique<QVOrOperation>();
  else if (operation == "XOR") m_pOperation = std::make_unique<QVXorOperation>();
}

std::list<IQVEvent::EQVEventType> QVCompositeCondition::getEventTypes() const {
  std::list<IQVEvent::EQVEventType> types;
  // splice moves the nodes without copying and keeps duplicates, so a type reported by two
  // children appears twice.
  for (const auto& condition : m_conditions) types.splice(types.end(), condition->getEventTypes());
  return types;
}
