/*
 * Reads a fixed table of locale items, plus the day and month names, into an object whose
 * published properties the generic property writer turns into text. One table drives both the
 * reading and the property list, so each listed name has a stored value behind it. GetLocaleReport
 * makes a fresh object for each report, and the module object hands that function to the report
 * framework.
 */
#include "LocaleInfo.h"

#include "LocaleApi.h"
#include "PropertyReport.h"
#include "ReportModule.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// The name serves as both the property name in the report and the key in the value maps; the type
// is the item requested from GetLocaleInfoA.
struct LocaleValue {
  const char* name;
  LCTYPE type;
};

// The values read from the locale; a name beginning with I (after NUO_) is a number.
const LocaleValue kValues[] = {
    {"ICalendarType", LOCALE_ICALENDARTYPE}, {"ICentury", LOCALE_ICENTURY}, {"ICountry", LOCALE_ICOUNTRY},
    {"ICurrDigits", LOCALE_ICURRDIGITS}, {"ICurrency", LOCALE_ICURRENCY}, {"IDate", LOCALE_IDATE},
    {"IDayLZero", LOCALE_IDAYLZERO}, {"IDefaultAnsiCodePage", LOCALE_IDEFAULTANSICODEPAGE},
    {"IDefaultCodePage", LOCALE_IDEFAULTCODEPAGE}, {"IDefaultCountry", LOCALE_IDEFAULTCOUNTRY},
    {"IDefaultLanguage", LOCALE_IDEFAULTLANGUAGE}, {"IDigits", LOCALE_IDIGITS},
    {"IFirstDayOfWeek", LOCALE_IFIRSTDAYOFWEEK}, {"IFirstWeekOfYear", LOCALE_IFIRSTWEEKOFYEAR},
    {"IIntlCurrDigits", LOCALE_IINTLCURRDIGITS}, {"ILanguage", LOCALE_ILANGUAGE}, {"ILDate", LOCALE_ILDATE},
    {"ILZero", LOCALE_ILZERO}, {"IMeasure", LOCALE_IMEASURE}, {"IMonLZero", LOCALE_IMONLZERO},
    {"INegCurr", LOCALE_INEGCURR}, {"INegNumber", LOCALE_INEGNUMBER}, {"INegSepBySpace", LOCALE_INEGSEPBYSPACE},
    {"INegSignPosN", LOCALE_INEGSIGNPOSN}, {"INegSymPrecedes", LOCALE_INEGSYMPRECEDES},
    {"IOptionalCalandar", LOCALE_IOPTIONALCALENDAR}, {"IPosSignPosN", LOCALE_IPOSSIGNPOSN},
    {"IPossSepBySpace", LOCALE_IPOSSEPBYSPACE}, {"IPosSymPrecedes", LOCALE_IPOSSYMPRECEDES},
    {"ITime", LOCALE_ITIME}, {"ITlZero", LOCALE_ITLZERO},
    {"NUO_ICurrency", LOCALE_ICURRENCY | LOCALE_NOUSEROVERRIDE}, {"NUO_IDate", LOCALE_IDATE | LOCALE_NOUSEROVERRIDE},
    {"NUO_ILDate", LOCALE_ILDATE | LOCALE_NOUSEROVERRIDE}, {"NUO_INegCurr", LOCALE_INEGCURR | LOCALE_NOUSEROVERRIDE},
    {"NUO_INegSepBySpace", LOCALE_INEGSEPBYSPACE | LOCALE_NOUSEROVERRIDE},
    {"NUO_INegSignPosN", LOCALE_INEGSIGNPOSN | LOCALE_NOUSEROVERRIDE},
    {"NUO_INegSymPrecedes", LOCALE_INEGSYMPRECEDES | LOCALE_NOUSEROVERRIDE},
    {"NUO_IPosSepBySpace", LOCALE_IPOSSEPBYSPACE | LOCALE_NOUSEROVERRIDE},
    {"NUO_IPosSignPosN", LOCALE_IPOSSIGNPOSN | LOCALE_NOUSEROVERRIDE},
    {"NUO_IPosSymPrecedes", LOCALE_IPOSSYMPRECEDES | LOCALE_NOUSEROVERRIDE},
    {"NUO_ITime", LOCALE_ITIME | LOCALE_NOUSEROVERRIDE}, {"NUO_ITlZero", LOCALE_ITLZERO | LOCALE_NOUSEROVERRIDE},
    {"NUO_SDate", LOCALE_SDATE | LOCALE_NOUSEROVERRIDE}, {"NUO_SLongDate", LOCALE_SLONGDATE | LOCALE_NOUSEROVERRIDE},
    {"NUO_SShortDate", LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE},
    {"NUO_STime", LOCALE_STIME | LOCALE_NOUSEROVERRIDE},
    {"NUO_STimeFormat", LOCALE_STIMEFORMAT | LOCALE_NOUSEROVERRIDE}, {"S1159", LOCALE_S1159},
    {"S2359", LOCALE_S2359}, {"SAbbrCtryName", LOCALE_SABBREVCTRYNAME}, {"SAbbrevLangName", LOCALE_SABBREVLANGNAME},
    {"SCountry", LOCALE_SCOUNTRY}, {"SCurreny", LOCALE_SCURRENCY}, {"SDate", LOCALE_SDATE},
    {"SDecimal", LOCALE_SDECIMAL}, {"SEngCountry", LOCALE_SENGCOUNTRY}, {"SEngLanguage", LOCALE_SENGLANGUAGE},
    {"SGrouping", LOCALE_SGROUPING}, {"SIntlSymbol", LOCALE_SINTLSYMBOL}, {"SLanguage", LOCALE_SLANGUAGE},
    {"SList", LOCALE_SLIST}, {"SLongDate", LOCALE_SLONGDATE}, {"SMonDecimalSep", LOCALE_SMONDECIMALSEP},
    {"SMonGrouping", LOCALE_SMONGROUPING}, {"SMonThousandSep", LOCALE_SMONTHOUSANDSEP},
    {"SNativeCtryName", LOCALE_SNATIVECTRYNAME}, {"SNativeDigits", LOCALE_SNATIVEDIGITS},
    {"SNativeLangName", LOCALE_SNATIVELANGNAME}, {"SNegativeSign", LOCALE_SNEGATIVESIGN},
    {"SPositiveSign", LOCALE_SPOSITIVESIGN}, {"SShortDate", LOCALE_SSHORTDATE}, {"SThousand", LOCALE_STHOUSAND},
    {"STime", LOCALE_STIME}, {"STimeFormat", LOCALE_STIMEFORMAT}};

