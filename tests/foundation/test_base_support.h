#pragma once
// Test helpers for the service object: a private home (XDG folders and temporary folder) per
// test, and access to the object's unexported state.
#include "i_base.h"
#include "savedenv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

// Points the XDG folders and the system temporary folder into a fresh folder for the
// lifetime of the object, and puts the previous values back afterwards.
class ScopedHome {
public:
    ScopedHome()
    {
        root = dir.path() + QLatin1Char('/');
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "data"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "cache"));
        QDir().mkdir(root + "tmp");
        qputenv("TMPDIR", QFile::encodeName(root + "tmp"));
    }
    QString root;   // ends with "/"

private:
    SavedEnv env{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};
    QTemporaryDir dir;
};

struct TosTestAccess {
    static QStringList& settings(Tos& o) { return o.fsettings; }
    static QStringList* lingua(Tos& o) { return o.flingua; }
    static double fdpi(Tos& o) { return o.fdpi; }
    static void setMagnification(Tos& o, double m, double correction)
    {
        o.ffontMagnification = m;
        o.fcorrect = correction;
    }
    static void setPpmm(Tos& o, double ppmm) { o.fppmm = ppmm; }
    static void setApp(Tos& o, const QString& name) { o.fapp = name; }
    static QString appNameOf(const QString& exe) { return Tos::appNameOf(exe); }
    static void reportError(Tos& o, const QString& text) { o.reportError(text); }
    static void setDestroying(Tos& o, bool d) { o.fdestroying = d; }
    static QImage* ebm(Tos& o) { return o.ebm; }
};

// One service object for tests of stateless helpers and number texts.
inline Tos& sharedTos()
{
    static Tos* t = nullptr;
    if (!t) {
        static ScopedHome home;
        t = new Tos();
    }
    return *t;
}

inline QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
