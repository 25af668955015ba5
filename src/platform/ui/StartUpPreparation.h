#pragma once

#include <QImage>
#include <QSize>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Reads fontconfig's configuration and the caches of every font folder (where the program has
// fontconfig): what a window's first text would otherwise wait for.
void ReadFontConfiguration();

// Work that the main window waits for and that needs no window: reading the font configuration
// (which the window's first text waits for) and drawing the decorative picture. It runs on a
// thread of its own, on the second processor, while the main thread makes the application object
// and the window's controls; the thread ends when it is done.
//
// Make it before the application object, call ApplicationMade() right after that (painting asks
// the application for its default font), and take the picture when the window needs it.
class StartUpPreparation {
 public:
  explicit StartUpPreparation(QSize pictureSize,
                              std::function<void()> readFonts = ReadFontConfiguration);
  ~StartUpPreparation();  // calls End()
  StartUpPreparation(const StartUpPreparation&) = delete;
  StartUpPreparation& operator=(const StartUpPreparation&) = delete;

  // Returns once the font configuration has been read: fontconfig's first read of it is not safe
  // from two threads at once, and the first text of a window starts one if none is done.
  void ApplicationMade();
  // Waits for the work and hands over the picture; a null image when the application was never
  // made, and at a second call.
  QImage TakePicture();
  // Drops what was not taken and waits for the thread. The picture is painted with the
  // application's help (Qt fills gradients on its global thread pool): call this before the
  // application object is destroyed, on every way out of main().
  void End();

 private:
  // Runs on the thread.
  void Prepare(QSize pictureSize, const std::function<void()>& readFonts);
  void Finish();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool fontsRead_ = false;
  bool applicationMade_ = false;
  bool dropped_ = false;
  QImage picture_;
  std::thread worker_;  // last: it starts when everything above is there
};