// The rfind call from position 0 is a prefix test. "NUO_IDate" is judged by its fifth character
// and "SDate" by its first, giving true and false. Reading and property list both rely on this
// answer, so a new table entry must follow the naming rule.
bool isNumber(const std::string& name) {
  return (name.rfind("NUO_", 0) == 0 ? name[4] : name[0]) == 'I';
}

std::string readText(LCID locale, LCTYPE type) {
  // With a buffer size of 0 the call only returns the size needed, including the terminating null:
  // "1252" gives 5. A failure here or in the second call yields an empty text, which callers
  // cannot tell from an empty setting.
  const int n = GetLocaleInfoA(locale, type, nullptr, 0);
  if (n <= 0) return "";
  std::string buf(static_cast<size_t>(n) + 2, '\0');
  if (GetLocaleInfoA(locale, type, buf.data(), n) == 0) return "";
  // Cuts the terminator and the spare bytes off, since the buffer is longer than the text.
  return buf.substr(0, buf.find('\0'));
}

// A signed decimal number; 0 for an empty text or one that is not a number ("040C").
int32_t readNumber(LCID locale, LCTYPE type) {
  const std::string text = readText(locale, type);
  if (text.empty()) return 0;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be consumed: "040C" stops at the C and gives 0. The explicit bounds matter
  // where long has 64 bits, because a value beyond 32 bits then raises no ERANGE.
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

// Fills just the member that the writer reads for string kinds; ordinalValue does the same for
// integer kinds.
TPropValue textValue(std::string s) {
  TPropValue v;
  v.Text = std::move(s);
  return v;
}

TPropValue ordinalValue(int64_t n) {
  TPropValue v;
  v.Ordinal = n;
  return v;
}

// A list of names read with consecutive item types.
template <size_t N>
class TLocaleNames : public TPublished {
public:
  std::array<std::string, N> Names;
  void Read(LCID locale, const std::array<LCTYPE, N>& types) {
    // Slot i takes item type i, so the order of the types decides which name appears under which
    // number.
    for (size_t i = 0; i < N; ++i) Names[i] = readText(locale, types[i]);
  }

protected:
  // Makes one property per slot, numbered from 1 while the array counts from 0. The getter keeps
  // the index by value, as the loop variable is gone when it runs, and its cast is valid only for
  // objects with the same N.
  static std::vector<TPropInfo> Table(const char* format) {
    std::vector<TPropInfo> props;
    for (size_t i = 0; i < N; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, format, static_cast<int>(i + 1));
      props.push_back({name, tkLString, "string",
                       [i](const TPublished& o) { return textValue(static_cast<const TLocaleNames&>(o).Names[i]); }});
    }
    return props;
  }
};

