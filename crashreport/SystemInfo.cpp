/*
 * Produces the text of the system settings report section from a tree of property tables whose
 * getters ask Windows, through SystemParametersInfoA, at the moment a value is read. Helper
 * functions turn an action code or a structure field into a TPropInfo, leaf and group classes list
 * these in static tables, and TSystemParametersInfo joins the groups as the root.
 * GetSystemSettingsInfo creates that root, hands it to WritePublishedProperties and returns the
 * string. A table is shared by all instances of its class, so a getter that needs instance data
 * takes it from the object passed in. Systeminfo::initialization and Finalization register and
 * withdraw the section through one shared TReportModule.
 */
#include "SystemInfo.h"

#include "PropertyReport.h"
#include "ReportModule.h"
#include "SystemParameters.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

using Flags = std::vector<std::pair<const char*, DWORD>>;  // element name, system flag (0: never set)

// The position is the ordinal: 0 picks False and 1 picks True, so the order must not change. The
// property entries take a copy when a table is first built, so no table may be built before this
// file's static objects are initialised.
const std::vector<std::string> kBoolean = {"False", "True"};

// Only the field that matches the property's kind is filled in; the others keep their defaults.
// The same holds for text and object below.
TPropValue ordinal(int64_t v) {
  TPropValue r;
  r.Ordinal = v;
  return r;
}

TPropValue text(std::string s) {
  TPropValue r;
  r.Text = std::move(s);
  return r;
}

// The pointer is borrowed. The object stays owned by the tree and must outlive the use of the
// returned value.
TPropValue object(const TPublished* o) {
  TPropValue r;
  r.Object = o;
  return r;
}

// Reads one 32-bit parameter. On failure it returns 0 and clears ok, and whatever the call may
// have left in v is dropped, so callers that ignore ok still get a defined number.
uint32_t query32(UINT action, bool& ok) {
  uint32_t v = 0;
  ok = SystemParametersInfoA(action, 0, &v, 0) != 0;
  return ok ? v : 0;
}

// A failed query reads as False, so the report does not tell a setting that is off from one the
// running system does not support. Any nonzero value becomes 1, because the ordinal indexes a
// table of two names.
TPropInfo boolQuery(const char* name, UINT action) {
  // The action code is captured by value, since the entry lives in a static table long after this
  // function has returned.
  return {name, tkEnumeration, "Boolean", [action](const TPublished&) {
            bool ok = false;
            const uint32_t v = query32(action, ok);
            return ordinal(ok && v != 0 ? 1 : 0);
          }, kBoolean};
}

// A failed query shows as 0. The type name is only a label passed on to the entry; it does not
// change how the value is read or widened.
TPropInfo intQuery(const char* name, UINT action, const char* typeName = "Integer") {
  return {name, tkInteger, typeName, [action](const TPublished&) {
            bool ok = false;
            return ordinal(query32(action, ok));
          }};
}

TPropInfo wordQuery(const char* name, UINT action) {
  return {name, tkInteger, "Word", [action](const TPublished&) {
            bool ok = false;
            // Keeps the low 16 bits, in line with the declared type Word: a value of 0x04090409
            // becomes 0x0409, which is 1033.
            return ordinal(query32(action, ok) & 0xFFFF);
          }};
}

// For values that come from a structure field rather than from a query of their own; the callback
// receives the object whose table is being read.
TPropInfo boolValue(const char* name, std::function<bool(const TPublished&)> get) {
  return {name, tkEnumeration, "Boolean", [get](const TPublished& o) { return ordinal(get(o) ? 1 : 0); }, kBoolean};
}

TPropInfo intValue(const char* name, const char* typeName, std::function<int64_t(const TPublished&)> get) {
  return {name, tkInteger, typeName, [get](const TPublished& o) { return ordinal(get(o)); }};
}

TPropInfo textValue(const char* name, std::function<std::string(const TPublished&)> get) {
  return {name, tkLString, "string", [get](const TPublished& o) { return text(get(o)); }};
}

