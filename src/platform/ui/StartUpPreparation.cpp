#include "platform/ui/StartUpPreparation.h"

#include <utility>

#include "platform/ui/Artwork.h"

#ifdef KORVEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

void ReadFontConfiguration() {
#ifdef KORVEL_HAVE_FONTCONFIG
  FcInit();
#endif
}

StartUpPreparation::StartUpPreparation(QSize pictureSize, std::function<void()> readFonts)
    : worker_([this, pictureSize, readFonts = std::move(readFonts)] {
        Prepare(pictureSize, readFonts);
      }) {}

StartUpPreparation::~StartUpPreparation() { End(); }

void StartUpPreparation::End() {
  {
    const std::lock_guard lock(mutex_);
    dropped_ = true;
  }
  changed_.notify_all();
  Finish();
}

void StartUpPreparation::ApplicationMade() {
  std::unique_lock lock(mutex_);
  applicationMade_ = true;
  changed_.notify_all();
  // Two first reads at once, this thread's for the window's first text and the start-up thread's,
  // leave fontconfig's shared state broken: a start that hangs or crashes before any window.
  changed_.wait(lock, [this] { return fontsRead_; });
}

QImage StartUpPreparation::TakePicture() {
  {
    const std::lock_guard lock(mutex_);
    if (!applicationMade_) dropped_ = true;
  }
  changed_.notify_all();
  Finish();
  return std::exchange(picture_, QImage());
}

void StartUpPreparation::Finish() {
  if (worker_.joinable()) worker_.join();
}

void StartUpPreparation::Prepare(QSize pictureSize, const std::function<void()>& readFonts) {
  // On X11 and Wayland the first text of a window makes fontconfig read its configuration (some
  // sixty files) and the caches of every font folder: several milliseconds that the window would
  // wait for. Read here, it is ready when Qt asks: fontconfig keeps one for the whole process,
  // and the main thread waits for it before it makes any window.
  //
  // This reads the environment (fontconfig's folders) while the application object is made. The
  // only change Qt makes to the environment then is the removal of DESKTOP_STARTUP_ID, which
  // glibc makes by moving entries within the same table: a reader meets a valid entry or the end,
  // never freed memory. The program sets its own variables before this thread starts.
  readFonts();
  {
    std::unique_lock lock(mutex_);
    fontsRead_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return applicationMade_ || dropped_; });
    if (dropped_) return;
  }
  picture_ = DrawDecorativePicture(pictureSize);
}