class TLocaleDayNames : public TLocaleNames<7> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The table is built once and shared by all instances; it holds no names itself, because each
    // getter is handed the object to read from.
    static const std::vector<TPropInfo> props = Table("SName%d");
    return &props;
  }
};

class TLocaleMonthNames : public TLocaleNames<13> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // Two digits keep the months in order when the writer sorts properties by name; without the
    // padding SName10 would come before SName2.
    static const std::vector<TPropInfo> props = Table("SName%02d");
    return &props;
  }
};

// Counts up from first for all slots but the final one, which takes last. The thirteenth month
// name needs this because its constant does not follow the twelfth; for the days, last is simply
// first + 6.
template <size_t N>
std::array<LCTYPE, N> consecutive(LCTYPE first, LCTYPE last) {
  std::array<LCTYPE, N> types{};
  for (size_t i = 0; i + 1 < N; ++i) types[i] = first + static_cast<LCTYPE>(i);
  types[N - 1] = last;
  return types;
}

class TLocaleInfo : public TPublished {
public:
  // The locale id is fixed here, before any reading. The name lists exist by the time ReadValues
  // runs, since member initializers finish before the constructor body starts.
  TLocaleInfo() : FLocale(GetUserDefaultLCID()) { ReadValues(); }

  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The lambda runs on the first call only, and later calls return the same table.
    static const std::vector<TPropInfo> props = [] {
      using S = TLocaleInfo;
      std::vector<TPropInfo> p;
      for (const LocaleValue& v : kValues) {
        const std::string name = v.name;
        if (isNumber(name))
          p.push_back({name, tkInteger, "Integer",
                       [name](const TPublished& o) { return ordinalValue(static_cast<const S&>(o).FNumbers.at(name)); }});
        else
          p.push_back({name, tkLString, "string",
                       [name](const TPublished& o) { return textValue(static_cast<const S&>(o).FTexts.at(name)); }});
      }
      // Describes a nested object: the writer gets a pointer to the name list and prints that
      // list's own properties indented below it.
      auto list = [](const char* name, const char* type, const TPublished* S::*member) {
        return TPropInfo{name, tkClass, type, [member](const TPublished& o) {
                           TPropValue v;
                           v.Object = static_cast<const S&>(o).*member;
                           return v;
                         }};
      };
      p.push_back(list("DayNames", "TLocaleDayNames", &S::FDayNamesView));
      p.push_back(list("AbbrDayNames", "TLocaleDayNames", &S::FAbbrDayNamesView));
      p.push_back(list("MonthNames", "TLocaleMonthNames", &S::FMonthNamesView));
      p.push_back(list("AbbrMonthNames", "TLocaleMonthNames", &S::FAbbrMonthNamesView));
      p.push_back({"Locale", tkInteger, "Integer",
                   [](const TPublished& o) { return ordinalValue(static_cast<const S&>(o).FLocale); }});
      // Unlike Locale, which was stored at construction, the system and user locales are asked for
      // when the property is read. The two Constant properties show the symbolic ids passed to the
      // API, not the locales they resolve to.
      p.push_back({"SystemLocale", tkInteger, "Integer",
                   [](const TPublished&) { return ordinalValue(GetSystemDefaultLCID()); }});
      p.push_back({"SystemLocaleConstant", tkInteger, "Integer",
                   [](const TPublished&) { return ordinalValue(LOCALE_SYSTEM_DEFAULT); }});
      p.push_back({"UserLocale", tkInteger, "Integer",
                   [](const TPublished&) { return ordinalValue(GetUserDefaultLCID()); }});
      p.push_back({"UserLocaleConstant", tkInteger, "Integer",
                   [](const TPublished&) { return ordinalValue(LOCALE_USER_DEFAULT); }});
      return p;
    }();
    return &props;
  }

