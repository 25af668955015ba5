#pragma once

#include <QImage>
#include <QSize>
#include <condition_variable>
#include <mutex>
#include <thread>

// Work that the main window waits for and that needs no window: reading the font configuration
// (which the window's first text waits for) and drawing the decorative picture. It runs on a
// thread of its own, on the second processor, while the main thread makes the application object
// and the window's controls; the thread ends when it is done.
//
// Make it before the application object, call ApplicationMade() right after that (painting asks
// the application for its default font), and take the picture when the window needs it.
class StartUpPreparation {
 public:
  explicit StartUpPreparation(QSize pictureSize);
  ~StartUpPreparation();  // drops what was not taken and waits for the thread
  StartUpPreparation(const StartUpPreparation&) = delete;
  StartUpPreparation& operator=(const StartUpPreparation&) = delete;

  void ApplicationMade();
  // Waits for the work and hands over the picture; a null image when the application was never
  // made, and at a second call.
  QImage TakePicture();

 private:
  // Runs on the thread.
  void Prepare(QSize pictureSize);
  void Finish();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool applicationMade_ = false;
  bool dropped_ = false;
  QImage picture_;
  std::thread worker_;  // last: it starts when everything above is there
};
