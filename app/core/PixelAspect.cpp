/*
 * Divides both spacings by the finer one: Row 2 and Column 1 give X = 1, Y = 2.
 */
#include "PixelAspect.h"

#include <algorithm>
#include <cmath>

TPixelAspect PixelAspectOfSpacing(double Row, double Column) {
  TPixelAspect aspect;
  // The negated comparisons also catch NaN.
  if (!(Row > 0) || !(Column > 0) || !std::isfinite(Row) || !std::isfinite(Column) || Row == Column) return aspect;
  const double finer = std::min(Row, Column);
  aspect.X = Column / finer;
  aspect.Y = Row / finer;
  return aspect;
}
