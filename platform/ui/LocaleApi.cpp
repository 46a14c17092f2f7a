/*
 * Answers locale queries in Windows terms from glibc's locale data. GetLocaleInfoA picks a glibc
 * locale for the identifier through openFor, has text() look up and reshape the item, then copies
 * the result or reports its size. Date and time items start from strftime patterns, number and
 * money items from the Conventions gathered for the request. The kLocales table ties names,
 * identifiers and code pages together, so a locale missing there gets the identifier 0. Nothing is
 * cached: a query opens its locale anew and frees it at the end.
 */
#include "LocaleApi.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

struct KnownLocale {
  const char* name;
  LCID lcid;
  const char* oemCodePage;
  const char* ansiCodePage;
};

// Read in both directions: by name for the identifier, by identifier for the name and code pages.
// The code pages are text because GetLocaleInfoA hands them out as text.
const KnownLocale kLocales[] = {
    {"de_DE", 1031, "850", "1252"}, {"de_AT", 3079, "850", "1252"}, {"de_CH", 2055, "850", "1252"},
    {"en_US", 1033, "437", "1252"}, {"en_GB", 2057, "850", "1252"}, {"fr_FR", 1036, "850", "1252"},
    {"it_IT", 1040, "850", "1252"}};

const KnownLocale* knownByLcid(LCID lcid) {
  for (const KnownLocale& k : kLocales)
    if (k.lcid == lcid) return &k;
  return nullptr;
}

// The locale name without code set and modifier.
std::string baseName(const std::string& name) {
  return name.substr(0, name.find_first_of(".@"));
}

// Reads the file on each call. The last LANG= line wins, since the loop goes on after a match; a
// file that can't be read gives an empty name.
std::string systemLocaleName() {
  std::ifstream in("/etc/default/locale");
  std::string line, lang;
  while (std::getline(in, line)) {
    // A prefix test: "LANGUAGE=" and commented lines do not match.
    if (line.rfind("LANG=", 0) != 0) continue;
    lang = line.substr(5);
    // Quotes go only as a matching pair; the size check keeps a lone quote character from counting
    // as both ends.
    if (lang.size() >= 2 && (lang.front() == '"' || lang.front() == '\'') && lang.back() == lang.front())
      lang = lang.substr(1, lang.size() - 2);
  }
  return lang;
}

// A glibc locale, freed with the object.
class Locale {
public:
  explicit Locale(locale_t l) : FLocale(l) {}
  ~Locale() {
    if (FLocale) freelocale(FLocale);
  }
  // A copy would free the same locale_t twice.
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;
  locale_t get() const { return FLocale; }

private:
  locale_t FLocale;
};

// Tries the exact name first, then the UTF-8 form of its base: "de_DE@euro" falls back to
// "de_DE.UTF-8". Null when neither is installed; the caller owns the result.
locale_t openNamed(const std::string& name) {
  // newlocale reads an empty name as the environment's locale, which would pass the user's locale
  // off as the one asked for.
  if (name.empty()) return nullptr;
  if (locale_t l = newlocale(LC_ALL_MASK, name.c_str(), nullptr)) return l;
  return newlocale(LC_ALL_MASK, (baseName(name) + ".UTF-8").c_str(), nullptr);
}

// The environment may name a locale that is not installed; "C" then stands in.
locale_t openUser() {
  if (locale_t l = newlocale(LC_ALL_MASK, "", nullptr)) return l;
  return newlocale(LC_ALL_MASK, "C", nullptr);
}

// The user's locale is tested first, so an identifier equal to the user's opens the environment's
// locale with its own category settings, not the table's. Null means the identifier is unknown or
// its locale is not installed.
locale_t openFor(LCID lcid) {
  const LCID user = GetUserDefaultLCID();
  if (lcid == 0 || lcid == LOCALE_USER_DEFAULT || lcid == user) return openUser();
  if (lcid == LOCALE_SYSTEM_DEFAULT || lcid == GetSystemDefaultLCID()) {
    if (locale_t l = openNamed(systemLocaleName())) return l;
    return newlocale(LC_ALL_MASK, "C", nullptr);
  }
  if (const KnownLocale* k = knownByLcid(lcid)) return openNamed(k->name);
  return nullptr;
}

std::string item(locale_t l, nl_item i) {
  const char* s = nl_langinfo_l(i, l);
  return s ? s : "";
}

