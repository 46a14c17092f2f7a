#pragma once
// The report section "active control": the focused control and the chain of controls
// that contain it, one line each.
#include <cstdint>
#include <string>

std::string GetActiveControlReport();
// "[Loading, Destroying]"; "[]" without flags.
std::string ComponentStateToText(uint16_t State);
// The list, ", " and the name; the name alone for an empty list.
std::string JoinStateName(const std::string& List, const std::string& Name);

namespace Activecontrol {
void initialization();
void Finalization();
}  // namespace Activecontrol
