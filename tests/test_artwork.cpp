#include <gtest/gtest.h>

#include <QImage>

#include "ui/Artwork.h"

namespace {

// Share of pixels that are not fully transparent.
double Coverage(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) opaque += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
  }
  return static_cast<double>(opaque) / (argb.width() * argb.height());
}

TEST(Artwork, ProgramIconHasTheThreeDesktopSizes) {
  const QIcon icon = ProgramIcon();
  // What a window hands to the desktop: no more than these, each drawn for its size.
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
  for (int size : {16, 22, 24, 32, 48}) {
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_GT(Coverage(image), 0.5) << size;
  }
  // The application, the main window and the tray share one icon and its drawings.
  EXPECT_EQ(ProgramIcon().cacheKey(), icon.cacheKey());
}

TEST(Artwork, MenuPicturesAreSixteenPixelsAndDistinct) {
  const QImage screen = ScreenPicture().toImage();
  const QImage info = InfoScreenPicture().toImage();
  const QImage stop = StopPicture().toImage();
  for (const QImage& image : {screen, info, stop}) {
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_GT(Coverage(image), 0.5);
  }
  EXPECT_NE(screen, info);
  EXPECT_NE(screen, stop);
  EXPECT_NE(info, stop);
}

TEST(Artwork, PicturesAreTheSameEveryTime) {
  EXPECT_EQ(StopPicture(48).toImage(), StopPicture(48).toImage());
  EXPECT_EQ(DecorativePicture(QSize(264, 374)).toImage(),
            DecorativePicture(QSize(264, 374)).toImage());
}

TEST(Artwork, DecorativePictureFillsWhateverSizeItIsGiven) {
  for (const QSize size : {QSize(264, 374), QSize(264, 600), QSize(40, 30), QSize(1, 1)}) {
    const QPixmap picture = DecorativePicture(size);
    EXPECT_EQ(picture.size(), size);
    EXPECT_EQ(Coverage(picture.toImage()), 1.0);
  }
  EXPECT_TRUE(DecorativePicture(QSize(0, 374)).isNull());
}

}  // namespace