// For these items glibc returns the address of a single byte, not a text. An unset value shows up
// as CHAR_MAX or as a negative number, so users of the result test for both.
int byteItem(locale_t l, nl_item i) {
  const char* s = nl_langinfo_l(i, l);
  return s ? static_cast<signed char>(*s) : -1;
}

std::string number(long v) { return std::to_string(v); }

// Windows grouping text: sizes separated by ';', ending in ";0" when the last repeats.
std::string grouping(const std::string& g) {
  std::string out;
  size_t i = 0;
  for (; i < g.size(); ++i) {
    // CHAR_MAX ends the grouping without a repeat: sizes 3, CHAR_MAX give "3", while a plain 3
    // runs to the end and gives "3;0".
    if (g[i] == CHAR_MAX || g[i] <= 0) break;
    if (!out.empty()) out += ';';
    out += std::to_string(static_cast<int>(g[i]));
  }
  if (out.empty()) return "0";
  if (i == g.size()) out += ";0";  // glibc repeats the last group
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The order of day, month and year in a pattern: 0 month first, 1 day first, 2 year first.
int dateOrder(const std::string& pattern) {
  auto pos = [&](char c) {
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
      if (pattern[i] != '%') continue;
      size_t j = i + 1;
      // Steps over a padding flag, so "%-d" counts as a day.
      if (j < pattern.size() && (pattern[j] == '-' || pattern[j] == '_' || pattern[j] == '0')) ++j;
      if (j < pattern.size() && std::strchr(c == 'd' ? "de" : c == 'm' ? "mbBh" : "yY", pattern[j])) return i;
      i = j;
    }
    return std::string::npos;
  };
  const size_t pd = pos('d'), pm = pos('m'), py = pos('y');
  if (py < pd && py < pm) return 2;
  if (pd < pm) return 1;
  return 0;
}

bool has(const std::string& pattern, const char* conversion) {
  return pattern.find(conversion) != std::string::npos;
}

// The first separator between two conversions of a pattern.
std::string separator(const std::string& pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%') {
      ++i;
      if (i < pattern.size() && (pattern[i] == '-' || pattern[i] == '_' || pattern[i] == '0')) ++i;
      continue;
    }
    if (i > 0) return std::string(1, pattern[i]);
  }
  return "";
}

