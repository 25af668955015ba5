#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

#include "monitor/RtfPageView.h"

// The corpus pages in tests/data/rtf/corpus/, shown in the page view as the wall shows them.

// The page view showing a corpus page, and what it shows.
struct ShownPage {
  std::unique_ptr<RtfPageView> view;
  QImage image;
};

// Shows the page (its name without .rtf) at 1920x1080, black, text in white, once its pictures
// are decoded. With KORVEL_RTF_RENDER_DIR set the render is saved there as <name>.png, to be
// looked at beside the word processor's own.
ShownPage ShowCorpusPage(const QString& name);
// The same for any page file, saved as <its name>.png.
ShownPage ShowPageFile(const QString& path);

// Where the text is shown in the view, in viewport pixels: from the start of its first match to
// the end of that match's line.
QRectF RectOfText(RtfPageView& view, const QString& text);

// How many pixels of the image inside area pass test.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test);
