#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <future>
#include <thread>

#include "platform/ui/Artwork.h"
#include "platform/ui/DrawnIconEngine.h"
#include "platform/ui/StartUpPreparation.h"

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

TEST(Artwork, ProgramIconDrawsEveryDesktopSize) {
  const QIcon icon = ProgramIcon();
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_GT(Coverage(image), 0.5) << size;
  }
  // The application, the main window and the tray share one icon and its drawings.
  EXPECT_EQ(ProgramIcon().cacheKey(), icon.cacheKey());
}

TEST(DrawnIconEngine, DrawsEachSizeOnceWhenFirstAskedFor) {
  int drawings = 0;
  auto* engine = new DrawnIconEngine([&drawings](int side) {
    ++drawings;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
  });
  const QIcon icon(engine);
  EXPECT_EQ(drawings, 0);
  // The sizes a window and a D-Bus tray icon get: listed, not drawn before they are asked for.
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
  EXPECT_EQ(drawings, 0);

  const QImage small = icon.pixmap(QSize(16, 16)).toImage();
  EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage(), small);
  const QIcon copy = icon;
  EXPECT_EQ(copy.pixmap(QSize(16, 16)).toImage().size(), QSize(16, 16));
  EXPECT_EQ(drawings, 1);

  EXPECT_EQ(icon.pixmap(QSize(48, 32)).size(), QSize(32, 32));  // square, as drawn
  EXPECT_EQ(drawings, 2);
  EXPECT_NE(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage(), small);  // greyed out
  EXPECT_EQ(drawings, 2);
  EXPECT_TRUE(icon.pixmap(QSize(0, 16)).isNull());
  EXPECT_EQ(engine->DrawnCount(), 2);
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

// The picture drawn on the start-up thread is the one the window would draw itself, handed over
// once.
TEST(StartUpPreparation, HandsOverThePictureOnce) {
  StartUpPreparation preparation(QSize(264, 374));
  preparation.ApplicationMade();
  EXPECT_EQ(preparation.TakePicture(), DrawDecorativePicture(QSize(264, 374)));
  EXPECT_TRUE(preparation.TakePicture().isNull());
}

// A start that ends before the application object is made (a second start that hands over, an
// error) neither waits for it nor draws.
TEST(StartUpPreparation, EndsWithoutTheApplicationObject) {
  { StartUpPreparation unused(QSize(264, 374)); }
  StartUpPreparation preparation(QSize(264, 374));
  EXPECT_TRUE(preparation.TakePicture().isNull());
  preparation.ApplicationMade();
  EXPECT_TRUE(preparation.TakePicture().isNull());
}

// fontconfig's first read of its configuration breaks its shared state when two threads make it
// at once: the main thread's windows wait until the start-up thread's read is done.
TEST(StartUpPreparation, ApplicationMadeReturnsOnceTheFontsAreRead) {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<bool> read = false;
  StartUpPreparation preparation(QSize(264, 374), [gate, &read] {
    gate.wait();
    read = true;
  });
  std::thread opener([&open] { open.set_value(); });
  preparation.ApplicationMade();
  EXPECT_TRUE(read);
  opener.join();
}

}  // namespace
