#pragma once
// Stands in for the locale calls of the Windows API over glibc's locales, with no Qt,
// so any thread may call them. Texts are UTF-8. The user locale is the environment's
// (LC_ALL, the category, LANG); the system locale is LANG of /etc/default/locale.
// Linux has no user overrides, so LOCALE_NOUSEROVERRIDE reads the same values.
#include "WinTypes.h"

#include <string>

using LCID = DWORD;
using LCTYPE = DWORD;

enum : LCID { LOCALE_USER_DEFAULT = 0x400, LOCALE_SYSTEM_DEFAULT = 0x800 };

enum : LCTYPE {
  LOCALE_NOUSEROVERRIDE = 0x80000000,
  LOCALE_ILANGUAGE = 0x01, LOCALE_SLANGUAGE = 0x02, LOCALE_SABBREVLANGNAME = 0x03,
  LOCALE_SNATIVELANGNAME = 0x04, LOCALE_ICOUNTRY = 0x05, LOCALE_SCOUNTRY = 0x06,
  LOCALE_SABBREVCTRYNAME = 0x07, LOCALE_SNATIVECTRYNAME = 0x08, LOCALE_IDEFAULTLANGUAGE = 0x09,
  LOCALE_IDEFAULTCOUNTRY = 0x0A, LOCALE_IDEFAULTCODEPAGE = 0x0B, LOCALE_SLIST = 0x0C,
  LOCALE_IMEASURE = 0x0D, LOCALE_SDECIMAL = 0x0E, LOCALE_STHOUSAND = 0x0F, LOCALE_SGROUPING = 0x10,
  LOCALE_IDIGITS = 0x11, LOCALE_ILZERO = 0x12, LOCALE_SNATIVEDIGITS = 0x13, LOCALE_SCURRENCY = 0x14,
  LOCALE_SINTLSYMBOL = 0x15, LOCALE_SMONDECIMALSEP = 0x16, LOCALE_SMONTHOUSANDSEP = 0x17,
  LOCALE_SMONGROUPING = 0x18, LOCALE_ICURRDIGITS = 0x19, LOCALE_IINTLCURRDIGITS = 0x1A,
  LOCALE_ICURRENCY = 0x1B, LOCALE_INEGCURR = 0x1C, LOCALE_SDATE = 0x1D, LOCALE_STIME = 0x1E,
  LOCALE_SSHORTDATE = 0x1F, LOCALE_SLONGDATE = 0x20, LOCALE_IDATE = 0x21, LOCALE_ILDATE = 0x22,
  LOCALE_ITIME = 0x23, LOCALE_ICENTURY = 0x24, LOCALE_ITLZERO = 0x25, LOCALE_IDAYLZERO = 0x26,
  LOCALE_IMONLZERO = 0x27, LOCALE_S1159 = 0x28, LOCALE_S2359 = 0x29, LOCALE_SDAYNAME1 = 0x2A,
  LOCALE_SABBREVDAYNAME1 = 0x31, LOCALE_SMONTHNAME1 = 0x38, LOCALE_SABBREVMONTHNAME1 = 0x44,
  LOCALE_SPOSITIVESIGN = 0x50, LOCALE_SNEGATIVESIGN = 0x51, LOCALE_IPOSSIGNPOSN = 0x52,
  LOCALE_INEGSIGNPOSN = 0x53, LOCALE_IPOSSYMPRECEDES = 0x54, LOCALE_IPOSSEPBYSPACE = 0x55,
  LOCALE_INEGSYMPRECEDES = 0x56, LOCALE_INEGSEPBYSPACE = 0x57, LOCALE_SENGLANGUAGE = 0x1001,
  LOCALE_SENGCOUNTRY = 0x1002, LOCALE_STIMEFORMAT = 0x1003, LOCALE_IDEFAULTANSICODEPAGE = 0x1004,
  LOCALE_ICALENDARTYPE = 0x1009, LOCALE_IOPTIONALCALENDAR = 0x100B, LOCALE_IFIRSTDAYOFWEEK = 0x100C,
  LOCALE_IFIRSTWEEKOFYEAR = 0x100D, LOCALE_SMONTHNAME13 = 0x100E, LOCALE_SABBREVMONTHNAME13 = 0x100F,
  LOCALE_INEGNUMBER = 0x1010
};

// The text of one item, zero-terminated, into a buffer of cchData bytes. With cchData 0
// it returns the size the text needs (terminator included) and writes nothing. 0 when
// the locale or item is unknown or the buffer is too small.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, char* lpLCData, int cchData);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();

namespace uidetail {
// The locale identifier of a locale name ("de_DE", "de_DE.UTF-8", "de_DE@euro"); 0 when
// it is not one the program knows.
LCID LcidOfLocaleName(const std::string& name);
// A strftime pattern as a Windows date or time picture ("%d.%m.%Y" gives "dd.MM.yyyy").
std::string WindowsPicture(const std::string& strftimePattern);
}  // namespace uidetail
