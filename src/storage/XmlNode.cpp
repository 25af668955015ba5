/*
 * Keeps a tree in which an element owns its children, held in the order they were added. Names
 * pass through SanitizeName both when a node is made and when one is looked up, so a raw name
 * finds the stored form.
 */
#include "storage/XmlNode.h"

namespace {
bool isNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'.' || c == u':' || c == u'_';
}
}  // namespace

XmlNode::XmlNode(QStringView name) : name_(SanitizeName(name)) {}

// The reader bounds the depth of a document, so freeing the children recursively is safe.
XmlNode::~XmlNode() = default;

// Characters are replaced one for one: "2nd item" becomes "2nd_item" and then, for its leading
// digit, "_nd_item". A name already in this form comes back unchanged.
QString XmlNode::SanitizeName(QStringView name) {
  QString result;
  result.reserve(name.size());
  for (QChar c : name) result.append(isNameChar(c.unicode()) ? c : QChar(u'_'));
  if (result.isEmpty()) return QStringLiteral("_");
  // A name may not begin with a digit, "-" or ".": such a file would not read back.
  const char16_t first = result.front().unicode();
  if ((first >= u'0' && first <= u'9') || first == u'-' || first == u'.') result[0] = u'_';
  return result;
}

XmlNode* XmlNode::FindChild(QStringView name) {
  const QString sanitized = SanitizeName(name);
  for (auto& child : children_)
    if (child->name_.compare(sanitized, Qt::CaseInsensitive) == 0) return child.get();
  return nullptr;
}

const XmlNode* XmlNode::FindChild(QStringView name) const {
  return const_cast<XmlNode*>(this)->FindChild(name);
}

XmlNode& XmlNode::EnsureChild(QStringView name) {
  if (XmlNode* existing = FindChild(name)) return *existing;
  return AppendChild(name);
}

XmlNode& XmlNode::AppendChild(QStringView name) {
  // Each node is allocated on its own, so references to earlier children survive growth of the
  // vector.
  children_.push_back(std::make_unique<XmlNode>(name));
  return *children_.back();
}

// index must lie in 0 to ChildCount() - 1; later children move down by one.
void XmlNode::RemoveChild(int index) { children_.erase(children_.begin() + index); }

bool XmlNode::RemoveChild(QStringView name) {
  const QString sanitized = SanitizeName(name);
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->name_.compare(sanitized, Qt::CaseInsensitive) == 0) {
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void XmlNode::ClearChildren() { children_.clear(); }
