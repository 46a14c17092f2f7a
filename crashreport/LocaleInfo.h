#pragma once
// The report section "locale info": the regional settings of the user's default locale
// with the names of days and months, read once when the object is made.
#include <string>

std::string GetLocaleReport();

namespace Localeinfo {
void initialization();
void Finalization();
}  // namespace Localeinfo