private:
  // A failed read still enters its key, with 0 or an empty text, so the report keeps its full set
  // of lines.
  void ReadValues() {
    for (const LocaleValue& v : kValues) {
      if (isNumber(v.name)) FNumbers[v.name] = readNumber(FLocale, v.type);
      else FTexts[v.name] = readText(FLocale, v.type);
    }
    FDayNames->Read(FLocale, consecutive<7>(LOCALE_SDAYNAME1, LOCALE_SDAYNAME1 + 6));
    FAbbrDayNames->Read(FLocale, consecutive<7>(LOCALE_SABBREVDAYNAME1, LOCALE_SABBREVDAYNAME1 + 6));
    FMonthNames->Read(FLocale, consecutive<13>(LOCALE_SMONTHNAME1, LOCALE_SMONTHNAME13));
    FAbbrMonthNames->Read(FLocale, consecutive<13>(LOCALE_SABBREVMONTHNAME1, LOCALE_SABBREVMONTHNAME13));
  }

  LCID FLocale;
  std::map<std::string, int32_t> FNumbers;
  std::map<std::string, std::string> FTexts;
  std::unique_ptr<TLocaleDayNames> FDayNames = std::make_unique<TLocaleDayNames>();
  std::unique_ptr<TLocaleDayNames> FAbbrDayNames = std::make_unique<TLocaleDayNames>();
  std::unique_ptr<TLocaleMonthNames> FMonthNames = std::make_unique<TLocaleMonthNames>();
  std::unique_ptr<TLocaleMonthNames> FAbbrMonthNames = std::make_unique<TLocaleMonthNames>();
  // Plain pointers that own nothing. They give day and month lists one common member type, which
  // the property table needs for its member pointer. They must stay declared after the owning
  // pointers, because members are initialized in declaration order.
  const TPublished* FDayNamesView = FDayNames.get();
  const TPublished* FAbbrDayNamesView = FAbbrDayNames.get();
  const TPublished* FMonthNamesView = FMonthNames.get();
  const TPublished* FAbbrMonthNamesView = FAbbrMonthNames.get();
};

TReportModule& localeModule() {
  static TReportModule m("locale info", "extended locale information", GetLocaleReport);
  return m;
}

}  // namespace

// The object lives only for this call, so each report shows the settings in force at that moment.
std::string GetLocaleReport() {
  const TLocaleInfo info;
  return WritePublishedProperties(&info);
}

namespace Localeinfo {
void initialization() { localeModule().Start(); }
void Finalization() { localeModule().Exit(); }
}  // namespace Localeinfo
