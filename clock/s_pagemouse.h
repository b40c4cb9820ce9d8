#pragma once
// The mouse rules the clock's pages share in screen-saver and wall displays: a click or a
// move ends the display, another button shows the set-up.
class QWidget;

// Running as the screen saver or as a wall display.
bool saverOrWallDisplay();
// Closes the page's window once the handler that asked has returned.
void closeWindowLater(QWidget* page);
// The quit-on-move rule, in a saver or wall display with "quit on move": true when the mouse
// moved more than 4 pixels across since the last move seen (lastx 0: none yet). lastx follows x.
bool quitOnMoveEnds(int& lastx, int x);
// A click on a page in a saver or wall display: the left button ends the display, another
// shows the set-up over the page. False (nothing done) in a normal window.
bool saverOrWallClick(QWidget* page, bool left, QWidget* setUp);
