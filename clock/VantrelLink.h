#pragma once
// Finding and stopping a running wallpaper program from another program of the same user (the
// clock's options page, tests). The wallpaper program listens on a per-user local socket named
// after its form class; the stop request is the message WM_USER on it.
#include <QString>

// The name the running wallpaper program is found by.
inline const QString vantrelClassName = QStringLiteral("TVantrelForm");

// Whether a wallpaper program runs for this user.
bool vantrelRunning(int timeoutMs = 1000);
// Asks the running wallpaper program to end and waits until it has put the previous background
// back and stopped listening. False when none runs or it did not answer in time.
bool stopVantrel(int timeoutMs = 5000);
