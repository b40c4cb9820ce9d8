#pragma once
// The program's message routines. Every message shows in the program's own modal window;
// a hook set by a test (or a program without a screen) receives the message instead.
#include <QString>
#include <functional>

class QObject;

enum class TmessageKind { info, error, question };

// Returns the answer for questions (true = "Yes"); ignored for the others.
using TmessageHook = std::function<bool(TmessageKind kind, const QString& text)>;

// Installs a hook (an empty one removes it) and returns the previous one.
TmessageHook setMessageHook(TmessageHook hook);

void infoMessage(const QString& text);
void errorMessage(const QString& text);
void classErrorMessage(const QObject* obj, const QString& text);
void classErrorMessage(const char* className, const QString& text);
bool askYesNo(const QString& text);
