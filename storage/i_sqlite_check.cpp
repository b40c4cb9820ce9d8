// Opening per-user data with a check: a damaged or wrong file is moved aside, never deleted,
// and a fresh database takes its place, so the program goes on with its defaults.
#include "i_sqlite.h"
#include "storagelog.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int liteCORRUPT = 11;
constexpr int liteNOTADB = 26;

// The side files SQLite keeps beside a database; a journal left beside a fresh database would
// be played back into it.
const char* const sideSuffixes[] = {"-journal", "-wal", "-shm"};

bool anyExists(const QString& name)
{
    if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
        return true;
    for (const char* suffix : sideSuffixes)
        if (QFileInfo::exists(name + QLatin1String(suffix)))
            return true;
    return false;
}

// "<filename>.damaged-YYYYMMDD-HHMMSS", with "-2", "-3"... when that (or a side file of it) is taken.
QString asideName(const QString& filename)
{
    const QString base = filename + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; anyExists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Renames a file or folder; never replaces what is at the target.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: check first.
    return !QFileInfo::exists(to) && !QFileInfo(to).isSymLink() && ::rename(a.constData(), b.constData()) == 0;
}

// Which file a name stands for (the entry itself, not a link's target); none when nothing is there.
struct TfileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const TfileId&) const = default;
};

