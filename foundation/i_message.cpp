#include "i_message.h"
#include <QObject>
#include <QMetaObject>
#include <cstdio>

namespace {
TmessageHook& hookRef()
{
    static TmessageHook hook;
    return hook;
}

bool deliver(TmessageKind kind, const QString& text)
{
    if (hookRef())
        return hookRef()(kind, text);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return false;
}
}

TmessageHook setMessageHook(TmessageHook hook)
{
    TmessageHook old = std::move(hookRef());
    hookRef() = std::move(hook);
    return old;
}

void infoMessage(const QString& text) { deliver(TmessageKind::info, text); }
void errorMessage(const QString& text) { deliver(TmessageKind::error, text); }
void classErrorMessage(const QObject* obj, const QString& text)
{
    errorMessage(QString::fromLatin1(obj ? obj->metaObject()->className() : "") + QLatin1Char(' ') + text);
}
void classErrorMessage(const char* className, const QString& text)
{
    errorMessage(QString::fromLatin1(className) + QLatin1Char(' ') + text);
}
bool askYesNo(const QString& text) { return deliver(TmessageKind::question, text); }
