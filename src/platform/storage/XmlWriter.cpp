#include "platform/storage/XmlWriter.h"

#include <algorithm>

#include "platform/TextEncodings.h"

namespace {
constexpr char kLineEnd[] = "\r\n";

// The Windows-1252 byte of a character, or -1 when the code page has none.
int windows1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int byte = 0x80; byte <= 0x9F; ++byte)
    if (Windows1252ToUnicode(static_cast<unsigned char>(byte)) == c) return byte;
  return -1;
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
    const int byte = windows1252Byte(c.unicode());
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

void appendProlog(QByteArray& out, const XmlPrologItem& item) {
  switch (item.kind) {
    case XmlPrologItem::Kind::Declaration:
      out += "<?xml";
      appendQuoted(out, "version", item.version.value_or(QStringLiteral("1.0")));
      if (item.encoding) appendQuoted(out, "encoding", *item.encoding);
      if (item.standalone) appendQuoted(out, "standalone", *item.standalone);
      out += "?>";
      break;
    case XmlPrologItem::Kind::Comment:
      out += "<!--";
      appendMarkup(out, item.text);
      out += "-->";
      break;
    case XmlPrologItem::Kind::ProcessingInstruction:
      out += "<?";
      appendMarkup(out, item.text);
      out += "?>";
      break;
    case XmlPrologItem::Kind::DocumentType:
      out += "<!DOCTYPE";
      appendMarkup(out, item.text);
      out += '>';
      break;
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
    } else if (QChar::isSurrogate(c)) {
      out += '?';  // half a pair has no character to refer to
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
      case 0:
        continue;  // no file can carry it
      default:
        break;
    }
    if (blanksOnly || codePoint > 0x20AB || (codePoint < 0x20 && codePoint != u'\t')) {
      appendReference(out, codePoint);
      continue;
    }
    const int byte = windows1252Byte(static_cast<char16_t>(codePoint));
    if (byte < 0)
      appendReference(out, codePoint);
    else
      out += static_cast<char>(byte);
  }
  return out;
}

QByteArray XmlWriter::Write(const XmlDocument& document) {
  QByteArray out;
  for (const XmlPrologItem& item : document.Prolog()) appendProlog(out, item);
  if (!document.HasDeclaration()) {
    out += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
    out += kLineEnd;
  }
  appendElement(out, document.Root(), 0);
  return out;
}
