/*
 * Lets callers hold a dataset's iterator as a plain object with automatic cleanup. The calls are
 * passed on to the owned iterator, except reserved, which answers null itself.
 */
#pragma once
#include "IQVDatasetIterator.h"
#include <memory>

class IQVDataset;

// The handle through which callers iterate a dataset: owns the iterator that
// the dataset creates and forwards to it.
class QVDatasetIterator : public virtual IQVDatasetIterator {
public:
  explicit QVDatasetIterator(IQVDataset* dataset);
  QVDatasetIterator(const QVDatasetIterator&) = delete;
  QVDatasetIterator& operator=(const QVDatasetIterator&) = delete;
  ~QVDatasetIterator() override;

  // next and previous return whatever the inner iterator returns, which need not be this handle.
  IQVDatasetIterator* next() override { return m_pImpl->next(); }
  IQVDatasetIterator* previous() override { return m_pImpl->previous(); }
  IQVDataElement* current() override { return m_pImpl->current(); }
  bool isBeforeBegin() const override { return m_pImpl->isBeforeBegin(); }
  bool isAtEnd() const override { return m_pImpl->isAtEnd(); }
  IQVDataElement* getElement() override { return m_pImpl->getElement(); }
  TQVString getPosition() const override { return m_pImpl->getPosition(); }
  void* reserved() override { return nullptr; }

private:
  std::unique_ptr<IQVDatasetIterator> m_pImpl;
};
