#include "folders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QString withSlash(QString s)
{
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

// An XDG variable counts only when it holds an absolute path.
QString xdgFolder(const char* var, const char* fallbackUnderHome)
{
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty() && v.startsWith(QLatin1Char('/')))
        return withSlash(QDir::cleanPath(v));
    return folders::homeDir() + QLatin1String(fallbackUnderHome);
}

QString standardFolder(QStandardPaths::StandardLocation loc)
{
    return withSlash(QStandardPaths::writableLocation(loc));
}

}  // namespace

namespace folders {

QString executablePath()
{
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return QString();
    return QFile::decodeName(QByteArray(buf, static_cast<int>(n)));
}

QString homeDir()
{
    QString h = qEnvironmentVariable("HOME");
    if (h.isEmpty()) {
        struct passwd pw, *res = nullptr;
        char buf[4096];
        if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir)
            h = QFile::decodeName(res->pw_dir);
    }
    if (h.isEmpty())
        h = QStringLiteral("/");
    return withSlash(QDir::cleanPath(h));
}

QString dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share/"); }
QString configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config/"); }
QString cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache/"); }

QString specialFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return standardFolder(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL: return standardFolder(QStandardPaths::DocumentsLocation);
    case CSIDL_MYPICTURES: return standardFolder(QStandardPaths::PicturesLocation);
    case CSIDL_STARTUP: return configHome() + QStringLiteral("autostart/");
    case CSIDL_FONTS: return dataHome() + QStringLiteral("fonts/");
    case CSIDL_APPDATA: return configHome();
    case CSIDL_LOCAL_APPDATA: return dataHome();
    case CSIDL_SYSTEM: return QStringLiteral("/usr/bin/");
    case CSIDL_PROGRAM_FILES: return QStringLiteral("/opt/");
    case CSIDL_PROFILE: return homeDir();
    default: return QString();
    }
}

bool ensurePrivateDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(p.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
        return false;
    return true;
}

QString privateTempDir()
{
    static std::mutex m;
    static QString fallback;
    std::lock_guard<std::mutex> lock(m);

    QString sys = QDir::tempPath();
    if (sys.isEmpty())
        sys = QStringLiteral("/tmp");
    const QString usual = withSlash(sys) + QStringLiteral("Tolvern-%1").arg(::geteuid());
    if (ensurePrivateDir(usual))
        return usual + QLatin1Char('/');

    // Somebody else holds the usual name: use a folder of our own for this run.
    if (!fallback.isEmpty() && ensurePrivateDir(fallback))
        return withSlash(fallback);
    QByteArray tmpl = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    if (char* made = ::mkdtemp(tmpl.data())) {
        fallback = QFile::decodeName(made);
        return withSlash(fallback);
    }
    return QString();
}

QString userName()
{
    struct passwd pw, *res = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_name)
        return QFile::decodeName(res->pw_name);
    return qEnvironmentVariable("USER");
}

}  // namespace folders
