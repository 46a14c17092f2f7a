#pragma once
// Published properties of the report's objects and the writer that turns an object
// into indented text lines. Each class describes its published properties in a static
// table: name, kind, declared type name, getter, and enumeration or set element names.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
  tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};

class TPublished;

// A property's value: Ordinal for integers, characters, enumerations, sets and Int64;
// Float; Text for strings and variants; Object for object references.
struct TPropValue {
  int64_t Ordinal = 0;
  double Float = 0;
  std::string Text;
  const TPublished* Object = nullptr;
};

// A parameter of an event type.
enum : unsigned { pfVar = 0x1, pfConst = 0x2, pfArray = 0x4, pfOut = 0x20 };
struct TMethodParam {
  unsigned Flags = 0;
  std::string Name;
  std::string TypeName;
};
// An event type: kind 0 procedure, 1 function, … 7 operator overload.
struct TMethodType {
  int Kind = 0;
  std::vector<TMethodParam> Params;
  std::string ResultType;
};

struct TPropInfo {
  using Getter = std::function<TPropValue(const TPublished&)>;
  TPropInfo(std::string name, TTypeKind kind, std::string typeName, Getter get,
            std::vector<std::string> elements = {})
      : Name(std::move(name)), Kind(kind), TypeName(std::move(typeName)), Get(std::move(get)),
        Elements(std::move(elements)) {}
  std::string Name;
  TTypeKind Kind = tkUnknown;
  std::string TypeName;  // the declared type: a class name for object references
  Getter Get;
  std::vector<std::string> Elements;  // enumeration names, or the set's element names
  const TMethodType* Method = nullptr;
  bool HasTypeData = true;  // object and method types: false writes "???"
};

class TPublished {
public:
  virtual ~TPublished() = default;
  // The class's published properties; null when the class has no type information.
  virtual const std::vector<TPropInfo>* PublishedProperties() const = 0;
};

// The object's properties as lines separated by CR LF, without a leading line break.
std::string WritePublishedProperties(const TPublished* Object);
// Every line preceded by CR LF and the indent.
std::string ObjectPropertiesToText(const TPublished* Object, const std::string& Indent);
// One line, with nested lines for an object-valued property.
std::string PropertyToText(const TPropInfo& Property, const TPublished& Object, const std::string& Indent);
// The names of the set's members, separated by ", ".
std::string SetPropertyToText(const TPublished& Object, const TPropInfo& Property);
// The order of the report: bytes compared with bit 5 cleared, a prefix first.
bool PropertyNameLess(const std::string& a, const std::string& b);
