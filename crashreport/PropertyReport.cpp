/*
 * Turns an object's published property table into indented text, one line per property, sorted by
 * name. ObjectPropertiesToText and PropertyToText call each other: a property holding an object
 * prints that object's properties two spaces deeper. Lines begin with a line break, which the
 * outermost call strips.
 */
#include "PropertyReport.h"

#include "SysUtils.h"

#include <algorithm>

namespace {

// Indexed by the property kind, so the order must match the kind constants up to tkDynArray.
const char* const kKindWords[] = {"Unknown", "Integer", "Char",   "Enum",      "Float",   "ShortString",
                                  "Set",     "Class",   "Method", "WChar",     "String",  "WideString",
                                  "Variant", "Array",   "Record", "Interface", "Int64",   "DynArray"};

const char* const kMethodWords[] = {"procedure",       "function",       "constructor",       "destructor",
                                    "class procedure", "class function", "class constructor", "operator overload"};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Kind 0 with one parameter Sender of type TObject gives "procedure (Sender: TObject);". Of
// several passing flags only one is shown, var before out before const, and a parameter without a
// type name prints its name alone.
std::string methodText(const TMethodType& m) {
  std::string text = m.Kind >= 0 && m.Kind < 8 ? kMethodWords[m.Kind] : "";
  text += " (";
  for (size_t i = 0; i < m.Params.size(); ++i) {
    const TMethodParam& p = m.Params[i];
    if (i) text += "; ";
    if (p.Flags & pfVar) text += "var ";
    else if (p.Flags & pfOut) text += "out ";
    else if (p.Flags & pfConst) text += "const ";
    text += p.Name;
    if (!p.TypeName.empty()) text += std::string(": ") + (p.Flags & pfArray ? "array of " : "") + p.TypeName;
  }
  text += ")";
  if (!m.ResultType.empty()) text += " : " + m.ResultType;
  return text + ";";
}

std::string valueText(const TPropInfo& p, const TPublished& o) {
  const TPropValue v = p.Get ? p.Get(o) : TPropValue();
  switch (p.Kind) {
    // Keeps the low 32 bits and reads them as signed, so an Ordinal of 4294967295 prints as -1.
    case tkInteger: return " = " + std::to_string(static_cast<int32_t>(static_cast<uint32_t>(v.Ordinal)));
    case tkChar:
    case tkWChar: return " = " + std::to_string(v.Ordinal);
    case tkEnumeration:
      // An ordinal without a matching element name is printed as a number.
      return " = " + (v.Ordinal >= 0 && static_cast<size_t>(v.Ordinal) < p.Elements.size()
                          ? p.Elements[static_cast<size_t>(v.Ordinal)]
                          : std::to_string(v.Ordinal));
    case tkFloat: return " = " + FloatToStr(v.Float);
    case tkString:
    case tkLString:
    case tkWString: return " = " + quoted(v.Text);
    case tkSet: return " = [" + SetPropertyToText(o, p) + "]";
    case tkVariant: return " = " + v.Text;
    case tkInt64: return " = " + std::to_string(v.Ordinal);
    default: return "";
  }
}

}  // namespace

bool PropertyNameLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Clearing bit 0x20 maps 'a' and 'A' to the same value, so ASCII letters compare without case.
    // Digits keep their order and sort before letters. When one name is the start of the other,
    // the shorter comes first.
    const unsigned char x = static_cast<unsigned char>(a[i]) & ~0x20u, y = static_cast<unsigned char>(b[i]) & ~0x20u;
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string WritePublishedProperties(const TPublished* Object) {
  const std::string text = ObjectPropertiesToText(Object, "");
  return text.size() >= 2 ? text.substr(2) : std::string();
}

std::string ObjectPropertiesToText(const TPublished* Object, const std::string& Indent) {
  std::string text;
  const std::vector<TPropInfo>* props = Object ? Object->PublishedProperties() : nullptr;
  if (!props) return text;
  // Pointers are sorted so that the shared table stays untouched; the stable sort keeps table
  // order for names differing only in case.
  std::vector<const TPropInfo*> sorted;
  for (const TPropInfo& p : *props) sorted.push_back(&p);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TPropInfo* a, const TPropInfo* b) { return PropertyNameLess(a->Name, b->Name); });
  for (const TPropInfo* p : sorted) text += "\r\n" + Indent + PropertyToText(*p, *Object, Indent);
  return text;
}

std::string PropertyToText(const TPropInfo& Property, const TPublished& Object, const std::string& Indent) {
  std::string line = "- " + Property.Name + ": ";
  if (Property.Kind == tkClass) {
    if (!Property.HasTypeData) return line + "???";
    const TPublished* value = Property.Get ? Property.Get(Object).Object : nullptr;
    if (!value) return line + Property.TypeName + " = nil";
    // The plus sign marks a line whose nested properties follow; a nil object keeps the minus.
    line[0] = '+';
    return line + Property.TypeName + ObjectPropertiesToText(value, Indent + "  ");
  }
  if (Property.Kind == tkMethod) {
    if (!Property.HasTypeData || !Property.Method) return line + "???";
    return line + methodText(*Property.Method);
  }
  const int kind = Property.Kind;
  return line + (kind >= 0 && kind <= tkDynArray ? kKindWords[kind] : "Unknown") + valueText(Property, Object);
}

// Bits 0 and 2 set with the elements "a" and "b" give "a, 2": a bit without a name shows its
// number. The leading separator is cut at the end, and an empty set gives an empty text.
std::string SetPropertyToText(const TPublished& Object, const TPropInfo& Property) {
  const uint32_t bits = static_cast<uint32_t>(Property.Get ? Property.Get(Object).Ordinal : 0);
  std::string text;
  for (unsigned i = 0; i < 32; ++i)
    if (bits & (1u << i)) text += ", " + (i < Property.Elements.size() ? Property.Elements[i] : std::to_string(i));
  return text.size() >= 2 ? text.substr(2) : text;
}
