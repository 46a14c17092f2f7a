#pragma once
// The reporter's own report sections: modules, processes (this process's threads) and
// hardware.
#include <string>

namespace crashdetail {
// The text of an own section; false for any other name.
bool OwnSection(const std::string& name, std::string& text);
}  // namespace crashdetail
