// Feeds arbitrary bytes to the metafile drawing, through the page's picture decoding: it must
// neither crash, hang nor leak.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>

#include "pages/RtfPicture.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Text needs fonts, and fonts a GUI application; the offscreen platform needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RtfPicture picture;
  picture.data = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
  // An enhanced metafile starts with its header record, type 1 in 32 bits; a Windows metafile's
  // header has its own size in the second 16-bit word.
  const bool enhanced = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
  picture.format =
      enhanced ? RtfPicture::Format::EnhancedMetafile : RtfPicture::Format::WindowsMetafile;
  picture.goalWidth = 4800;  // 320 x 240 pixels, as a logo on a page
  picture.goalHeight = 3600;
  qint64 budget = RtfPicture::kMaxDocumentPixels;
  const QImage image = DecodeRtfPicture(picture, budget);
  (void)image.isNull();
  return 0;
}
