/*
 * Turns GDI font descriptions into Qt fonts and lists the faces that font enumeration offers. A
 * face name runs through the alias table to an installed family and the answer is cached; font()
 * then applies weight and style and works out the pixel size, which for cell heights needs that
 * family's measured proportions. The face list joins installed families with Windows names
 * resolved through the same table. A process-wide switch, tested ahead of the name cache, sends
 * every face to a single family and turns hinting off.
 */
#include "FontResolver.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<bool> g_deterministic{false};

const char* const kDeterministicFamily = "DejaVu Sans";

struct Alias {
  const char* face;
  const char* family;
};
// The one substitution table: each face the forms name drawn by an installed family
// with the same widths (fonts-liberation's metric twins), or, where no twin is
// packaged, by the nearest family that is no wider, so texts keep to the space the
// forms give them.
const Alias kAliases[] = {
    {"arial", "Liberation Sans"},          {"helvetica", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},  {"microsoft sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},   {"ms shell dlg 2", "Liberation Sans"},
    {"tahoma", "Liberation Sans"},         {"system", "Liberation Sans"},
    {"arial narrow", "Liberation Sans Narrow"}, {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},         {"ms serif", "Liberation Serif"},
    {"sylfaen", "Liberation Serif"},       {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},        {"lucida console", "Liberation Mono"},
    {"fixedsys", "Liberation Mono"},       {"verdana", "DejaVu Sans"},
    {"georgia", "DejaVu Serif"}};

// Windows face names offered in the font list when their look-alike is installed.
const char* const kListedFaces[] = {"Arial", "Courier New", "MS Sans Serif", "Microsoft Sans Serif",
                                    "Sylfaen", "Tahoma", "Times New Roman", "Verdana"};

// The table is compared exactly and holds lower-case faces, so callers lower the name first. An
// empty result means there is no alias.
QString aliasFor(const QString& lower) {
  for (const Alias& a : kAliases)
    if (lower == QLatin1String(a.face)) return QString::fromLatin1(a.family);
  return QString();
}

// Ascent + descent per pixel of em size, per family and weight.
double cellPerEm(const QFont& f) {
  static QHash<QString, double> cache;
  // Size is not part of the key because the ratio is measured at one large size, 1000 pixels,
  // where rounding of the metrics hardly counts.
  QString key = f.family() + QLatin1Char('/') + QString::number(f.weight()) +
                (f.italic() ? QLatin1String("i") : QLatin1String(""));
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QFont probe = f;
  probe.setPixelSize(1000);
  QFontMetricsF m(probe);
  double ratio = (m.ascent() + m.descent()) / 1000.0;
  // Stands in for a family that reports no height, and keeps the division in font() away from
  // zero.
  if (ratio <= 0) ratio = 1.15;
  cache.insert(key, ratio);
  return ratio;
}

// The order of the tests matters: "DejaVu Sans Mono" contains both words and must come out as
// FF_MODERN, and a name with "Sans Serif" in it as FF_SWISS.
BYTE familyBits(const QString& family) {
  QString l = family.toLower();
  if (l.contains(QLatin1String("mono"))) return FF_MODERN;
  if (l.contains(QLatin1String("sans"))) return FF_SWISS;
  if (l.contains(QLatin1String("serif"))) return FF_ROMAN;
  return FF_DONTCARE;
}

}  // namespace

void SetDeterministicFonts(bool on) { g_deterministic = on; }

bool FontResolver::deterministic() { return g_deterministic; }

QString FontResolver::family(const char* face) {
  if (g_deterministic) return QString::fromLatin1(kDeterministicFamily);
  QString name = QString::fromUtf8(face ? face : "").trimmed();
  // The font database is slow to ask; faces are few.
  static QHash<QString, QString> resolved;
  auto it = resolved.find(name);
  if (it != resolved.end()) return *it;
  QString alias = aliasFor(name.toLower());
  if (name.isEmpty()) alias = QStringLiteral("Liberation Sans");
  // An alias counts only when its family is installed; otherwise the requested name itself goes to
  // Qt.
  QString result = !alias.isEmpty() && QFontDatabase::hasFamily(alias) ? alias : name;
  resolved.insert(name, result);  // fontconfig substitutes what is not installed
  return result;
}

QFont FontResolver::font(const LOGFONT& lf) {
  // The face field may be full with no terminator, so the copy has one byte more for it.
  char face[LF_FACESIZE + 1];
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  face[LF_FACESIZE] = 0;
  QFont f(family(face));
  // Zero and negative weights mean normal, and 1000 is the highest weight QFont accepts.
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight > 1000 ? 1000 : int(lf.lfWeight);
  f.setWeight(QFont::Weight(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  // GDI text output does not kern by itself; kerning by Qt would change text widths.
  f.setKerning(false);
  // A negative height is the em size in pixels; a positive one is the whole cell and is divided by
  // the family's ratio. With 1.15, height 16 gives 13.9, rounded to 14. Weight and italic must be
  // set by now, since cellPerEm measures with them.
  int px;
  if (lf.lfHeight < 0)
    px = -lf.lfHeight;
  else if (lf.lfHeight > 0)
    px = int(lf.lfHeight / cellPerEm(f) + 0.5);
  else
    px = 13;
  f.setPixelSize(px < 1 ? 1 : px);
  f.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias
                                                             : QFont::PreferAntialias);
  if (g_deterministic) f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

std::vector<FontResolver::Face> FontResolver::screenFaces() {
  std::vector<Face> faces;
  // The name is what the list shows, the installed family is what gets queried. For a Windows face
  // the properties therefore come from its look-alike. Names too long for the face field are cut.
  auto add = [&](const QString& name, const QString& installed) {
    Face face{};
    QByteArray utf8 = name.toUtf8();
    std::snprintf(face.lf.lfFaceName, LF_FACESIZE, "%s", utf8.constData());
    bool fixed = QFontDatabase::isFixedPitch(installed);
    face.lf.lfPitchAndFamily = BYTE((fixed ? FIXED_PITCH : VARIABLE_PITCH) | familyBits(installed));
    QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(installed);
    face.lf.lfCharSet = ws.contains(QFontDatabase::Latin) ? ANSI_CHARSET
                        : ws.contains(QFontDatabase::Symbol) ? SYMBOL_CHARSET
                                                             : DEFAULT_CHARSET;
    face.lf.lfWeight = FW_NORMAL;
    face.fontType = QFontDatabase::isSmoothlyScalable(installed) ? TRUETYPE_FONTTYPE
                                                                 : RASTER_FONTTYPE;
    faces.push_back(face);
  };
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families)
    if (!f.startsWith(QLatin1Char('.')) && !QFontDatabase::isPrivateFamily(f)) add(f, f);
  for (const char* name : kListedFaces) {
    QString alias = aliasFor(QString::fromLatin1(name).toLower());
    // A face that is installed under its own name was added by the loop above and must not appear
    // twice.
    if (QFontDatabase::hasFamily(alias) && !families.contains(QLatin1String(name)))
      add(QString::fromLatin1(name), alias);
  }
  return faces;
}
