/*
 * Turns decoded XML text into a document by recursive descent in a single pass. Line ends are
 * normalized first; then one position moves forward through the text, from the prolog through the
 * root element to whatever follows it. The helpers share that position: each starts where the
 * previous one stopped and leaves it just after what it consumed. Any violation throws, so a
 * caller gets a whole document or none.
 */
#include "storage/XmlReader.h"

#include <algorithm>

#include "common/KorvelError.h"

namespace {
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Every UTF-16 unit from 0x80 up is accepted, surrogate halves included, which is wider than XML's
// own list. XmlNode later stores each such unit as "_".
bool isNameStart(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || u == u':' ||
         u >= 0x80;
}

bool isNameChar(QChar c) {
  const char16_t u = c.unicode();
  return isNameStart(c) || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
}

// Only XML's four blanks are cut, unlike QString::trimmed(), so a no-break space at either end of
// a value stays.
QString trimBlanks(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  return text.sliced(start, end - start);
}

// XML reads every CR LF and every lone CR as LF.
QString normalizeLineEnds(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\n';
      // The LF of a pair is skipped, so "a\r\nb" gives one line feed. A CR written as "&#xD;" is
      // decoded later and therefore survives.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

class Parser {
 public:
  explicit Parser(QStringView text) : text_(text) {}

  XmlDocument Parse() {
    // CR is not among the exceptions because normalization has already replaced it.
    for (QChar c : text_)
      if (c.unicode() < 0x20 && c != u'\t' && c != u'\n') fail();
    XmlDocument document;
    for (;;) {
      skipBlanks();
      if (at(u"<?")) {
        document.Prolog().push_back(readInstruction());
      } else if (at(u"<!--")) {
        XmlPrologItem item;
        item.kind = XmlPrologItem::Kind::Comment;
        item.text = readComment();
        document.Prolog().push_back(item);
      } else if (at(u"<!DOCTYPE")) {
        document.Prolog().push_back(readDocumentType());
      } else if (at(u"<")) {
        break;
      } else {
        fail();
      }
    }
    ++pos_;
    const QStringView name = readName();
    // The root's name is known only now, after the prolog has been gathered, so the items are held
    // aside while Clear sets up the document under that name.
    std::vector<XmlPrologItem> prolog = std::move(document.Prolog());
    document.Clear(name);
    document.Prolog() = std::move(prolog);
    readElementRest(document.Root(), name, 1);
    // After the root only blanks, comments and instructions may follow; a second element or stray
    // text fails.
    for (;;) {
      skipBlanks();
      if (pos_ >= text_.size()) break;
      if (at(u"<?"))
        readInstruction();
      else if (at(u"<!--"))
        readComment();
      else
        fail();
    }
    return document;
  }

 private:
  [[noreturn]] void fail() const {
    // The position counts from 1 in UTF-16 units of the normalized text, so a CR LF of the file
    // counts as one.
    throw KorvelError(QStringLiteral("Ongeldige XML bij teken %1").arg(pos_ + 1));
  }

  // pos_ may equal the text's length, where no token matches, but must never exceed it.
  bool at(QStringView token) const { return text_.sliced(pos_).startsWith(token); }

  void expect(QStringView token) {
    if (!at(token)) fail();
    pos_ += token.size();
  }

  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }

  // The position of token at or after pos_; fails when the text ends first.
  qsizetype find(QStringView token) const {
    const qsizetype found = text_.indexOf(token, pos_);
    if (found < 0) fail();
    return found;
  }

  // The result is a view into the text, not a copy, and keeps the spelling of the file.
  QStringView readName() {
    const qsizetype start = pos_;
    if (pos_ >= text_.size() || !isNameStart(text_[pos_])) fail();
    while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
    return text_.sliced(start, pos_ - start);
  }

  QString readComment() {
    // Stepping over the opening first keeps "<!-->" from passing as a complete comment, since its
    // dashes cannot serve twice.
    pos_ += 4;
    const qsizetype end = find(u"-->");
    QString comment = text_.sliced(pos_, end - pos_).toString();
    pos_ = end + 3;
    return comment;
  }

  XmlPrologItem readInstruction() {
    pos_ += 2;
    const qsizetype end = find(u"?>");
    const QStringView body = text_.sliced(pos_, end - pos_);
    pos_ = end + 2;
    XmlPrologItem item;
    // The character after "xml" decides: "xml-stylesheet" is an ordinary instruction, not a
    // declaration.
    if (body.startsWith(u"xml") && (body.size() == 3 || isBlank(body[3]))) {
      item.kind = XmlPrologItem::Kind::Declaration;
      readDeclaration(body.sliced(3), item);
    } else {
      if (body.isEmpty() || !isNameStart(body[0])) fail();
      item.kind = XmlPrologItem::Kind::ProcessingInstruction;
      item.text = body.toString();
    }
    return item;
  }

  // version="1.0" encoding="..." standalone="...", each optional here; others are ignored.
  void readDeclaration(QStringView body, XmlPrologItem& item) const {
    qsizetype i = 0;
    for (;;) {
      while (i < body.size() && isBlank(body[i])) ++i;
      if (i >= body.size()) return;
      const qsizetype nameStart = i;
      while (i < body.size() && isNameChar(body[i])) ++i;
      const QStringView name = body.sliced(nameStart, i - nameStart);
      while (i < body.size() && isBlank(body[i])) ++i;
      if (name.isEmpty() || i >= body.size() || body[i] != u'=') fail();
      ++i;
      while (i < body.size() && isBlank(body[i])) ++i;
      if (i >= body.size() || (body[i] != u'"' && body[i] != u'\'')) fail();
      const QChar quote = body[i++];
      const qsizetype valueEnd = body.indexOf(quote, i);
      if (valueEnd < 0) fail();
      const QString value = body.sliced(i, valueEnd - i).toString();
      i = valueEnd + 1;
      if (name == u"version")
        item.version = value;
      else if (name == u"encoding")
        item.encoding = value;
      else if (name == u"standalone")
        item.standalone = value;
    }
  }

  // A ">" ends the document type only outside quotes and brackets. In "<!DOCTYPE a [<!ENTITY b
  // "]>">]>" the quoted "]>" is skipped, the next ">" still stands inside the bracket, and the
  // last one ends it. Entities declared there are kept as text only; decode does not know them.
  XmlPrologItem readDocumentType() {
    pos_ += 9;
    const qsizetype start = pos_;
    int brackets = 0;
    QChar quote;
    for (; pos_ < text_.size(); ++pos_) {
      const QChar c = text_[pos_];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'[') {
        ++brackets;
      } else if (c == u']') {
        --brackets;
      } else if (c == u'>' && brackets <= 0) {
        XmlPrologItem item;
        item.kind = XmlPrologItem::Kind::DocumentType;
        item.text = text_.sliced(start, pos_ - start).toString();
        ++pos_;
        return item;
      }
    }
    fail();
  }