TfileId fileId(const QString& name)
{
    struct stat st;
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

// Held while a file judged unusable is set aside and a fresh one made: another program that
// judged the same file waits, then finds the fresh one. A lock on the folder leaves no file
// behind; a folder that takes no lock is done without one.
class TfolderLock {
public:
    explicit TfolderLock(const QString& filename)
        : fd(::open(QFile::encodeName(QFileInfo(filename).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TfolderLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TfolderLock(const TfolderLock&) = delete;
    TfolderLock& operator=(const TfolderLock&) = delete;

private:
    int fd;
};

// Where another program set the file aside: the "<filename>.damaged-..." that is the file judged.
QString asideOf(const QString& filename, const TfileId& judged)
{
    const QFileInfo info(filename);
    const QStringList names = QDir(info.absolutePath())
                                  .entryList({info.fileName() + QStringLiteral(".damaged-*")},
                                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString full = QDir(info.path()).filePath(name);
        if (fileId(full) == judged)
            return full;
    }
    return QString();
}

// No file, or an empty one: SQLite makes a fresh database of either.
bool isFresh(const QString& name)
{
    const QFileInfo info(name);
    return (!info.exists() && !info.isSymLink()) || (info.isFile() && info.size() == 0);
}

bool isDamage(int code)
{
    return code == liteCORRUPT || code == liteNOTADB;
}

QString codeText(int code)
{
    if (code == liteNOTADB)
        return QStringLiteral("it is not a database");
    if (code == liteCORRUPT)
        return QStringLiteral("it is damaged");
    return TsqlBase::errorMessage(code);
}

}   // namespace

std::function<void(const QString& filename)> openCheckedJudged;

QString heldFileMessage(const QString& filename)
{
    return QStringLiteral("The database \"") + filename
        + QStringLiteral("\" is in use by another program. The program goes on with its defaults until it is "
                         "free; changes made meanwhile are not saved.");
}

// The check of an open connection: the problem found, empty when none. damaged tells whether
// the problem lies in the file (else the check could not run, e.g. the file is locked).
static QString checkOpen(TliteDB& db, const std::vector<TliteExpectedTable>& expected, bool& damaged,
                         const std::function<sqlite3_stmt*(const QString&)>& select)
{
    damaged = false;
    sqlite3_stmt* st = select(QStringLiteral("PRAGMA quick_check"));
    if (!st) {
        int code = sqlBase->SQLite3_ErrCode(db.db()) & 0xff;
        damaged = isDamage(code);
        return QStringLiteral("the check could not run: ") + codeText(code);
    }
    QStringList rows;
    while (db.getnext(st))
        rows << db.getstr(st, 0);
    int code = db.lastGetNext & 0xff;
    db.finish(st);
    if (code != sqlDONE) {
        damaged = isDamage(code);
        return damaged ? codeText(code) : QStringLiteral("the check could not run: ") + codeText(code);
    }
    if (rows != QStringList{QStringLiteral("ok")}) {
        damaged = true;
        return QStringLiteral("it is damaged: ") + rows.value(0);
    }
    for (const TliteExpectedTable& table : expected) {
        st = select(QStringLiteral("PRAGMA table_info(") + TsqlBase::quoteName(table.name) + QLatin1Char(')'));
        if (!st) {
            code = sqlBase->SQLite3_ErrCode(db.db()) & 0xff;
            damaged = isDamage(code);
            return QStringLiteral("the table \"") + table.name + QStringLiteral("\" could not be read: ") + codeText(code);
        }
        QStringList have;
        while (db.getnext(st))
            have << db.getstr(st, 1);
        db.finish(st);
        if (have.isEmpty())
            continue;   // absent: the program makes it
        for (const QString& column : table.columns)
            if (!have.contains(column, Qt::CaseInsensitive)) {
                damaged = true;
                return QStringLiteral("the table \"") + table.name + QStringLiteral("\" has no column \"") + column
                    + QLatin1Char('"');
            }
    }
    return QString();
}

QString checkDatabase(TliteDB& db, const std::vector<TliteExpectedTable>& expected)
{
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    if (!db.valid())
        return codeText(db.openError() == sqlOK ? sqlERROR : db.openError());
    // A failure here is the finding, not an error to show.
    auto shown = std::exchange(db.onError, [](TliteDB*) {});
    bool damaged = false;
    const QString problem = checkOpen(db, expected, damaged, [&db](const QString& sql) { return db.start(sql); });
    db.onError = std::move(shown);
    return problem;
}

TliteCheckResult openChecked(TliteDB& db, const QString& filename, const std::vector<TliteExpectedTable>& expected,
                             const QString& freshMeans, const TliteFreshFill& fill)
{
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    TliteCheckResult r;
    db.close();
    if (filename.isEmpty()) {
        r.problem = QStringLiteral("no file name");
        return r;
    }
    if (isFresh(filename)) {
        if (openCheckedJudged)
            openCheckedJudged(filename);
        const TfolderLock folder(filename);
        // Looked at again under the lock: another program may have made and filled it meanwhile.
        if (isFresh(filename) && db.open(filename, TliteOpen::normal)) {
            r.opened = true;
            const QString means = fill ? fill(db) : QString();
            if (!means.isEmpty()) {
                r.message = QStringLiteral("The database \"") + filename + QStringLiteral("\" was made afresh: ") + means
                    + QLatin1Char('.');
                qCWarning(lcStorage).noquote() << r.message;
            }
            return r;
        }
    }
    const QFileInfo info(filename);
    // The file the check reads: another program starting at once may set it aside meanwhile.
    const TfileId judged = fileId(filename);
    bool damaged = false;
    if (info.exists() && !info.isFile()) {
        damaged = true;
        r.problem = info.isDir() ? QStringLiteral("it is a folder") : QStringLiteral("it is not a plain file");
    } else if (!db.open(filename, TliteOpen::normal)) {
        if (!sqlBase || !sqlBase->loaded()) {
            r.problem = sqlBase ? sqlBase->loadError() : QStringLiteral("the SQLite library is missing");
            qCWarning(lcStorage).noquote() << "The database" << filename << "could not be opened:" << r.problem;
            return r;   // the missing library was reported when it was looked for
        }
        damaged = isDamage(db.openError());
        r.problem = codeText(db.openError());
    } else {
        // Unreported statements: a failure here is the finding, not an error to show.
        r.problem = checkOpen(db, expected, damaged, [&db](const QString& sql) { return db.startSelect(sql); });
        if (r.problem.isEmpty()) {
            r.opened = true;
            return r;
        }
        if (!damaged) {
            // Not the file's fault (locked by another program, out of memory): keep it as it is.
            qCInfo(lcStorage).noquote() << "The database" << filename << "was not checked:" << r.problem;
            r.problem.clear();
            r.opened = true;
            return r;
        }
        db.close();
    }

    if (!damaged) {
        // Held by another program: the file is as good as ever, and opened at the first write.
        r.held = db.held();
        r.message = r.held ? heldFileMessage(filename)
                           : QStringLiteral("The database \"") + filename + QStringLiteral("\" could not be opened (")
                + r.problem + QStringLiteral("). The program goes on without it.");
        qCWarning(lcStorage).noquote() << r.message;
        return r;
    }

    if (openCheckedJudged)
        openCheckedJudged(filename);
    const TfolderLock folder(filename);
    // What the fresh file means to the user: what fill made of it, else freshMeans.
    const auto meaning = [&] {
        const QString means = fill ? fill(db) : QString();
        const QString said = means.isEmpty() ? freshMeans : means;
        return said.isEmpty() ? QString() : QStringLiteral(": ") + said;
    };
    const auto replacedMessage = [&](const QString& aside, const QString& means) {
        return QStringLiteral("The database \"") + filename + QStringLiteral("\" could not be used (") + r.problem
            + QStringLiteral("). It was kept as \"") + aside + QStringLiteral("\", and a new one was made in its place")
            + means + QLatin1Char('.');
    };
    if (judged.exists && fileId(filename) != judged) {
        // Set aside by another program, which made the fresh file now there: that one is used,
        // and nothing is set aside again.
        if (!db.open(filename, TliteOpen::normal)) {
            r.message = QStringLiteral("The database \"") + filename + QStringLiteral("\" could not be used (")
                + r.problem + QStringLiteral("), and the new one another program made could not be opened: ")
                + codeText(db.openError()) + QStringLiteral(". The program goes on without it.");
            qCWarning(lcStorage).noquote() << r.message;
            return r;
        }
        r.opened = true;
        r.replaced = true;
        r.movedTo = asideOf(filename, judged);
        const QString means = meaning();
        r.message = r.movedTo.isEmpty()
            ? QStringLiteral("The database \"") + filename + QStringLiteral("\" could not be used (") + r.problem
                + QStringLiteral("). Another program moved it aside and made a new one in its place") + means
                + QLatin1Char('.')
            : replacedMessage(r.movedTo, means);
        qCWarning(lcStorage).noquote() << r.message;
        return r;
    }

    const QString aside = asideName(filename);
    if (!renameNoReplace(filename, aside)) {
        r.message = QStringLiteral("The database \"") + filename + QStringLiteral("\" could not be used (") + r.problem
            + QStringLiteral("), and it could not be moved aside: ") + QString::fromLocal8Bit(std::strerror(errno))
            + QStringLiteral(". The program goes on without it.");
        qCWarning(lcStorage).noquote() << r.message;
        return r;
    }
    r.movedTo = aside;
    for (const char* suffix : sideSuffixes) {
        const QString side = filename + QLatin1String(suffix);
        if ((QFileInfo::exists(side) || QFileInfo(side).isSymLink())
            && !renameNoReplace(side, aside + QLatin1String(suffix))) {
            // A journal left behind would be played back into the fresh database.
            r.message = QStringLiteral("The database \"") + filename + QStringLiteral("\" could not be used (")
                + r.problem + QStringLiteral("). It was moved to \"") + aside + QStringLiteral("\", but its journal \"")
                + side + QStringLiteral("\" could not be moved. The program goes on without it.");
            qCWarning(lcStorage).noquote() << r.message;
            return r;
        }
    }
    if (!db.open(filename, TliteOpen::normal)) {
        r.message = QStringLiteral("The database \"") + filename + QStringLiteral("\" could not be used (") + r.problem
            + QStringLiteral("). It was moved to \"") + aside + QStringLiteral("\", but no new one could be made: ")
            + codeText(db.openError()) + QStringLiteral(". The program goes on without it.");
        qCWarning(lcStorage).noquote() << r.message;
        return r;
    }
    r.opened = true;
    r.replaced = true;
    r.message = replacedMessage(aside, meaning());
    qCWarning(lcStorage).noquote() << r.message;
    return r;
}