// The date part of the date-and-time pattern: time conversions and their separators go.
std::string longDatePattern(const std::string& dateTime) {
  std::string out;
  for (size_t i = 0; i < dateTime.size(); ++i) {
    if (dateTime[i] == '%' && i + 1 < dateTime.size() && std::strchr("TtHIMSZzrRpP", dateTime[i + 1])) {
      ++i;
      continue;
    }
    if (dateTime[i] == ':') continue;
    if (dateTime[i] == ' ' && !out.empty() && out.back() == ' ') continue;
    out += dateTime[i];
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
  return out;
}

// Windows' positive currency format from the symbol's place and space.
int positiveCurrency(int precedes, int sepBySpace) {
  return (precedes == 1 ? 0 : 1) + (sepBySpace == 1 ? 2 : 0);
}

// Windows' negative currency format (0 to 15) from the symbol's place, space and the
// sign's position.
int negativeCurrency(int precedes, int sepBySpace, int signPosn) {
  const bool space = sepBySpace == 1;
  if (precedes == 1) {
    switch (signPosn) {
      case 0: return space ? 14 : 0;   // ($ 1.1)
      case 1: return space ? 9 : 1;    // -$ 1.1
      case 3: return space ? 9 : 1;
      case 4: return space ? 12 : 3;   // $ 1.1-
      default: return space ? 12 : 2;  // $ -1.1
    }
  }
  // Symbol behind the amount. With a space and sign position 1 the result is 8, as in "-1.1 $".
  switch (signPosn) {
    case 0: return space ? 15 : 4;  // (1.1 $)
    case 1: return space ? 8 : 5;   // -1.1 $
    case 3: return space ? 13 : 7;  // 1.1 -$
    default: return space ? 8 : 6;  // 1.1- $
  }
}

// The numeric and monetary conventions of a locale.
struct Conventions {
  std::string decimal_point, thousands_sep, grouping, currency_symbol, int_curr_symbol, mon_decimal_point,
      mon_thousands_sep, mon_grouping, positive_sign, negative_sign;
  int frac_digits, int_frac_digits, p_cs_precedes, p_sep_by_space, n_cs_precedes, n_sep_by_space, p_sign_posn,
      n_sign_posn;
};

// The texts are copied, so the result does not depend on the locale staying open.
Conventions conventions(locale_t l) {
  Conventions c;
  c.decimal_point = item(l, RADIXCHAR);
  c.thousands_sep = item(l, THOUSEP);
  c.grouping = item(l, GROUPING);
  c.currency_symbol = item(l, CRNCYSTR);
  // CRNCYSTR puts one character before the symbol to tell its place ('-' before, '+' behind, '.'
  // instead of the radix character); only the symbol itself is wanted.
  if (!c.currency_symbol.empty() && std::strchr("-+.", c.currency_symbol[0])) c.currency_symbol.erase(0, 1);
  c.int_curr_symbol = item(l, __INT_CURR_SYMBOL);
  c.mon_decimal_point = item(l, __MON_DECIMAL_POINT);
  c.mon_thousands_sep = item(l, __MON_THOUSANDS_SEP);
  c.mon_grouping = item(l, __MON_GROUPING);
  c.positive_sign = item(l, __POSITIVE_SIGN);
  c.negative_sign = item(l, __NEGATIVE_SIGN);
  c.frac_digits = byteItem(l, __FRAC_DIGITS);
  c.int_frac_digits = byteItem(l, __INT_FRAC_DIGITS);
  c.p_cs_precedes = byteItem(l, __P_CS_PRECEDES);
  c.p_sep_by_space = byteItem(l, __P_SEP_BY_SPACE);
  c.n_cs_precedes = byteItem(l, __N_CS_PRECEDES);
  c.n_sep_by_space = byteItem(l, __N_SEP_BY_SPACE);
  c.p_sign_posn = byteItem(l, __P_SIGN_POSN);
  c.n_sign_posn = byteItem(l, __N_SIGN_POSN);
  return c;
}

// The type must come without LOCALE_NOUSEROVERRIDE, and lcid must be a real identifier, not one of
// the default constants, because the hex text and the code pages are taken from it.
std::string text(locale_t l, LCID lcid, LCTYPE type) {
  const Conventions conv = conventions(l);
  const Conventions* c = &conv;
  const std::string dfmt = item(l, D_FMT), tfmt = item(l, T_FMT), ldfmt = longDatePattern(item(l, D_T_FMT));
  const KnownLocale* known = knownByLcid(lcid);
  char hex[8];
  // The mask keeps this to four digits: 1031 gives "0407".
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(lcid & 0xFFFF));
  // Windows counts day names from Monday, glibc from Sunday. Offset 0 gives DAY_1 + 1, Monday;
  // offset 6 wraps to DAY_1, Sunday.
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7)
    return item(l, DAY_1 + static_cast<nl_item>((type - LOCALE_SDAYNAME1 + 1) % 7));
  if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
    return item(l, ABDAY_1 + static_cast<nl_item>((type - LOCALE_SABBREVDAYNAME1 + 1) % 7));
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
    return item(l, MON_1 + static_cast<nl_item>(type - LOCALE_SMONTHNAME1));
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
    return item(l, ABMON_1 + static_cast<nl_item>(type - LOCALE_SABBREVMONTHNAME1));
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE: return hex;
    case LOCALE_SLANGUAGE:
    case LOCALE_SNATIVELANGNAME: return item(l, _NL_ADDRESS_LANG_NAME);
    case LOCALE_SENGLANGUAGE: return item(l, _NL_IDENTIFICATION_LANGUAGE);
    case LOCALE_SABBREVLANGNAME: {
      std::string s = item(l, _NL_ADDRESS_LANG_TERM);
      // toupper is undefined for negative values, hence the cast for bytes above 127.
      for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return s;
    }
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY: return item(l, _NL_TELEPHONE_INT_PREFIX);
    case LOCALE_SCOUNTRY:
    case LOCALE_SNATIVECTRYNAME: return item(l, _NL_ADDRESS_COUNTRY_NAME);
    case LOCALE_SENGCOUNTRY: return item(l, _NL_IDENTIFICATION_TERRITORY);
    case LOCALE_SABBREVCTRYNAME: return item(l, _NL_ADDRESS_COUNTRY_AB3);
    case LOCALE_IDEFAULTCODEPAGE: return known ? known->oemCodePage : "0";
    case LOCALE_IDEFAULTANSICODEPAGE: return known ? known->ansiCodePage : "0";
    // With a decimal comma, a comma between list entries would be ambiguous.
    case LOCALE_SLIST: return c->decimal_point == "," ? ";" : ",";
    // glibc uses 2 for US measures and 1 for metric; Windows uses 1 and 0.
    case LOCALE_IMEASURE: return byteItem(l, _NL_MEASUREMENT_MEASUREMENT) == 2 ? "1" : "0";
    case LOCALE_SDECIMAL: return c->decimal_point;
    case LOCALE_STHOUSAND: return c->thousands_sep;
    case LOCALE_SGROUPING: return grouping(c->grouping);
    case LOCALE_IDIGITS:
    // Two digits stand in when the locale leaves the value unset.
    case LOCALE_ICURRDIGITS: return number(c->frac_digits == CHAR_MAX || c->frac_digits < 0 ? 2 : c->frac_digits);
    case LOCALE_IINTLCURRDIGITS: return number(c->int_frac_digits == CHAR_MAX || c->int_frac_digits < 0 ? 2 : c->int_frac_digits);
    case LOCALE_ILZERO: return "1";
    case LOCALE_INEGNUMBER: return "1";
    case LOCALE_SNATIVEDIGITS: {
      std::string digits;
      // The ten digits are consecutive items, each possibly several bytes long in UTF-8.
      for (int i = 0; i < 10; ++i) digits += item(l, _NL_CTYPE_OUTDIGIT0_MB + i);
      return digits;
    }
    case LOCALE_SCURRENCY: return c->currency_symbol;
    // The international symbol carries its separator as a fourth character, as in "EUR ".
    case LOCALE_SINTLSYMBOL: return trimmed(c->int_curr_symbol);
    case LOCALE_SMONDECIMALSEP: return c->mon_decimal_point;
    case LOCALE_SMONTHOUSANDSEP: return c->mon_thousands_sep;
    case LOCALE_SMONGROUPING: return grouping(c->mon_grouping);
    case LOCALE_ICURRENCY: return number(positiveCurrency(c->p_cs_precedes, c->p_sep_by_space));
    case LOCALE_INEGCURR: return number(negativeCurrency(c->n_cs_precedes, c->n_sep_by_space, c->n_sign_posn));
    case LOCALE_SDATE: return separator(dfmt);
    case LOCALE_STIME: return separator(tfmt);
    case LOCALE_SSHORTDATE: return uidetail::WindowsPicture(dfmt);
    case LOCALE_SLONGDATE: return uidetail::WindowsPicture(ldfmt);
    case LOCALE_STIMEFORMAT: return uidetail::WindowsPicture(tfmt);
    case LOCALE_IDATE: return number(dateOrder(dfmt));
    case LOCALE_ILDATE: return number(dateOrder(ldfmt));
    // "0" means a 12-hour clock. "%r" counts too, as it is the time with AM or PM.
    case LOCALE_ITIME: return has(tfmt, "%I") || has(tfmt, "%l") || has(tfmt, "%r") ? "0" : "1";
    case LOCALE_ICENTURY: return has(dfmt, "%Y") ? "1" : "0";
    case LOCALE_ITLZERO: return has(tfmt, "%k") || has(tfmt, "%l") || has(tfmt, "%-H") ? "0" : "1";
    case LOCALE_IDAYLZERO: return has(dfmt, "%e") || has(dfmt, "%-d") ? "0" : "1";
    case LOCALE_IMONLZERO: return has(dfmt, "%-m") ? "0" : "1";
    case LOCALE_S1159: return item(l, AM_STR);
    case LOCALE_S2359: return item(l, PM_STR);
    case LOCALE_SMONTHNAME13:
    // Empty but known: GetLocaleInfoA reports size 1 for it, not the 0 of a failure.
    case LOCALE_SABBREVMONTHNAME13: return "";
    case LOCALE_SPOSITIVESIGN: return c->positive_sign;
    case LOCALE_SNEGATIVESIGN: return c->negative_sign;
    case LOCALE_IPOSSIGNPOSN: return number(c->p_sign_posn == CHAR_MAX || c->p_sign_posn < 0 ? 1 : c->p_sign_posn);
    case LOCALE_INEGSIGNPOSN: return number(c->n_sign_posn == CHAR_MAX || c->n_sign_posn < 0 ? 1 : c->n_sign_posn);
    case LOCALE_IPOSSYMPRECEDES: return number(c->p_cs_precedes == 1 ? 1 : 0);
    case LOCALE_IPOSSEPBYSPACE: return number(c->p_sep_by_space == 1 ? 1 : 0);
    case LOCALE_INEGSYMPRECEDES: return number(c->n_cs_precedes == 1 ? 1 : 0);
    case LOCALE_INEGSEPBYSPACE: return number(c->n_sep_by_space == 1 ? 1 : 0);
    case LOCALE_ICALENDARTYPE: return "1";
    case LOCALE_IOPTIONALCALENDAR: return "0";
    case LOCALE_IFIRSTDAYOFWEEK: {
      // glibc counts from Sunday (1), Windows from Monday (0).
      const int first = byteItem(l, _NL_TIME_FIRST_WEEKDAY);
      // Sunday, 1, gives 6 and Monday, 2, gives 0; a value out of range falls back to Monday.
      return number(first >= 1 && first <= 7 ? (first + 5) % 7 : 0);
    }
    case LOCALE_IFIRSTWEEKOFYEAR: {
      const int days = byteItem(l, _NL_TIME_WEEK_1STWEEK);
      // Four days needed in the first week is Windows' 2, a full week its 1, and anything else 0,
      // the week of January 1.
      return days == 4 ? "2" : days == 7 ? "1" : "0";
    }
    // A marker no real item yields; an empty string would not do, since some known items are
    // empty.
    default: return std::string(1, '\x01');  // unknown item
  }
}

}  // namespace

