#include "instancelock.h"
#include "platformlog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Locks taken through tryLock, by name.
QHash<QString, std::shared_ptr<InstanceLock::File>>& heldLocks()
{
    static QHash<QString, std::shared_ptr<InstanceLock::File>> held;
    return held;
}

// An existing folder we may keep private files in: a real folder (no symbolic link), ours,
// closed to group and others. A folder of ours with looser rights is tightened.
bool isOwnPrivateDir(const QByteArray& path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

// The folder at path, made when missing; false when the name is taken by anything else.
bool ensurePrivateDir(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnPrivateDir(path);
}

// Names tried under the temporary folder after the usual one ("-1" ... "-n" added).
constexpr int kFallbackNames = 16;

bool usableRuntimeDir(const QByteArray& path)
{
    if (path.isEmpty() || !path.startsWith('/'))
        return false;
    struct stat st{};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

int openLockFile(const QString& path, int flags)
{
    const QByteArray p = QFile::encodeName(path);
    return ::open(p.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

struct flock wholeFile(short type)
{
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fl;
}

} // namespace

bool InstanceLock::validName(const QString& name)
{
    if (name.isEmpty() || name.size() > 100 || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString InstanceLock::privateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (usableRuntimeDir(runtime)) {
        QByteArray dir = runtime;
        while (dir.size() > 1 && dir.endsWith('/'))
            dir.chop(1);
        dir += "/tolvern";
        if (ensurePrivateDir(dir))
            return QFile::decodeName(dir) + QLatin1Char('/');
    }
    // The temporary folder is shared with other users, who may have taken the usual name (a
    // folder of theirs, a link). Every copy of our programs must still meet in one folder:
    // the first name that is already our private folder wins; only when none is, the first
    // name that can be made becomes it.
    QString tmp = QDir::tempPath();   // empty when $TMPDIR names nothing: never the root folder
    if (tmp.isEmpty())
        tmp = QStringLiteral("/tmp");
    const QByteArray usual = QFile::encodeName(tmp) + "/tolvern-" + QByteArray::number(::getuid());
    const auto nameOf = [&usual](int i) { return i == 0 ? usual : usual + '-' + QByteArray::number(i); };
    for (int i = 0; i <= kFallbackNames; ++i)
        if (isOwnPrivateDir(nameOf(i))) {
            if (i > 0)
                qCInfo(lcPlatform) << "private folder: the usual name is taken, using" << nameOf(i);
            return QFile::decodeName(nameOf(i)) + QLatin1Char('/');
        }
    for (int i = 0; i <= kFallbackNames; ++i)
        if (::mkdir(nameOf(i).constData(), 0700) == 0 && isOwnPrivateDir(nameOf(i)))
            return QFile::decodeName(nameOf(i)) + QLatin1Char('/');
    qCWarning(lcPlatform) << "no private folder for locks and sockets under" << QDir::tempPath();
    return QString();
}

QString InstanceLock::lockPath(const QString& name)
{
    if (!validName(name))
        return QString();
    const QString dir = privateFolder();
    if (dir.isEmpty())
        return QString();
    return dir + name + QLatin1Char('.') + QString::number(::getuid()) + QStringLiteral(".lock");
}

InstanceLock::File::File(const QString& path)
{
    if (path.isEmpty())
        return;
    fd_ = openLockFile(path, O_RDWR | O_CREAT);
    if (fd_ < 0)
        return;
    // Open-file-description locks: like flock() they belong to this descriptor (so a second
    // holder in the same process conflicts too), and unlike flock() they can be tested
    // without being taken (see isLocked).
    struct flock fl = wholeFile(F_WRLCK);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        result_ = (err == EAGAIN || err == EACCES) ? Result::heldElsewhere : Result::failed;
        return;
    }
    result_ = Result::acquired;
}

InstanceLock::File::~File()
{
    if (fd_ >= 0)
        ::close(fd_);   // drops the lock; the file stays for the next holder
}

InstanceLock::Result InstanceLock::tryLock(const QString& name)
{
    if (heldLocks().contains(name))
        return Result::acquired;
    auto file = std::make_shared<File>(lockPath(name));
    if (file->result() == Result::acquired)
        heldLocks().insert(name, file);
    return file->result();
}

void InstanceLock::release(const QString& name)
{
    heldLocks().remove(name);
}

bool InstanceLock::isLocked(const QString& name)
{
    const QString path = lockPath(name);
    if (path.isEmpty())
        return false;
    const int fd = openLockFile(path, O_RDONLY);
    if (fd < 0)
        return false;   // no file: nobody ever locked it
    struct flock fl = wholeFile(F_WRLCK);
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}
