/*
 * Maps a value-type code to the QVCompareString instantiation for that type. Narrow types share a
 * wider comparer: 16-bit codes compare as 32-bit integers, FLOAT32 as double.
 */
#include "QVCompareObjectFactory.h"
#include "EQVDataValueType.h"
#include "QVCompareString.h"
#include "QVDate.h"
#include "QVPersonName.h"
#include "TQVString.h"
#include <dcmtk/ofstd/oftime.h>
#include <loki/Singleton.h>

QVCompareObjectFactory& QVCompareObjectFactory::instance() {
  // SingleThreaded means that Loki takes no lock, so the first call must not run in two threads at
  // once.
  return Loki::SingletonHolder<QVCompareObjectFactory, Loki::CreateStatic, Loki::DefaultLifetime,
                               Loki::SingleThreaded>::Instance();
}

IQVCompareString* QVCompareObjectFactory::createComparer(uint8_t valueType) const {
  // The cast is valid for any byte because the enumeration has a fixed underlying type; unlisted
  // codes reach the default branch.
  switch (static_cast<EQVDataValueType>(valueType)) {
    case EQVDataValueType::TEXT: return new QVCompareString<TQVString>;
    case EQVDataValueType::SINT16:
    case EQVDataValueType::SINT32: return new QVCompareString<int32_t>;
    case EQVDataValueType::UINT16:
    case EQVDataValueType::UINT32: return new QVCompareString<uint32_t>;
    case EQVDataValueType::SINT64: return new QVCompareString<int64_t>;
    case EQVDataValueType::FLOAT32:
    case EQVDataValueType::FLOAT64: return new QVCompareString<double>;
    case EQVDataValueType::DATE: return new QVCompareString<QVDate>;
    case EQVDataValueType::TIME: return new QVCompareString<OFTime>;
    case EQVDataValueType::PERSON_NAME: return new QVCompareString<QVPersonName>;
    default: return nullptr;
  }
}