// The default constants are turned into real identifiers before text() sees them. A size of 0 only
// asks for the length, so buf may then be null; a buffer that is too small is left untouched.
int GetLocaleInfoA(LCID lcid, LCTYPE type, char* buf, int size) {
  const Locale l(openFor(lcid));
  if (!l.get() || size < 0) return 0;
  const std::string value = text(l.get(), lcid == 0 || lcid == LOCALE_USER_DEFAULT ? GetUserDefaultLCID()
                                          : lcid == LOCALE_SYSTEM_DEFAULT         ? GetSystemDefaultLCID()
                                                                                  : lcid,
                                 type & ~LOCALE_NOUSEROVERRIDE);
  if (value == "\x01") return 0;
  // The terminator is counted, so "dd.MM.yyyy" needs 11 bytes.
  const int needed = static_cast<int>(value.size()) + 1;
  if (size == 0) return needed;
  if (!buf || size < needed) return 0;
  std::memcpy(buf, value.c_str(), static_cast<size_t>(needed));
  return needed;
}

// The name comes from the numeric category, so with mixed settings LC_NUMERIC decides the
// identifier. Locales outside the table, "C" among them, give 0.
LCID GetUserDefaultLCID() {
  const Locale l(openUser());
  if (!l.get()) return 0;
  return uidetail::LcidOfLocaleName(item(l.get(), _NL_LOCALE_NAME(LC_NUMERIC)));
}

