#pragma once
// Set-up shared by the fuzz targets that need the service object: a GUI application, a
// private folder standing in for the user's, and no message windows.
#include "i_base.h"
#include "i_message.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

inline QTemporaryDir* fuzzServiceSetUp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir dir;
    // nothing of the service object's reaches the user's own folders
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(v, QFile::encodeName(dir.path()).constData(), 1);
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    setMessageHook([](TmessageKind, const QString&) { return false; });
    if (!os)
        os = new Tos();
    return &dir;
}

// The input as text (UTF-8, broken sequences replaced), with the service object set up.
inline QString fuzzText(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = fuzzServiceSetUp();
    (void)dir;
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
