/*
 * Has the dataset create the iterator, so the dataset must not be null.
 */
#include "QVDatasetIterator.h"
#include "IQVDataset.h"

QVDatasetIterator::QVDatasetIterator(IQVDataset* dataset) : m_pImpl(dataset->createIterator()) {}

QVDatasetIterator::~QVDatasetIterator() = default;
