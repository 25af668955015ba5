/*
 * Creates and resets a settings document, and searches its prolog for a declaration.
 */
#include "storage/XmlDocument.h"

#include <algorithm>

XmlDocument::XmlDocument(QStringView rootName) : root_(std::make_unique<XmlNode>(rootName)) {}

bool XmlDocument::HasDeclaration() const {
  return std::any_of(prolog_.begin(), prolog_.end(), [](const XmlPrologItem& item) {
    return item.kind == XmlPrologItem::Kind::Declaration;
  });
}

void XmlDocument::Clear(QStringView rootName) {
  prolog_.clear();
  // Destroys the old root, so references obtained from Root() earlier dangle.
  root_ = std::make_unique<XmlNode>(rootName);
}