// A set property: bit i set when the element's system flag is set in the flags.
TPropInfo setValue(const char* typeName, const Flags& flags, std::function<DWORD(const TPublished&)> get) {
  // The element names are split off in table order, so that name i belongs to bit i of the ordinal
  // computed by the getter. Both come from the same list, so reordering it moves names and bits
  // together.
  std::vector<std::string> names;
  for (const auto& f : flags) names.push_back(f.first);
  return {"flags", tkSet, typeName, [flags, get](const TPublished& o) {
            // Translates system flag values into element positions. With the filter keys table,
            // system flags of 3 (FKF_FILTERKEYSON is 1, FKF_AVAILABLE is 2) match elements 2 and
            // 0, which gives 4 + 1 = 5. The flags are read once per call, so all bits come from
            // the same moment.
            const DWORD v = get(o);
            int64_t bits = 0;
            // An element with flag 0 must be skipped explicitly, because masking with 0 would
            // match any value. Comparing with the whole flag instead of testing for nonzero means
            // that a flag of several bits counts only when all of them are set. The shift is done
            // in 64 bits, so a table must stay below 64 elements.
            for (size_t i = 0; i < flags.size(); ++i)
              if (flags[i].second != 0 && (v & flags[i].second) == flags[i].second) bits |= int64_t{1} << i;
            return ordinal(bits);
          }, names};
}

// Publishes a nested object through a member function of the owning class. The cast to Owner is
// unchecked: an entry made here may only be placed in the table of Owner itself, and read with an
// object of that class.
template <class Owner>
TPropInfo child(const char* name, const char* typeName, const TPublished* (Owner::*get)() const) {
  return {name, tkClass, typeName, [get](const TPublished& o) { return object((static_cast<const Owner&>(o).*get)()); }};
}

// Building a std::string from a null pointer is undefined, and the text pointers in the queried
// structures are null when the system does not set them.
std::string cText(const char* s) { return s ? s : ""; }

// A leaf that fills a system structure on every read of a property.
template <class S, UINT Action>
class TStructQuery : public TPublished {
protected:
  // Returns a fresh copy on each call, so two properties of one leaf come from two separate
  // queries and may differ if a setting changes in between. The result of the call is not checked;
  // on a failure that writes nothing, the fields other than cbSize read as 0 and the pointers as
  // null.
  static S Query() {
    S s;
    // Zeroing must come before the size is set and the call is made, since it supplies the values
    // that remain when the call fails.
    std::memset(&s, 0, sizeof s);
    // Windows uses cbSize to recognise the structure's layout and rejects a size it does not know,
    // so this has to be set before the call.
    s.cbSize = sizeof s;
    SystemParametersInfoA(Action, sizeof s, &s, 0);
    return s;
  }
};

class spiAccessTimeout : public TStructQuery<ACCESSTIMEOUT, SPI_GETACCESSTIMEOUT> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // for callers and the entries are not rebuilt for each object. The other classes follow the
    // same pattern.
    static const std::vector<TPropInfo> props = {
        setValue("spiAccessTimeoutFlags", {{"atfOnOffFeedBack", ATF_ONOFFFEEDBACK}, {"atfTimeOutOn", ATF_TIMEOUTON}},
                 [](const TPublished&) { return Query().dwFlags; }),
        intValue("TimeOutMSec", "Cardinal", [](const TPublished&) { return Query().iTimeOutMSec; })};
    return &props;
  }
};

class spiFilterKeys : public TStructQuery<FILTERKEYS, SPI_GETFILTERKEYS> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The element fkfFilterSession has flag 0 and is never reported as set, but it holds position
    // 3, so fkfHotKeyActive stays at bit 4 and the later elements keep their places.
    static const std::vector<TPropInfo> props = {
        setValue("spiFilterKeyFlags",
                 {{"fkfAvailable", FKF_AVAILABLE}, {"fkfClickOn", FKF_CLICKON}, {"fkfFilterKeysOn", FKF_FILTERKEYSON},
                  {"fkfFilterSession", 0}, {"fkfHotKeyActive", FKF_HOTKEYACTIVE}, {"fkfHotKeySound", FKF_HOTKEYSOUND},
                  {"fkfConfirmHotKey", FKF_CONFIRMHOTKEY}, {"fkfIndicator", FKF_INDICATOR}},
                 [](const TPublished&) { return Query().dwFlags; }),
        intValue("WaitMSec", "Cardinal", [](const TPublished&) { return Query().iWaitMSec; }),
        intValue("DelayMSec", "Cardinal", [](const TPublished&) { return Query().iDelayMSec; }),
        intValue("RepeatMSec", "Cardinal", [](const TPublished&) { return Query().iRepeatMSec; }),
        intValue("BounceMSec", "Cardinal", [](const TPublished&) { return Query().iBounceMSec; })};
    return &props;
  }
};

