#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "storage/XmlNode.h"

// What stands before the root element of a settings file. It is carried along unchanged and
// written back in the order read.
struct XmlPrologItem {
  enum class Kind { Declaration, Comment, ProcessingInstruction, DocumentType };
  Kind kind = Kind::Comment;
  // Comment: the text between "<!--" and "-->". Processing instruction: the text between "<?"
  // and "?>". Document type: the text between "<!DOCTYPE" and its closing ">".
  QString text;
  // Declaration only: its pseudo-attributes as read, absent when the file had none.
  std::optional<QString> version;
  std::optional<QString> encoding;
  std::optional<QString> standalone;
};

// A settings document in memory: prolog and root element.
class XmlDocument {
 public:
  explicit XmlDocument(QStringView rootName = u"Configuration");
  XmlDocument(XmlDocument&&) noexcept = default;
  XmlDocument& operator=(XmlDocument&&) noexcept = default;

  std::vector<XmlPrologItem>& Prolog() { return prolog_; }
  const std::vector<XmlPrologItem>& Prolog() const { return prolog_; }
  bool HasDeclaration() const;

  XmlNode& Root() { return *root_; }
  const XmlNode& Root() const { return *root_; }

  // No prolog, and a root element of that name without text or children.
  void Clear(QStringView rootName);

 private:
  std::vector<XmlPrologItem> prolog_;
  std::unique_ptr<XmlNode> root_;
};
