#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

// One element of a settings document: a name, a text and child elements, no attributes.
// Names are kept in the form the writer uses: every character outside A-Z, a-z, 0-9, "-", ".",
// ":" and "_" becomes "_", so a name read from a file, a name formed by the program and the name
// written back are always the same text.
class XmlNode {
 public:
  explicit XmlNode(QStringView name);
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  ~XmlNode();

  const QString& Name() const { return name_; }
  const QString& Text() const { return text_; }
  void SetText(const QString& text) { text_ = text; }

  // Stored with a text or with children: what a restore needs before it reads an element.
  bool HasValue() const { return !text_.isEmpty() || !children_.empty(); }

  int ChildCount() const { return static_cast<int>(children_.size()); }
  XmlNode& Child(int index) { return *children_[static_cast<size_t>(index)]; }
  const XmlNode& Child(int index) const { return *children_[static_cast<size_t>(index)]; }

  // The first child of that name; element names of a settings file are matched without regard
  // to case, so a hand-edited file still finds its values.
  XmlNode* FindChild(QStringView name);
  const XmlNode* FindChild(QStringView name) const;
  // The first child of that name, appended as the last child when there is none.
  XmlNode& EnsureChild(QStringView name);
  XmlNode& AppendChild(QStringView name);
  void RemoveChild(int index);
  // Removes the first child of that name; false when there is none.
  bool RemoveChild(QStringView name);
  void ClearChildren();

  // The name as the writer puts it into a file.
  static QString SanitizeName(QStringView name);

 private:
  QString name_;
  QString text_;
  std::vector<std::unique_ptr<XmlNode>> children_;
};