class spiHighContrast : public TStructQuery<HIGHCONTRASTA, SPI_GETHIGHCONTRAST> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The scheme name is copied into a std::string inside the getter, while the structure returned
    // by Query still exists; the pointer itself is not kept.
    static const std::vector<TPropInfo> props = {
        setValue("spiHighContrastFlags",
                 {{"hfcAvailable", HCF_AVAILABLE}, {"hfcConfirmHotKey", HCF_CONFIRMHOTKEY},
                  {"hfcHighConstrastOn", HCF_HIGHCONTRASTON}, {"hfcHotKeyActive", HCF_HOTKEYACTIVE},
                  {"hfcHotKeyAvailable", HCF_HOTKEYAVAILABLE}, {"hfcHotKeySound", HCF_HOTKEYSOUND},
                  {"hfcIndicator", HCF_INDICATOR}},
                 [](const TPublished&) { return Query().dwFlags; }),
        textValue("DefaultScheme", [](const TPublished&) { return cText(Query().lpszDefaultScheme); })};
    return &props;
  }
};

class spiMouseKeys : public TStructQuery<MOUSEKEYS, SPI_GETMOUSEKEYS> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The element order is independent of the system's bit order: MKF_MOUSEMODE is the top bit of
    // the 32-bit flags, yet mkfMouseMode is element 7 and adds 128 to the ordinal.
    static const std::vector<TPropInfo> props = {
        setValue("spiMouseKeyFlags",
                 {{"mkfAvailable", MKF_AVAILABLE}, {"mkfConfirmHotKey", MKF_CONFIRMHOTKEY},
                  {"mkfHotKeyActive", MKF_HOTKEYACTIVE}, {"mkfHotKeySound", MKF_HOTKEYSOUND},
                  {"mkfIndicator", MKF_INDICATOR}, {"mkfMouseKeysOn", MKF_MOUSEKEYSON},
                  {"mkfModifiers", MKF_MODIFIERS}, {"mkfMouseMode", MKF_MOUSEMODE},
                  {"mkfReplaceNumbers", MKF_REPLACENUMBERS}, {"mkfLeftButtonSel", MKF_LEFTBUTTONSEL},
                  {"mkfRightButtonSel", MKF_RIGHTBUTTONSEL}, {"mkfLeftButtonDown", MKF_LEFTBUTTONDOWN},
                  {"mkfRightButtonDown", MKF_RIGHTBUTTONDOWN}},
                 [](const TPublished&) { return Query().dwFlags; }),
        intValue("MaxSpeed", "Cardinal", [](const TPublished&) { return Query().iMaxSpeed; }),
        intValue("TimeToMaxSpeed", "Cardinal", [](const TPublished&) { return Query().iTimeToMaxSpeed; }),
        intValue("CtrlSpeed", "Cardinal", [](const TPublished&) { return Query().iCtrlSpeed; })};
    return &props;
  }
};

class spiSerialKeys : public TStructQuery<SERIALKEYSA, SPI_GETSERIALKEYS> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The port names go into the query as null pointers, since Query zeroes the structure and
    // supplies no buffers. cText turns a pointer that is still null afterwards into an empty
    // string.
    static const std::vector<TPropInfo> props = {
        setValue("spiSerialKeysFlags",
                 {{"serkfAvailable", SERKF_AVAILABLE}, {"serkfIndicator", SERKF_INDICATOR},
                  {"serkfSerialKeysOn", SERKF_SERIALKEYSON}},
                 [](const TPublished&) { return Query().dwFlags; }),
        textValue("ActivePort", [](const TPublished&) { return cText(Query().lpszActivePort); }),
        textValue("Port", [](const TPublished&) { return cText(Query().lpszPort); }),
        intValue("BaudRate", "Cardinal", [](const TPublished&) { return Query().iBaudRate; }),
        intValue("PortState", "Cardinal", [](const TPublished&) { return Query().iPortState; }),
        intValue("Active", "Cardinal", [](const TPublished&) { return Query().iActive; })};
    return &props;
  }
};

class spiSoundSentry : public TStructQuery<SOUNDSENTRYA, SPI_GETSOUNDSENTRY> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // Ten numeric and text fields follow the flags, and reading each one makes its own system
    // call, so writing this leaf queries the system eleven times or more.
    static const std::vector<TPropInfo> props = {
        setValue("spiSoundSentryFlags",
                 {{"ssfAvailable", SSF_AVAILABLE}, {"ssfIndicator", SSF_INDICATOR},
                  {"ssfSoundSentryOn", SSF_SOUNDSENTRYON}},
                 [](const TPublished&) { return Query().dwFlags; }),
        intValue("TextEffect", "Cardinal", [](const TPublished&) { return Query().iFSTextEffect; }),
        intValue("TextEffectMSec", "Cardinal", [](const TPublished&) { return Query().iFSTextEffectMSec; }),
        intValue("TextEffectColorBits", "Cardinal", [](const TPublished&) { return Query().iFSTextEffectColorBits; }),
        intValue("GrafEffect", "Cardinal", [](const TPublished&) { return Query().iFSGrafEffect; }),
        intValue("GrafEffectMSec", "Cardinal", [](const TPublished&) { return Query().iFSGrafEffectMSec; }),
        intValue("GrafEffectColor", "Cardinal", [](const TPublished&) { return Query().iFSGrafEffectColor; }),
        intValue("WindowsEffect", "Cardinal", [](const TPublished&) { return Query().iWindowsEffect; }),
        intValue("WindowsEffectMSec", "Cardinal", [](const TPublished&) { return Query().iWindowsEffectMSec; }),
        textValue("WindowsEffectDLL", [](const TPublished&) { return cText(Query().lpszWindowsEffectDLL); }),
        intValue("WindowsEffectOrdinal", "Cardinal", [](const TPublished&) { return Query().iWindowsEffectOrdinal; })};
    return &props;
  }
};

