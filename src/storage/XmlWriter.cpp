#include "storage/XmlWriter.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
constexpr char kLineEnd[] = "\r\n";

// The byte of a character in the file's declared encoding, iso-8859-1, or -1 when it has none.
// The code page's own characters at 0x80 to 0x9F are left out: another reader takes those bytes
// for control characters, so they go as references like any character without a byte.
int latin1Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  return -1;
}

// Characters no XML 1.0 document may hold, not even as a reference.
bool forbiddenInXml(char32_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF ||
         (c >= 0xD800 && c <= 0xDFFF);
}

void appendReference(QByteArray& out, char32_t codePoint) {
  out += "&#x";
  out += QByteArray::number(static_cast<qulonglong>(codePoint), 16).toUpper();
  out += ';';
}

// Markup text (names, comments, declarations): no references are possible there, so a character
// without a byte becomes "_" (the storage's replacement character; a "?" could close an
// instruction early, as in "Ą>" turning into "?>"), and a line feed becomes CR LF like every other
// line end.
void appendMarkup(QByteArray& out, QStringView text) {
  for (QChar c : text) {
    if (c == u'\n') {
      out += kLineEnd;
      continue;
    }
    const int byte = forbiddenInXml(c.unicode()) ? -1 : latin1Byte(c.unicode());
    out += byte < 0 ? '_' : static_cast<char>(byte);
  }
}

void appendIndent(QByteArray& out, int level) { out.append(2 * level, ' '); }

void appendQuoted(QByteArray& out, const char* name, const QString& value) {
  const char quote = value.contains(u'"') ? '\'' : '"';
  out += ' ';
  out += name;
  out += '=';
  out += quote;
  appendMarkup(out, value);
  out += quote;
}

// The declaration keeps its version and standalone values where XML allows them.
void appendDeclaration(QByteArray& out, const XmlPrologItem* item) {
  static const QRegularExpression version(QStringLiteral("^1\\.[0-9]+$"));
  out += "<?xml";
  const QString read = item != nullptr ? item->version.value_or(QString()) : QString();
  appendQuoted(out, "version", version.match(read).hasMatch() ? read : QStringLiteral("1.0"));
  // The encoding the bytes really have, whatever the file read said: a UTF-8 or UTF-16 file is
  // written back in single bytes.
  appendQuoted(out, "encoding", QStringLiteral("iso-8859-1"));
  if (item != nullptr && item->standalone &&
      (*item->standalone == u"yes" || *item->standalone == u"no"))
    appendQuoted(out, "standalone", *item->standalone);
  out += "?>";
  out += kLineEnd;
}

// The prolog items after the declaration, each in a form XML accepts: a comment without "--", an
// instruction whose target is a name other than "xml", a document type of a name alone. A
// document type with more (an internal subset) cannot be vouched for and is left out; this
// reader never uses it.
void appendPrologItem(QByteArray& out, const XmlPrologItem& item) {
  switch (item.kind) {
    case XmlPrologItem::Kind::Declaration:
      return;
    case XmlPrologItem::Kind::Comment: {
      QString text = item.text;
      for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'-' && (i + 1 == text.size() || (i > 0 && text[i - 1] == u'-')))
          text[i] = u'_';
      out += "<!--";
      appendMarkup(out, text);
      out += "-->";
      break;
    }
    case XmlPrologItem::Kind::ProcessingInstruction: {
      // The target ends at the first blank in XML's sense; other spaces are part of it.
      static const QRegularExpression xmlBlank(QStringLiteral("[ \\t\\r\\n]"));
      const qsizetype blank = item.text.indexOf(xmlBlank);
      QString target =
          XmlNode::SanitizeName(QStringView(item.text).first(blank < 0 ? item.text.size() : blank));
      if (target.compare(u"xml", Qt::CaseInsensitive) == 0) target[0] = u'_';
      out += "<?";
      appendMarkup(out, target);
      if (blank >= 0) appendMarkup(out, QStringView(item.text).sliced(blank));
      out += "?>";
      break;
    }
    case XmlPrologItem::Kind::DocumentType: {
      const QString name = item.text.trimmed();
      if (name.isEmpty() || XmlNode::SanitizeName(name) != name) return;
      out += "<!DOCTYPE ";
      appendMarkup(out, name);
      out += '>';
      break;
    }
  }
  out += kLineEnd;
}

void appendElement(QByteArray& out, const XmlNode& node, int level) {
  const QByteArray name = node.Name().toLatin1();  // names hold ASCII only
  appendIndent(out, level);
  out += '<';
  out += name;
  if (node.ChildCount() == 0 && node.Text().isEmpty()) {
    out += "/>";
    out += kLineEnd;
    return;
  }
  out += '>';
  out += XmlWriter::EscapeText(node.Text());
  if (node.ChildCount() > 0) {
    out += kLineEnd;
    for (int i = 0; i < node.ChildCount(); ++i) appendElement(out, node.Child(i), level + 1);
    appendIndent(out, level);
  }
  out += "</";
  out += name;
  out += '>';
  out += kLineEnd;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
}  // namespace

QByteArray XmlWriter::EscapeText(QStringView text) {
  // The reader drops text made of blanks alone, as it does the blanks between elements; such a
  // value is therefore written as references, which the reader keeps.
  const bool blanksOnly = std::all_of(text.begin(), text.end(), isBlank);
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    char32_t codePoint = c;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      codePoint = QChar::surrogateToUcs4(c, text[i + 1].unicode());
      ++i;
    }
    if (forbiddenInXml(codePoint)) {
      // Half a surrogate pair, a control character: nothing an XML reader accepts can stand for
      // them, not even a reference.
      if (codePoint != 0) out += '?';
      continue;
    }
    switch (codePoint) {
      case u'&':
        out += "&amp;";
        continue;
      case u'<':
        out += "&lt;";
        continue;
      case u'>':
        out += "&gt;";
        continue;
      case u'"':
        out += "&quot;";
        continue;
      case u'\'':
        out += "&apos;";
        continue;
      default:
        break;
    }
    if (blanksOnly || codePoint > 0x20AB || (codePoint < 0x20 && codePoint != u'\t')) {
      appendReference(out, codePoint);
      continue;
    }
    const int byte = latin1Byte(codePoint);
    if (byte < 0)
      appendReference(out, codePoint);
    else
      out += static_cast<char>(byte);
  }
  return out;
}

QByteArray XmlWriter::Write(const XmlDocument& document) {
  QByteArray out;
  // The declaration comes first, as XML requires, wherever the file read had it.
  const XmlPrologItem* declaration = nullptr;
  for (const XmlPrologItem& item : document.Prolog())
    if (item.kind == XmlPrologItem::Kind::Declaration && declaration == nullptr)
      declaration = &item;
  appendDeclaration(out, declaration);
  for (const XmlPrologItem& item : document.Prolog()) appendPrologItem(out, item);
  appendElement(out, document.Root(), 0);
  return out;
}
