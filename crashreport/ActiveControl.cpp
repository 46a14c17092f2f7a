/*
 * Builds a text of one line per control in the active chain, with class name, name and state
 * flags, and ties that function to a report module. An unavailable chain gives an empty text.
 */
#include "ActiveControl.h"

#include "ActiveControlChain.h"
#include "ReportModule.h"

namespace {

// The position is the bit number: State 9 has bits 0 and 3 set and gives "[Loading, Destroying]".
// Bits above the last name are ignored.
const char* const kStateNames[] = {"Loading",   "Reading", "Writing", "Destroying",       "Designing", "Ancestor",
                                   "Updating",  "Fixups",  "FreeNotification", "Inline", "DesignInstance"};

// Built on the first call; initialization and Finalization therefore act on the same module
// object.
TReportModule& activeControlModule() {
  static TReportModule m("active control", "active control hierarchy information", GetActiveControlReport);
  return m;
}

}  // namespace

std::string GetActiveControlReport() {
  std::vector<TControlChainEntry> chain;
  if (!ActiveControlChain(chain)) return "";
  std::string text;
  for (const TControlChainEntry& c : chain)
    text += c.ClassName + " \t\"" + c.Name + "\" \t" + ComponentStateToText(c.State) + "\r\n";
  return text;
}

std::string ComponentStateToText(uint16_t State) {
  std::string list;
  for (unsigned i = 0; i < sizeof kStateNames / sizeof *kStateNames; ++i)
    if (State & (1u << i)) list = JoinStateName(list, kStateNames[i]);
  return "[" + list + "]";
}

std::string JoinStateName(const std::string& List, const std::string& Name) {
  return List.empty() ? Name : List + ", " + Name;
}

namespace Activecontrol {
void initialization() { activeControlModule().Start(); }
void Finalization() { activeControlModule().Exit(); }
}  // namespace Activecontrol