class spiStickyKeys : public TStructQuery<STICKYKEYS, SPI_GETSTICKYKEYS> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // This is the longest element list, with 26 entries in bits 0 to 25. skfTCtlLatched has flag 0
    // and only keeps position 15 occupied. SKF_STICKYKEYSON has the value 1 but stands at element
    // 6, so it contributes 64 to the ordinal.
    static const std::vector<TPropInfo> props = {setValue(
        "spiStickyKeysFlags",
        {{"skfAudibleFeedback", SKF_AUDIBLEFEEDBACK}, {"skfAvailable", SKF_AVAILABLE},
         {"skfConfirmHotkey", SKF_CONFIRMHOTKEY}, {"skfHotkeyActive", SKF_HOTKEYACTIVE},
         {"skfHotkeySound", SKF_HOTKEYSOUND}, {"skfIndicator", SKF_INDICATOR}, {"skfStickyKeysOn", SKF_STICKYKEYSON},
         {"skfTriState", SKF_TRISTATE}, {"skfTwoKeysOff", SKF_TWOKEYSOFF}, {"skfLAltLatched", SKF_LALTLATCHED},
         {"skfLCtlLatched", SKF_LCTLLATCHED}, {"skfLShiftLatched", SKF_LSHIFTLATCHED},
         {"skfRAltLatched", SKF_RALTLATCHED}, {"skfRCtlLatched", SKF_RCTLLATCHED},
         {"skfRShiftLatched", SKF_RSHIFTLATCHED}, {"skfTCtlLatched", 0}, {"skfLAltLocked", SKF_LALTLOCKED},
         {"skfLCtlLocked", SKF_LCTLLOCKED}, {"skfLShiftLocked", SKF_LSHIFTLOCKED}, {"skfRAltLocked", SKF_RALTLOCKED},
         {"skfRCtlLocked", SKF_RCTLLOCKED}, {"skfRShiftLocked", SKF_RSHIFTLOCKED},
         {"skfLWinLatched", SKF_LWINLATCHED}, {"sfRWinLatched", SKF_RWINLATCHED}, {"skfLWinLocked", SKF_LWINLOCKED},
         {"skfRWinLocked", SKF_RWINLOCKED}},
        [](const TPublished&) { return Query().dwFlags; })};
    return &props;
  }
};

class spiToggleKeys : public TStructQuery<TOGGLEKEYS, SPI_GETTOGGLEKEYS> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // With system flags of 3, TKF_TOGGLEKEYSON (1) matches element 5 and TKF_AVAILABLE (2) matches
    // element 0, so the ordinal is 32 + 1 = 33.
    static const std::vector<TPropInfo> props = {
        setValue("spiToggleKeysFlags",
                 {{"tkfAvailable", TKF_AVAILABLE}, {"tkfConfirmHotkey", TKF_CONFIRMHOTKEY},
                  {"tkfhotkeyActive", TKF_HOTKEYACTIVE}, {"tkfHotkeySound", TKF_HOTKEYSOUND},
                  {"tkfIndicator", TKF_INDICATOR}, {"tkfToggleKeysOn", TKF_TOGGLEKEYSON}},
                 [](const TPublished&) { return Query().dwFlags; })};
    return &props;
  }
};

// Holds a rectangle that its owner fetched, and makes no system call itself. The four sides
// therefore belong to one query, unlike the leaves that ask again for each property.
class spiRect : public TPublished {
public:
  // The owner writes this just before it hands the object out; spiWorkArea::Rect does so on each
  // read.
  RECT Value;
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {
        intValue("Left", "Integer", [](const TPublished& o) { return static_cast<const spiRect&>(o).Value.left; }),
        intValue("Top", "Integer", [](const TPublished& o) { return static_cast<const spiRect&>(o).Value.top; }),
        intValue("Right", "Integer", [](const TPublished& o) { return static_cast<const spiRect&>(o).Value.right; }),
        intValue("Bottom", "Integer", [](const TPublished& o) { return static_cast<const spiRect&>(o).Value.bottom; })};
    return &props;
  }
};