LCID GetSystemDefaultLCID() { return uidetail::LcidOfLocaleName(systemLocaleName()); }

namespace uidetail {

LCID LcidOfLocaleName(const std::string& name) {
  // Code set and modifier are cut off and the rest must match exactly: "de_DE.UTF-8" gives 1031, a
  // bare "de" gives 0.
  const std::string base = baseName(name);
  for (const KnownLocale& k : kLocales)
    if (base == k.name) return k.lcid;
  return 0;
}

// Copies literals and replaces each conversion by its picture letters, so "%-d.%m.%y" gives
// "d.MM.yy".
std::string WindowsPicture(const std::string& p) {
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    // A lone '%' at the end has no conversion and is copied as it is.
    if (p[i] != '%' || i + 1 >= p.size()) {
      out += p[i];
      continue;
    }
    bool noPad = false;
    if (p[i + 1] == '-' || p[i + 1] == '_') {
      noPad = true;
      ++i;
      if (i + 1 >= p.size()) break;
    }
    switch (p[++i]) {
      case 'd': out += noPad ? "d" : "dd"; break;
      case 'e': out += "d"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      case 'm': out += noPad ? "M" : "MM"; break;
      case 'b':
      case 'h': out += "MMM"; break;
      case 'B': out += "MMMM"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'H': out += noPad ? "H" : "HH"; break;
      case 'k': out += "H"; break;
      case 'I': out += noPad ? "h" : "hh"; break;
      case 'l': out += "h"; break;
      // Case matters in the pictures: "mm" is minutes, "MM" the month, the reverse of strftime's
      // letters.
      case 'M': out += "mm"; break;
      case 'S': out += "ss"; break;
      case 'p': out += "tt"; break;
      case 'T': out += "HH:mm:ss"; break;
      case 'R': out += "HH:mm"; break;
      case 'r': out += "hh:mm:ss tt"; break;
      case 'D': out += "MM/dd/yy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      case '%': out += '%'; break;
      // Conversions without a counterpart here, such as "%Z", leave nothing behind.
      default: break;
    }
  }
  return out;
}

}  // namespace uidetail
