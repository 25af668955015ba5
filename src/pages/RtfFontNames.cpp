/*
 * Turns a font name into an ordered family list: one script suffix is cut off, and what remains is
 * looked up in a small table whose match, if there is one, goes second.
 */
#include "pages/RtfFontNames.h"

#include <array>

namespace {
struct Substitute {
  const char16_t* name;
  const char16_t* metricCompatible;
};

constexpr std::array<Substitute, 10> kSubstitutes = {{
    {u"Arial", u"Liberation Sans"},
    {u"Helvetica", u"Liberation Sans"},
    {u"Arial Narrow", u"Liberation Sans Narrow"},
    {u"Times New Roman", u"Liberation Serif"},
    {u"Times", u"Liberation Serif"},
    {u"Courier New", u"Liberation Mono"},
    {u"Courier", u"Liberation Mono"},
    {u"Calibri", u"Carlito"},
    {u"Cambria", u"Caladea"},
    {u"Calibri Light", u"Carlito"},
}};

// The script names Windows adds to a font's name for its code-page variants.
constexpr std::array<const char16_t*, 9> kScriptSuffixes = {
    u" CE",       u" Cyr",      u" Greek",        u" Tur", u" Baltic",
    u" (Hebrew)", u" (Arabic)", u" (Vietnamese)", u" CYR"};
}  // namespace

QStringList RtfFontFamilies(const QString& name) {
  QString base = name;
  for (const char16_t* suffix : kScriptSuffixes) {
    const QString text = QString::fromUtf16(suffix);
    // The size check keeps a name that is nothing but a suffix from becoming empty. Case counts
    // here, so both " Cyr" and " CYR" are in the list.
    if (base.endsWith(text) && base.size() > text.size()) {
      base.chop(text.size());
      break;
    }
  }
  // The whole name must match, whatever its case, so "Arial Narrow" does not also bring in Arial's
  // substitute.
  QStringList families{base};
  for (const Substitute& substitute : kSubstitutes)
    if (base.compare(QString::fromUtf16(substitute.name), Qt::CaseInsensitive) == 0)
      families.append(QString::fromUtf16(substitute.metricCompatible));
  return families;
}