// Shows a font description stored by its owner. Both spiIconMetrics and spiIconTitleLogFont use
// it, each with an instance of its own, so one does not overwrite the other's values.
class spiLogFont : public TPublished {
public:
  // The icon metrics are read as the ANSI structure and the face name is handled as char, so
  // LOGFONT has to be the ANSI form here, which means building without UNICODE.
  LOGFONT Value{};
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The getters capture this helper by value because the static table outlives the call; a
    // reference to the local would dangle after the first return.
    auto f = [](const TPublished& o) -> const LOGFONT& { return static_cast<const spiLogFont&>(o).Value; };
    static const std::vector<TPropInfo> props = {
        intValue("Height", "Integer", [f](const TPublished& o) { return f(o).lfHeight; }),
        intValue("Width", "Integer", [f](const TPublished& o) { return f(o).lfWidth; }),
        intValue("Escapement", "Integer", [f](const TPublished& o) { return f(o).lfEscapement; }),
        intValue("Orientation", "Integer", [f](const TPublished& o) { return f(o).lfOrientation; }),
        intValue("Weight", "Integer", [f](const TPublished& o) { return f(o).lfWeight; }),
        boolValue("Italics", [f](const TPublished& o) { return f(o).lfItalic != 0; }),
        boolValue("Strikeout", [f](const TPublished& o) { return f(o).lfStrikeOut != 0; }),
        intValue("CharSet", "Byte", [f](const TPublished& o) { return f(o).lfCharSet; }),
        intValue("OutPrecision", "Byte", [f](const TPublished& o) { return f(o).lfOutPrecision; }),
        intValue("ClipPrecision", "Byte", [f](const TPublished& o) { return f(o).lfClipPrecision; }),
        intValue("Quality", "Byte", [f](const TPublished& o) { return f(o).lfQuality; }),
        intValue("PitchAndFamily", "Byte", [f](const TPublished& o) { return f(o).lfPitchAndFamily; }),
        textValue("FaceName", [f](const TPublished& o) {
          const LOGFONT& lf = f(o);
          // The length is bounded by the array size, so a name that fills the whole array without
          // a terminating zero does not cause a read past its end.
          return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
        })};
    return &props;
  }
};

class spiIconMetrics : public TStructQuery<ICONMETRICSA, SPI_GETICONMETRICS> {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {
        intValue("HorzSpacing", "Integer", [](const TPublished&) { return Query().iHorzSpacing; }),
        intValue("VertSpacing", "Integer", [](const TPublished&) { return Query().iVertSpacing; }),
        boolValue("TitleWrap", [](const TPublished&) { return Query().iTitleWrap != 0; }),
        child("LogFont", "spiLogFont", &spiIconMetrics::LogFont)};
    return &props;
  }
  // Refreshes the stored font on each read and returns a borrowed pointer to it. The object is the
  // same each time, so a later call overwrites the values an earlier caller still sees.
  const TPublished* LogFont() const {
    // Allowed in a const method because const covers the unique_ptr and not the object it points
    // to. Two threads must not read the same tree at once, since both would write here.
    FLogFont->Value = Query().lfFont;
    return FLogFont.get();
  }

private:
  std::unique_ptr<spiLogFont> FLogFont = std::make_unique<spiLogFont>();
};

class spiAnimation : public TStructQuery<ANIMATIONINFO, SPI_GETANIMATION> {
public:
  spiAnimation() { Query(); }
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {
        boolValue("MinAnimation", [](const TPublished&) { return Query().iMinAnimate != 0; })};
    return &props;
  }
};

class spiWorkArea : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {child("Rect", "spiRect", &spiWorkArea::Rect)};
    return &props;
  }
  // Each read fetches the rectangle anew and stores it in the one owned spiRect, so the returned
  // pointer stays valid as long as this object, while its contents change with the next call.
  const TPublished* Rect() const {
    RECT r;
    // r has no initial value, so a failed call must replace it with an all-zero rectangle before
    // it is stored.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) r = RECT();
    FRect->Value = r;
    return FRect.get();
  }

private:
  std::unique_ptr<spiRect> FRect = std::make_unique<spiRect>();
};

class spiIconTitleLogFont : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {child("LogFont", "spiLogFont", &spiIconTitleLogFont::LogFont)};
    return &props;
  }
  const TPublished* LogFont() const {
    LOGFONT lf{};
    // Clears the structure again on failure, so that nothing the call may have written in part
    // reaches the report; the font then shows zeros and an empty face name.
    if (!SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0)) lf = LOGFONT{};
    FLogFont->Value = lf;
    return FLogFont.get();
  }

