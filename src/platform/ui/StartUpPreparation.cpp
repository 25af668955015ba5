#include "platform/ui/StartUpPreparation.h"

#include <utility>

#include "platform/ui/Artwork.h"

#ifdef KORVEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

StartUpPreparation::StartUpPreparation(QSize pictureSize)
    : worker_([this, pictureSize] { Prepare(pictureSize); }) {}

StartUpPreparation::~StartUpPreparation() {
  {
    const std::lock_guard lock(mutex_);
    dropped_ = true;
  }
  changed_.notify_all();
  Finish();
}

void StartUpPreparation::ApplicationMade() {
  {
    const std::lock_guard lock(mutex_);
    applicationMade_ = true;
  }
  changed_.notify_all();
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

void StartUpPreparation::Prepare(QSize pictureSize) {
#ifdef KORVEL_HAVE_FONTCONFIG
  // On X11 and Wayland the first text of a window makes fontconfig read its configuration (some
  // sixty files) and the caches of every font folder: several milliseconds that the window would
  // wait for. Read here, it is ready when Qt asks: fontconfig keeps one for the whole process.
  //
  // This reads the environment (fontconfig's folders) while the application object is made. The
  // only change Qt makes to the environment then is the removal of DESKTOP_STARTUP_ID, which
  // glibc makes by moving entries within the same table: a reader meets a valid entry or the end,
  // never freed memory. The program sets its own variables before this thread starts.
  FcInit();
#endif
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return applicationMade_ || dropped_; });
    if (dropped_) return;
  }
  picture_ = DrawDecorativePicture(pictureSize);
}
