#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

// The program's pictures, drawn in code so that they stay sharp at every size and need no files.

// The program icon (window and tray): a wall monitor showing a ride list, in taxi yellow and
// black, hand-tuned for 16, 22, 24, 32, 48, 64, 128 and 256 pixels and drawn at any size. Every
// call returns the same icon, which draws a size when it is first asked for.
QIcon ProgramIcon();

// The three 16 x 16 menu pictures, by their place in the main window's picture list.
QPixmap ScreenPicture();      // 0: a screen (tray icon, "TV Monitor")
QPixmap InfoScreenPicture();  // 1: a screen with an information mark ("Details")
QPixmap StopPicture();        // 2: a stop sign ("Afsluiten", "Toepassing verbergen")

// The same pictures at other sizes, for screens with more dots per inch.
QPixmap ScreenPicture(int size);
QPixmap InfoScreenPicture(int size);
QPixmap StopPicture(int size);

// The decorative picture beside the settings: a taxi in a calm night city, drawn for the given
// size (it is shown stretched over the right edge of the settings page).
QPixmap DecorativePicture(QSize size);
// The same as an image, which any thread may draw (it uses no font).
QImage DrawDecorativePicture(QSize size);