private:
  std::unique_ptr<spiLogFont> FLogFont = std::make_unique<spiLogFont>();
};

class spiMouse : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {
        intValue("ThresholdX", "Integer", [](const TPublished&) { return Query(0); }),
        intValue("ThresholdY", "Integer", [](const TPublished&) { return Query(1); }),
        intValue("Acceleration", "Integer", [](const TPublished&) { return Query(2); })};
    return &props;
  }

private:
  // The system fills all three integers in one call and the index picks one, so i must be 0, 1 or
  // 2. The array has to hold three elements even though a single one is returned. If the call
  // writes nothing, the result is 0.
  static int Query(int i) {
    int v[3] = {0, 0, 0};
    SystemParametersInfoA(SPI_GETMOUSE, 0, v, 0);
    return v[i];
  }
};

class SpiAccessibilityInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    using S = SpiAccessibilityInfo;
    // Mixes nested leaves with two settings that are plain Boolean queries and need no class of
    // their own.
    static const std::vector<TPropInfo> props = {
        child("AccessTimeOut", "spiAccessTimeout", &S::AccessTimeOut),
        child("FilterKeys", "spiFilterKeys", &S::FilterKeys),
        child("HighConstrast", "spiHighContrast", &S::HighContrast),
        child("MouseKeys", "spiMouseKeys", &S::MouseKeys),
        boolQuery("ScreenReader", SPI_GETSCREENREADER),
        child("SerialKeys", "spiSerialKeys", &S::SerialKeys),
        boolQuery("ShowSounds", SPI_GETSHOWSOUNDS),
        child("SoundSentry", "spiSoundSentry", &S::SoundSentry),
        child("StickyKeys", "spiStickyKeys", &S::StickyKeys),
        child("ToggleKeys", "spiToggleKeys", &S::ToggleKeys)};
    return &props;
  }
  // This accessor and those after it hand out borrowed pointers. The leaves are created together
  // with this object, so the pointers are not null and stay valid until it is destroyed.
  const TPublished* AccessTimeOut() const { return FAccessTimeOut.get(); }
  const TPublished* FilterKeys() const { return FFilterKeys.get(); }
  const TPublished* HighContrast() const { return FHighContrast.get(); }
  const TPublished* MouseKeys() const { return FMouseKeys.get(); }
  const TPublished* SerialKeys() const { return FSerialKeys.get(); }
  const TPublished* SoundSentry() const { return FSoundSentry.get(); }
  const TPublished* StickyKeys() const { return FStickyKeys.get(); }
  const TPublished* ToggleKeys() const { return FToggleKeys.get(); }

private:
  std::unique_ptr<spiAccessTimeout> FAccessTimeOut = std::make_unique<spiAccessTimeout>();
  std::unique_ptr<spiFilterKeys> FFilterKeys = std::make_unique<spiFilterKeys>();
  std::unique_ptr<spiHighContrast> FHighContrast = std::make_unique<spiHighContrast>();
  std::unique_ptr<spiMouseKeys> FMouseKeys = std::make_unique<spiMouseKeys>();
  std::unique_ptr<spiSerialKeys> FSerialKeys = std::make_unique<spiSerialKeys>();
  std::unique_ptr<spiSoundSentry> FSoundSentry = std::make_unique<spiSoundSentry>();
  std::unique_ptr<spiStickyKeys> FStickyKeys = std::make_unique<spiStickyKeys>();
  std::unique_ptr<spiToggleKeys> FToggleKeys = std::make_unique<spiToggleKeys>();
};

class SpiDesktopInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {
        textValue("DesktopWallPaper", [](const TPublished&) {
          // One byte larger than the length passed to the call and zeroed beforehand, so the last
          // byte stays 0 and even a path of 260 characters remains terminated.
          char buf[261] = {0};
          // A failed query gives an empty text, the same as a path that is empty.
          if (!SystemParametersInfoA(0x73, 260, buf, 0)) return std::string();
          return std::string(buf, strnlen(buf, sizeof buf));
        }),
        boolQuery("FontSmoothing", SPI_GETFONTSMOOTHING),
        child("WorkArea", "spiWorkArea", &SpiDesktopInfo::WorkArea)};
    return &props;
  }
  const TPublished* WorkArea() const { return FWorkArea.get(); }

private:
  std::unique_ptr<spiWorkArea> FWorkArea = std::make_unique<spiWorkArea>();
};

class SPiIconInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // The two spacings also appear inside IconMetrics as HorzSpacing and VertSpacing. Here they
    // come from separate queries, where passing a pointer for the result makes these actions read
    // the spacing instead of setting it.
    static const std::vector<TPropInfo> props = {
        child("IconMetrics", "spiIconMetrics", &SPiIconInfo::IconMetrics),
        child("IconTitleLogFont", "spiIconTitleLogFont", &SPiIconInfo::IconTitleLogFont),
        boolQuery("IconTitleWrap", SPI_GETICONTITLEWRAP),
        intQuery("IconHorizontalSpacing", SPI_ICONHORIZONTALSPACING),
        intQuery("IconVerticalSpacing", SPI_ICONVERTICALSPACING)};
    return &props;
  }
  const TPublished* IconMetrics() const { return FIconMetrics.get(); }
  const TPublished* IconTitleLogFont() const { return FIconTitleLogFont.get(); }

private:
  std::unique_ptr<spiIconMetrics> FIconMetrics = std::make_unique<spiIconMetrics>();
  std::unique_ptr<spiIconTitleLogFont> FIconTitleLogFont = std::make_unique<spiIconTitleLogFont>();
};

class SpiInputInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // Actions written as numbers go through the same helpers as the named ones: if the running
    // system does not know an action, the call fails and the line shows 0 or False. KeyboardCues
    // uses the same action code as MenuUnderlines in SpiUIEffectsInfo, so the two report the same
    // setting.
    static const std::vector<TPropInfo> props = {
        boolQuery("Beep", SPI_GETBEEP),
        wordQuery("DefaultInputLanguage", 0x59),
        boolQuery("KeyboardCues", 0x100A),
        intQuery("KeyboardDelay", SPI_GETKEYBOARDDELAY),
        boolQuery("KeyboardPref", SPI_GETKEYBOARDPREF),
        intQuery("KeyboardSpeed", SPI_GETKEYBOARDSPEED, "Cardinal"),
        child("Mouse", "spiMouse", &SpiInputInfo::Mouse),
        intQuery("MouseHoverHeight", 0x64, "Cardinal"),
        intQuery("MouseHoverTime", 0x66, "Cardinal"),
        intQuery("MouseHoverWidth", 0x62, "Cardinal"),
        intQuery("MouseSpeed", 0x70),
        intQuery("MouseTrails", 0x5E),
        boolQuery("SnapToDefButton", 0x5F),
        intQuery("WheelScrollLines", SPI_GETWHEELSCROLLLINES, "Cardinal")};
    return &props;
  }
  const TPublished* Mouse() const { return FMouse.get(); }

private:
  std::unique_ptr<spiMouse> FMouse = std::make_unique<spiMouse>();
};

class SpiMenuInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // MenuDropAlignment is written out by hand because its two names are not those of a Boolean: a
    // nonzero value gives ordinal 1, Right, and both zero and a failed query give Left.
    static const std::vector<TPropInfo> props = {
        {"MenuDropAlignment", tkEnumeration, "SpiDropAlignment",
         [](const TPublished&) {
           bool ok = false;
           const uint32_t v = query32(SPI_GETMENUDROPALIGNMENT, ok);
           return ordinal(ok && v != 0 ? 1 : 0);
         },
         {"Left", "Right"}},
        boolQuery("MenuFade", 0x1012),
        intQuery("MenuShowDelay", 0x6A, "Cardinal")};
    return &props;
  }
};

class SpiPowerInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {
        boolQuery("LowPowerActive", 0x53), intQuery("LowPowerTimeout", 0x4F), boolQuery("PowerOffActive", 0x54),
        intQuery("PowerOffTimeout", 0x50)};
    return &props;
  }
};

class SpiScreenSaverInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {boolQuery("ScreenSaveActive", SPI_GETSCREENSAVEACTIVE),
                                                 boolQuery("ScreenSaverRunning", 0x72),
                                                 intQuery("ScreenSaveTimeout", SPI_GETSCREENSAVETIMEOUT)};
    return &props;
  }
};

class SpiUIEffectsInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // These are independent Boolean queries without state, so an entry can be added or removed
    // without touching the rest of the class.
    static const std::vector<TPropInfo> props = {
        boolQuery("ComboBoxAnimation", 0x1004), boolQuery("CursorShadow", 0x101A),
        boolQuery("GradientCaptions", 0x1008),  boolQuery("HotTracking", 0x100E),
        boolQuery("ListBoxSmoothScrolling", 0x1006), boolQuery("MenuAnimation", 0x1002),
        boolQuery("MenuUnderlines", 0x100A),    boolQuery("SelectionFade", 0x1014),
        boolQuery("TooltipAnimation", 0x1016), boolQuery("TooltipFade", 0x1018),
        boolQuery("GuiEffects", 0x103E)};
    return &props;
  }
};

class SpiWindowsInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    // Only Animation needs an object, because its value sits in a structure with a size field; the
    // others fit the single 32-bit value that query32 reads.
    static const std::vector<TPropInfo> props = {
        boolQuery("ActiveWindowTracking", 0x1000),
        boolQuery("ActiveWndTrkZOrder", 0x100C),
        intQuery("ActiveWndTrkTimeout", 0x2002, "Cardinal"),
        child("Animation", "spiAnimation", &SpiWindowsInfo::Animation),
        intQuery("Border", SPI_GETBORDER),
        intQuery("CaretWidth", 0x2006, "Cardinal"),
        boolQuery("DragFullWindows", SPI_GETDRAGFULLWINDOWS),
        intQuery("ForegroundFlashCount", 0x2004, "Cardinal"),
        intQuery("ForeGroundLockTimeout", 0x2000, "Cardinal"),
        boolQuery("ShowImeUi", 0x6E)};
    return &props;
  }
  const TPublished* Animation() const { return FAnimation.get(); }

private:
  std::unique_ptr<spiAnimation> FAnimation = std::make_unique<spiAnimation>();
};

class SpiWindows9xInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {boolQuery("WindowsExtension", 0x5C)};
    return &props;
  }
};

// The root of the tree. It holds its groups by value, so creating it creates all the nodes and
// destroying it releases them; pointers obtained from the accessors must not be kept longer than
// the root.
class TSystemParametersInfo : public TPublished {
public:
  const std::vector<TPropInfo>* PublishedProperties() const override {
    using S = TSystemParametersInfo;
    // To add a group, provide a member, an accessor and an entry here. The type name given to
    // child is plain text that nothing compares with the class, so it has to be kept in step by
    // hand.
    static const std::vector<TPropInfo> props = {
        child("Accessibility", "SpiAccessibilityInfo", &S::Accessibility),
        child("Desktop", "SpiDesktopInfo", &S::Desktop),
        child("Icon", "SPiIconInfo", &S::Icon),
        child("Input", "SpiInputInfo", &S::Input),
        child("Menu", "SpiMenuInfo", &S::Menu),
        child("Power", "SpiPowerInfo", &S::Power),
        child("ScreenSaver", "SpiScreenSaverInfo", &S::ScreenSaver),
        child("UIEffects", "SpiUIEffectsInfo", &S::UIEffects),
        child("Windows", "SpiWindowsInfo", &S::Windows),
        child("Windows9x", "SpiWindows9xInfo", &S::Windows9x)};
    return &props;
  }
  const TPublished* Accessibility() const { return &FAccessibility; }
  const TPublished* Desktop() const { return &FDesktop; }
  const TPublished* Icon() const { return &FIcon; }
  const TPublished* Input() const { return &FInput; }
  const TPublished* Menu() const { return &FMenu; }
  const TPublished* Power() const { return &FPower; }
  const TPublished* ScreenSaver() const { return &FScreenSaver; }
  const TPublished* UIEffects() const { return &FUIEffects; }
  const TPublished* Windows() const { return &FWindows; }
  const TPublished* Windows9x() const { return &FWindows9x; }

private:
  SpiAccessibilityInfo FAccessibility;
  SpiDesktopInfo FDesktop;
  SPiIconInfo FIcon;
  SpiInputInfo FInput;
  SpiMenuInfo FMenu;
  SpiPowerInfo FPower;
  SpiScreenSaverInfo FScreenSaver;
  SpiUIEffectsInfo FUIEffects;
  SpiWindowsInfo FWindows;
  SpiWindows9xInfo FWindows9x;
};

// A static local object is built on the first call, so Start works even when it is called from
// another file's start-up code, whatever the order in which static objects are initialised.
TReportModule& systemSettingsModule() {
  static TReportModule m("system settings", "extended system settings report", GetSystemSettingsInfo);
  return m;
}

}  // namespace

std::string GetSystemSettingsInfo() {
  // The tree lives only for this call. The writer returns a string of its own, so nothing in the
  // result points back into the tree when it is destroyed.
  const TSystemParametersInfo root;
  return WritePublishedProperties(&root);
}

namespace Systeminfo {
// The counter moves from 0 to -1 and the section is registered; a second call moves it to -2 and
// does nothing more.
void initialization() { systemSettingsModule().Start(); }
// Calls must pair with initialization: after two starts the counter is -2, the first exit only
// raises it to -1, and the second removes the section. An exit with no start before it leaves the
// counter at 1, and the next start then registers nothing.
void Finalization() { systemSettingsModule().Exit(); }
}  // namespace Systeminfo
