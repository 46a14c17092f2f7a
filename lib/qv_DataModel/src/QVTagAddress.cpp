/*
 * Builds, joins and serialises the list of steps that leads to one value. Adding at the back goes
 * one level deeper, while adding at the front puts a new outermost step around the path. The
 * stream form starts with the number of steps, which tells the reader how many to take.
 */
#include "QVTagAddress.h"
#include "QVStringSplitter.h"
#include <dcmtk/dcmdata/dctag.h>
#include <istream>
#include <ostream>

QVTagAddress::QVTagAddress(uint16_t group, uint16_t element, int32_t index) {
  pushBack(group, element, index);
}

QVTagAddress::QVTagAddress(const DcmTag& tag, int32_t index) {
  pushBack(tag.getGroup(), tag.getElement(), index);
}

QVTagAddress::QVTagAddress(const std::string& path, int32_t index) {
  const QVStringSplitter splitter(TQVString(path), "/", false);
  const auto& pieces = splitter.getTokens();
  // "a/b/c" with index 2 becomes a with index 0, b with index 0 and c with index 2.
  for (size_t i = 0; i < pieces.size(); ++i)
    m_steps.emplace_back(pieces[i], i + 1 == pieces.size() ? index : 0);
}

void QVTagAddress::pushBack(const QVTagAddressElement& step) { m_steps.push_back(step); }

void QVTagAddress::pushBack(uint16_t group, uint16_t element, int32_t index) {
  m_steps.emplace_back(group, element, index);
}

void QVTagAddress::pushFront(const TQVString& name, int32_t index) {
  m_steps.emplace_front(name, index);
}

QVTagAddressElement QVTagAddress::popFront() {
  // The step is copied before the removal, which would leave a reference to it dangling.
  QVTagAddressElement step = m_steps.front();
  m_steps.pop_front();
  return step;
}

QVTagAddressElement QVTagAddress::popBack() {
  QVTagAddressElement step = m_steps.back();
  m_steps.pop_back();
  return step;
}

// Only the innermost step counts: a path ending in (FFFE,E000) gives false even below a 9911 step.
bool QVTagAddress::isOwnPrivateTag() const { return isOwnPrivateGroup(m_steps.back().getGroup()); }

TQVString QVTagAddress::toString() const {
  TQVString text;
  for (const auto& step : m_steps) {
    if (!text.empty()) text += "; ";
    text += step.toString();
  }
  return text;
}

void QVTagAddress::writeToStream(std::ostream& out) const {
  out << m_steps.size() << ' ';
  for (const auto& step : m_steps) step.writeToStream(out);
}

void QVTagAddress::readFromStream(std::istream& in) {
  size_t count = 0;
  in >> count;
  // Takes the blank written after the count, so that the first step starts at its own first
  // character.
  in.get();
  // A broken stream must not make us append steps forever.
  for (size_t i = 0; i < count && in; ++i) {
    // A fresh step per round keeps fields of the previous one from carrying over if a read fails.
    QVTagAddressElement step;
    step.readFromStream(in);
    m_steps.push_back(step);
  }
}

QVTagAddress operator+(const QVTagAddress& a, const QVTagAddress& b) {
  // The sum is built on a copy, so both operands stay as they were and the steps of a come first.
  QVTagAddress sum(a);
  for (const auto& step : b.getSteps()) sum.pushBack(step);
  return sum;
}

QVTagAddress operator+(const QVTagAddress& a, const QVTagAddressElement& step) {
  QVTagAddress sum(a);
  sum.pushBack(step);
  return sum;
}

std::ostream& operator<<(std::ostream& out, const QVTagAddress& address) {
  for (const auto& step : address.getSteps()) out << step;
  return out;
}

bool isOwnPrivateGroup(uint16_t group) {
  switch (group) {
    case 0x3333: case 0x9911: case 0x9913: case 0x9915: case 0x9917: case 0x9919: return true;
    default: return false;
  }
}
