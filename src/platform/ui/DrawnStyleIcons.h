#pragma once

#include <QProxyStyle>

// The desktop's style, with the arrow that a menu bar too narrow for its menus shows drawn in code.
// Qt's own arrow is a picture file, and reading it at the menu bar's making loads every picture
// reader plugin Qt has (JPEG's library with it) at start, though the program reads no picture
// file before its first page. Everything else is the style's own.
class DrawnStyleIcons : public QProxyStyle {
 public:
  DrawnStyleIcons();

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};