  // Decodes the five entities and decimal and hexadecimal character references.
  QString decode(QStringView raw) const {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
      if (raw[i] != u'&') {
        out += raw[i];
        continue;
      }
      const qsizetype end = raw.indexOf(u';', i);
      // At most 31 characters may stand between "&" and ";", so a stray "&" is not paired with a
      // distant semicolon.
      if (end < 0 || end - i > 32) fail();
      const QStringView entity = raw.sliced(i + 1, end - i - 1);
      // Continuing after the semicolon means that decoded output is not decoded again: "&amp;lt;"
      // gives the text "&lt;", not "<".
      i = end;
      if (entity == u"amp") {
        out += u'&';
      } else if (entity == u"lt") {
        out += u'<';
      } else if (entity == u"gt") {
        out += u'>';
      } else if (entity == u"quot") {
        out += u'"';
      } else if (entity == u"apos") {
        out += u'\'';
      } else if (entity.startsWith(u'#')) {
        appendCodePoint(out, entity.sliced(1));
      } else {
        fail();
      }
    }
    return out;
  }

  void appendCodePoint(QString& out, QStringView digits) const {
    const bool hex = digits.startsWith(u'x');
    if (hex) digits = digits.sliced(1);
    if (digits.isEmpty()) fail();
    char32_t codePoint = 0;
    for (QChar c : digits) {
      const int digit = hex ? hexDigit(c) : (c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1);
      if (digit < 0) fail();
      codePoint = codePoint * (hex ? 16 : 10) + static_cast<char32_t>(digit);
      // Checking after every digit keeps the value small enough that the next multiplication
      // cannot overflow, however many digits follow. "x41" runs through 4 to 4 * 16 + 1 = 65, the
      // letter A.
      if (codePoint > 0x10FFFF) fail();
    }
    if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) fail();
    // Not QString::fromUcs4: it would take U+FEFF for a byte-order mark and drop it.
    if (QChar::requiresSurrogates(codePoint)) {
      out += QChar(QChar::highSurrogate(codePoint));
      out += QChar(QChar::lowSurrogate(codePoint));
    } else {
      out += QChar(static_cast<char16_t>(codePoint));
    }
  }

  static int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
  }

  // Stops in front of "/>" or ">" without consuming it, because readElementRest still has to tell
  // the two apart.
  void skipAttributes() {
    for (;;) {
      skipBlanks();
      if (at(u"/>") || at(u">")) return;
      readName();
      skipBlanks();
      expect(u"=");
      skipBlanks();
      if (pos_ >= text_.size() || (text_[pos_] != u'"' && text_[pos_] != u'\'')) fail();
      const QChar quote = text_[pos_++];
      const qsizetype end = text_.indexOf(quote, pos_);
      if (end < 0) fail();
      const QStringView value = text_.sliced(pos_, end - pos_);
      if (value.contains(u'<')) fail();
      // Decoded only for the check: a malformed reference in an attribute rejects the document
      // although the value is dropped.
      decode(value);
      pos_ = end + 1;
    }
  }

  // After "<" and the name: attributes, then "/>" or the content and the end tag.
  void readElementRest(XmlNode& node, QStringView name, int depth) {
    // The root has depth 1, so exactly kMaxDepth nested levels are accepted.
    if (depth > XmlReader::kMaxDepth) fail();
    skipAttributes();
    if (at(u"/>")) {
      pos_ += 2;
      return;
    }
    expect(u">");
    QString text;
    for (;;) {
      if (pos_ >= text_.size()) fail();
      if (at(u"</")) {
        pos_ += 2;
        // Compared with the name as written, case included, and not with node.Name(): an element
        // "é" is stored as "_" but must still be closed by "é".
        if (readName() != name) fail();
        skipBlanks();
        expect(u">");
        break;
      }
      // The longer openings must be tested before the bare "<", whose branch expects a name and
      // would fail on "!" or "?".
      if (at(u"<!--")) {
        readComment();
      } else if (at(u"<![CDATA[")) {
        pos_ += 9;
        const qsizetype end = find(u"]]>");
        // CDATA is taken literally: references are not decoded, and a section of blanks alone
        // counts as text.
        text += text_.sliced(pos_, end - pos_);
        pos_ = end + 3;
      } else if (at(u"<?")) {
        readInstruction();
      } else if (at(u"<")) {
        ++pos_;
        const QStringView childName = readName();
        readElementRest(node.AppendChild(childName), childName, depth + 1);
      } else {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] != u'<') ++pos_;
        const QStringView raw = text_.sliced(start, pos_ - start);
        // Blankness is judged before decoding, so "&#x20;" yields a space while a plain space
        // alone is dropped. Comments split a run: "a<!--x--> <!--y-->b" becomes "ab".
        if (!std::all_of(raw.begin(), raw.end(), isBlank)) text += decode(raw);
      }
    }
    // Around children, the text is whatever stands beside them, without the line breaks and
    // indentation of the layout.
    node.SetText(node.ChildCount() > 0 ? trimBlanks(text) : text);
  }

  QStringView text_;
  qsizetype pos_ = 0;
};
}  // namespace

XmlDocument XmlReader::Read(QStringView text) {
  // The parser and the names it passes around are views into this string, so it must live until
  // Parse returns.
  const QString normalized = normalizeLineEnds(text);
  return Parser(normalized).Parse();
}
