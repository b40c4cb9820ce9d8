// Files, folders, paths and temporary names.
#include "i_base.h"
#include "i_base_internal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace base_internal;

namespace {

const QLatin1Char slash('/');

// Encodes a name with QFile::encodeName into the bytes the POSIX calls in this file take.
QByteArray nativeName(const QString& name) { return QFile::encodeName(name); }

// A name is taken when anything sits there, a dangling link included.
bool taken(const QString& name)
{
    // lstat does not follow links, so a link whose target is gone still counts as taken.
    struct stat st;
    return ::lstat(nativeName(name).constData(), &st) == 0;
}

QString withSlash(const QString& dir)
{
    QString d = dir;
    Tos::appendBackslash(d);
    return d;
}

// Local time of a file's last write as a date-time, at two-second precision.
TDateTime lastWrite(const QString& filename)
{
    const QFileInfo fi(filename);
    // Anything other than a regular file gives 0.
    if (!fi.isFile())
        return 0;
    const QDateTime t = fi.lastModified();
    // Adding the offset from UTC turns the time into local seconds.
    qint64 secs = t.toSecsSinceEpoch() + t.offsetFromUtc();
    // Rounds down to an even second, also for times before the epoch. 7 becomes 6, and -3 becomes
    // -4 because ((-3 % 2) + 2) % 2 is 1.
    secs -= ((secs % 2) + 2) % 2;
    // The seconds become days, at 86400 to a day, added to an offset of 25569 days.
    return 25569.0 + static_cast<double>(secs) / 86400.0;
}

}  // namespace

namespace base_internal {

bool makeUserDir(const QString& dir)
{
    QString path = dir;
    // Trailing slashes are removed, but "/" itself stays.
    while (path.size() > 1 && path.endsWith(slash))
        path.chop(1);
    QStringList missing;
    // Walks up from the deepest folder, collecting each one that does not exist. It stops at an
    // existing folder, at the root, or at a name with no slash. For "/a/b/c" with only /a present,
    // missing becomes "/a/b" then "/a/b/c".
    while (!path.isEmpty() && path != QLatin1String("/") && !Tos::DirectoryExists(path)) {
        missing.prepend(path);
        const qsizetype cut = path.lastIndexOf(slash);
        if (cut < 0)
            break;
        path.truncate(cut == 0 ? 1 : cut);
    }
    // Folders are made parent first, with mode 0700. A failed mkdir is forgiven when the folder
    // exists anyway, for instance when another process made it in between.
    for (const QString& m : missing)
        if (::mkdir(nativeName(m).constData(), 0700) != 0 && !Tos::DirectoryExists(m))
            return false;
    return true;
}

}  // namespace base_internal

// ---- paths and folders ----

bool Tos::FileExists(const QString& FileName)
{
    // Only a regular file counts, never a folder.
    return !FileName.isEmpty() && QFileInfo(FileName).isFile();
}

bool Tos::DirectoryExists(const QString& Dir)
{
    if (Dir.isEmpty())
        return false;
    QString d = Dir;
    // A single trailing slash is removed so "/tmp/" tests as "/tmp"; the root "/" is kept as it
    // is.
    if (d.size() > 1 && d.endsWith(slash))
        d.chop(1);
    return QFileInfo(d).isDir();
}

QString Tos::ExtractFilePath(const QString& FileName)
{
    const qsizetype i = FileName.lastIndexOf(slash);
    // The folder part keeps its trailing slash: "/a/b.txt" gives "/a/". A name with no slash is
    // returned whole, not as an empty folder.
    return i < 0 ? FileName : FileName.left(i + 1);
}

QString Tos::ExtractFileName(const QString& FileName)
{
    const qsizetype i = FileName.lastIndexOf(slash);
    return i < 0 ? FileName : FileName.mid(i + 1);
}

QString Tos::ExtractFilePrefix(const QString& FileName)
{
    const QString name = ExtractFileName(FileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last dot splits the name from the extension, so "a.tar.gz" gives "a.tar". A name without
    // a dot comes back whole.
    return dot < 0 ? name : name.left(dot);
}

QString Tos::ExtractFileExt(const QString& FileName)
{
    // Only a dot in the file's own name counts, never one in a folder name.
    const QString name = ExtractFileName(FileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is returned lowercased and without the dot: "Map.PNG" gives "png".
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

void Tos::appendBackslash(QString& dir)
{
    // An empty name stays empty: it must not turn into the root.
    if (!dir.isEmpty() && !dir.endsWith(slash))
        dir += slash;
}

bool Tos::MakeDirectory(const QString& Dir)
{
    // An empty name means there is nothing to make, and it counts as success.
    if (Dir.isEmpty())
        return true;
    QString d = Dir;
    if (d.endsWith(slash))
        d.chop(1);
    if (d.isEmpty() || DirectoryExists(d))
        return true;
    // Each step makes the parent first, by recursion. "/a/b/" becomes "/a/b", whose parent "/a/"
    // is made before it; that in turn asks for "/", which chops to empty and returns true.
    const QString parent = ExtractFilePath(d);
    if (parent == d)
        return true;   // a bare name: nothing to create
    if (!MakeDirectory(parent))
        return false;
    // A failed mkdir still counts as success if the folder exists now.
    return QDir().mkdir(d) || DirectoryExists(d);
}

bool Tos::ValidFilename(const QString& Filename, bool NewDirAllowed)
{
    if (Filename.isEmpty())
        return false;
    for (QChar c : Filename) {
        const ushort u = c.unicode();
        if (u > 255)
            continue;
        if (u < 32 || u == '"' || u == '*' || u == '\\' || u == '<' || u == '>' || u == '?' || u == '|')
            return false;
    }
    const QString folder = ExtractFilePath(Filename);
    // The name's folder must already exist, or it may be created when NewDirAllowed is set.
    // Creating it is a side effect of this check.
    if (DirectoryExists(folder))
        return true;
    return NewDirAllowed && MakeDirectory(folder);
}

bool Tos::checkpath(QString& filename) { return checkpath(QString(), filename); }

bool Tos::checkpath(const QString& refname, QString& filename)
{
    static const QString pPath = QStringLiteral("<path>");
    static const QString pData = QStringLiteral("<my data>");
    static const QString pRoot = QStringLiteral("<root>");
    static const QString pParent = QStringLiteral("<root parent>");

    QString full;
    // A placeholder at the start is replaced by a folder: <path> by the folder of refname (nothing
    // when refname is empty), <my data> by defaultDataDir, <root> by fbasedir, and <root parent>
    // by parentdir. For example, "<root>maps/x.map" with fbasedir "/opt/app/" becomes
    // "/opt/app/maps/x.map".
    if (filename.startsWith(pPath)) {
        full = (refname.isEmpty() ? QString() : ExtractFilePath(refname)) + filename.mid(pPath.size());
    } else if (filename.startsWith(pData)) {
        // defaultDataDir is worked out on first use and then kept, so later calls and
        // checkPathReverse see it.
        if (defaultDataDir.isEmpty())
            defaultDataDir = LocationOf(CSIDL_PERSONAL) + wd(QStringLiteral("general"), QStringLiteral("My Maps")) + slash;
        full = defaultDataDir + filename.mid(pData.size());
    } else if (filename.startsWith(pRoot)) {
        full = fbasedir + filename.mid(pRoot.size());
    } else if (filename.startsWith(pParent)) {
        full = parentdir + filename.mid(pParent.size());
    } else {
        // Without a placeholder, the name is tried as given and then under fbasedir. filename
        // changes only when the second try finds a file.
        if (FileExists(filename))
            return true;
        if (FileExists(fbasedir + filename)) {
            filename = fbasedir + filename;
            return true;
        }
        return false;
    }
    // With a placeholder, filename is always rewritten, even when no file exists there. The result
    // reports whether one does.
    filename = full;
    return FileExists(filename);
}

QString Tos::checkPathReverse(const QString& filename) const { return checkPathReverse(QString(), filename); }

QString Tos::checkPathReverse(const QString& refname, const QString& filename) const
{
    // File names on this system are case-sensitive, so the folders are compared exactly.
    auto under = [&filename](const QString& folder) { return !folder.isEmpty() && filename.startsWith(folder); };
    // Tries the folders in a fixed order and takes the first one that is a prefix of filename:
    // refname's folder, defaultDataDir, fbasedir, then parentdir. A path under both fbasedir and
    // parentdir therefore gets the <root> form. An empty folder never matches, so defaultDataDir
    // is used only once checkpath has set it.
    if (!refname.isEmpty()) {
        const QString folder = ExtractFilePath(refname);
        if (under(folder))
            return QStringLiteral("<path>") + filename.mid(folder.size());
    }
    if (under(defaultDataDir))
        return QStringLiteral("<my data>") + filename.mid(defaultDataDir.size());
    if (under(fbasedir))
        return QStringLiteral("<root>") + filename.mid(fbasedir.size());
    if (under(parentdir))
        return QStringLiteral("<root parent>") + filename.mid(parentdir.size());
    return filename;
}

// ---- whole files ----

namespace {
QString crlfLines(const QStringList& lines)
{
    QString r;
    // Every line, the last one included, is followed by "\r\n".
    for (const QString& l : lines)
        r += l + QStringLiteral("\r\n");
    return r;
}
}  // namespace

QString Tos::ReadTextFile(const QString& filename)
{
    QStringList lines;
    int coding = 0;
    // A missing or unreadable file gives an empty string, the same as an empty file does.
    if (!FileExists(filename) || !loadLines(filename, lines, coding))
        return QString();
    return crlfLines(lines);
}

QString Tos::ReadTextFile(const QString& filename, qint64 maxBytes, bool& tooLarge)
{
    tooLarge = false;
    QFile f(filename);
    if (!FileExists(filename) || !f.open(QIODevice::ReadOnly))
        return QString();
    // read one byte past the limit: a pipe or device reports no size of its own
    const QByteArray bytes = f.read(std::max<qint64>(0, maxBytes) + 1);
    if (bytes.size() > maxBytes) {
        tooLarge = true;
        return QString();
    }
    int coding = 0;
    return crlfLines(splitLines(decodeText(bytes, coding)));
}

bool Tos::WriteTextFile(const QString& filename, const QString& s)
{
    // An empty name fails without touching the disk. Otherwise the text is split into lines and
    // saved with codingPlain.
    return !filename.isEmpty() && saveLines(filename, splitLines(s), codingPlain);
}

bool Tos::readOnlyFile(const QString& filename)
{
    // Only the owner's write bit is checked.
    return FileExists(filename) && !(QFileInfo(filename).permissions() & QFile::WriteOwner);
}

void Tos::clearReadOnly(const QString& filename)
{
    if (FileExists(filename))
        QFile::setPermissions(filename, QFile::permissions(filename) | QFile::WriteOwner | QFile::ReadOwner);
}

bool Tos::deletefile(const QString& filename)
{
    if (filename.isEmpty())
        return false;
    // unlink removes a link itself, never its target, and it fails on a folder.
    return ::unlink(nativeName(filename).constData()) == 0;
}

void Tos::copyfile(const QString& source, const QString& target)
{
    QFile in(source);
    // A missing or unreadable source leaves the target untouched.
    if (!FileExists(source) || !in.open(QIODevice::ReadOnly))
        return;
    // Written aside and put in place at the end: a failed copy leaves the target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return;
    QByteArray buf;
    // The file is copied in 1 MiB chunks until a read returns nothing.
    while (!(buf = in.read(1 << 20)).isEmpty())
        if (out.write(buf) != buf.size()) {
            out.cancelWriting();
            break;
        }
    // Calling cancelWriting before commit makes commit discard the temporary file. So on a write
    // or read error the target keeps its old contents.
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    out.commit();
}

qint64 Tos::getfilesize(const QString& filename)
{
    const QFileInfo fi(filename);
    // Folders and missing names give 0.
    return fi.isFile() ? fi.size() : 0;
}

QString Tos::getfilesizeStr(qint64 size) const
{
    // Sizes below 1024 are given in bytes. From 1048576 up they are given in Mb, and otherwise in
    // Kb, both through DoubleToStr with 2 decimals; 1536 gives 1.5 in Kb.
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" bytes");
    if (size > 1048575)
        return DoubleToStr(size / 1048576.0, 2) + QStringLiteral(" Mb");
    return DoubleToStr(size / 1024.0, 2) + QStringLiteral(" Kb");
}

QString Tos::getfilesizeStr(const QString& filename) const { return getfilesizeStr(getfilesize(filename)); }

TDateTime Tos::FileDateTime(const QString& filename) { return lastWrite(filename); }
TDateTime Tos::FileLastModified(const QString& filename) { return lastWrite(filename); }

// ---- files by handle ----

bool Tos::fileOpen(int& f, const QString& filename)
{
    // The descriptor is closed on exec, so child processes do not inherit it.
    f = ::open(nativeName(filename).constData(), O_RDONLY | O_CLOEXEC);
    return f >= 0;
}

bool Tos::fileCreate(int& f, const QString& filename)
{
    // Creates the file or empties it. The mode 0666 is narrowed by the process umask.
    f = ::open(nativeName(filename).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return f >= 0;
}

bool Tos::fileamend(int& f, const QString& filename)
{
    const QByteArray n = nativeName(filename);
    // The file is opened without truncation so existing content can be changed in place. A failed
    // open of an existing file is retried once after clearReadOnly, and a missing file is created
    // instead.
    f = ::open(n.constData(), O_RDWR | O_CLOEXEC);
    if (f < 0) {
        if (FileExists(filename)) {
            clearReadOnly(filename);
            f = ::open(n.constData(), O_RDWR | O_CLOEXEC);
        } else {
            fileCreate(f, filename);
        }
    }
    if (f < 0)
        return false;
    ::lseek(f, 0, SEEK_SET);
    return true;
}

// A negative handle is refused without calling close.
bool Tos::FileClose(int f) { return f >= 0 && ::close(f) == 0; }

quint32 Tos::FileRead(int f, void* v, quint32 size)
{
    if (f < 0 || !v)
        return 0;
    quint32 done = 0;
    // read may return fewer bytes than asked for, or be interrupted by a signal. The loop retries
    // on EINTR and keeps reading until it has size bytes, reaches end of file or hits an error,
    // then returns how many bytes arrived.
    while (done < size) {
        const ssize_t n = ::read(f, static_cast<char*>(v) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<quint32>(n);
    }
    return done;
}

bool Tos::FileWrite(int f, const void* v, quint32 size)
{
    // Null data is allowed only with a size of 0.
    if (f < 0 || (!v && size > 0))
        return false;
    quint32 done = 0;
    while (done < size) {
        // Keeps writing until every byte is out. A write that returns zero, or fails with anything
        // but EINTR, returns false, and some bytes may already have been written.
        const ssize_t n = ::write(f, static_cast<const char*>(v) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<quint32>(n);
    }
    return true;
}

qint64 Tos::filesize(int f)
{
    // The current position is saved, the end is found, and the position is put back, so the
    // caller's place in the file is unchanged. A handle that cannot seek gives -1.
    const off_t here = ::lseek(f, 0, SEEK_CUR);
    if (here < 0)
        return -1;
    const off_t end = ::lseek(f, 0, SEEK_END);
    ::lseek(f, here, SEEK_SET);
    return end;
}

bool Tos::FileSeek(int f, qint64 position) { return position >= 0 && ::lseek(f, position, SEEK_SET) >= 0; }

qint64 Tos::filePosition(int f) { return ::lseek(f, 0, SEEK_CUR); }

// Returns true at or past the end. The seeks inside filesize leave the position where it was.
bool Tos::fileEnd(int f) { return filePosition(f) >= filesize(f); }

// ---- folder listings ----

bool Tos::FileListEx(const QString& dir, const QString& prefix, const QString& ext, QStringList& items,
                     bool shortformat)
{
    items.clear();
    const QString d = withSlash(dir);
    // An empty dir lists the current folder. It then gives bare names even when shortformat is
    // false, because d is empty.
    QDir qd(d.isEmpty() ? QStringLiteral(".") : d);
    // ext is a comma-separated list: "png, jpg" with prefix "*" gives the patterns "*.png" and
    // "*.jpg", each listed in turn. Names are sorted within each pattern, not across them, and a
    // name matching two patterns appears twice.
    for (const QString& e0 : ext.split(QLatin1Char(','))) {
        const QString e = e0.trimmed();
        QString pattern = prefix + QLatin1Char('.') + e;
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");   // every file, with or without a dot
        // Matched without regard to case; hidden (dot) files are left out.
        const QStringList names =
            qd.entryList(QStringList{pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QString& n : names) {
            if (n.startsWith(QLatin1Char('.')))
                continue;
            items << (shortformat ? n : d + n);
        }
    }
    // Returns true when at least one name was found.
    return !items.isEmpty();
}

bool Tos::FileList(const QString& dir, const QString& ext, QStringList& items)
{
    return FileListEx(dir, QStringLiteral("*"), ext, items, false);
}

bool Tos::ShortFileList(const QString& dir, const QString& ext, QStringList& items)
{
    return FileListEx(dir, QStringLiteral("*"), ext, items, true);
}

namespace {
bool subDirs(const QString& dir, QStringList& items, bool full)
{
    items.clear();
    const QString d = withSlash(dir);
    // An empty folder name lists nothing.
    if (d.isEmpty())
        return false;
    const QStringList names = QDir(d).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                QDir::Name | QDir::IgnoreCase);
    // Hidden and system entries are requested, but names starting with a dot are still dropped.
    for (const QString& n : names)
        if (!n.startsWith(QLatin1Char('.')))
            items << (full ? d + n : n);
    return !items.isEmpty();
}
}  // namespace

bool Tos::SubDirList(const QString& dir, QStringList& items) { return subDirs(dir, items, true); }
bool Tos::SubDirListShort(const QString& dir, QStringList& items) { return subDirs(dir, items, false); }

void Tos::copyDirectory(const QString& source, const QString& target)
{
    const QString s = withSlash(source);
    const QString t = withSlash(target);
    if (s.isEmpty() || t.isEmpty())
        return;
    // The target is made first so its canonical path can be resolved for the test further down.
    MakeDirectory(t);
    const QString targetReal = QFileInfo(t).canonicalFilePath();
    QStringList files;
    // Files are copied first, by bare name, each with copyfile; then each subfolder is copied
    // recursively.
    FileListEx(s, QStringLiteral("*"), QStringLiteral("*"), files, true);
    for (const QString& f : files)
        copyfile(s + f, t + f);
    QStringList subs;
    SubDirListShort(s, subs);
    for (const QString& sub : subs) {
        const QFileInfo fi(s + sub);
        // Linked folders are not walked (they may lead back up), nor is the copy itself
        // when it lies inside the source.
        if (fi.isSymLink() || fi.canonicalFilePath() == targetReal)
            continue;
        copyDirectory(s + sub, t + sub);
    }
}

bool Tos::clearDirectory(const QString& path, bool removeit)
{
    const QString d = withSlash(path);
    if (d.isEmpty() || !DirectoryExists(d))
        return false;
    // ok collects failures without stopping the loop. The call is written before "&& ok" so it
    // still runs after an earlier failure.
    bool ok = true;
    const QStringList names =
        QDir(d).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names) {
        // Names starting with a dot are left in place, and a folder that still holds one then
        // fails to be removed.
        if (n.startsWith(QLatin1Char('.')))
            continue;
        const QString full = d + n;
        const QFileInfo fi(full);
        // A link is removed as it stands, never followed.
        if (fi.isDir() && !fi.isSymLink())
            ok = clearDirectory(full, true) && ok;
        else
            ok = deletefile(full) && ok;
    }
    // The folder itself is removed only when asked, and only when everything in it was removed.
    if (removeit && ok)
        return QDir().rmdir(d);
    return ok;
}

// ---- temporary and automatic names ----

QString Tos::tempfilename() { return tempfilename(QStringLiteral("tmp")); }

QString Tos::tempfilename(const QString& ext)
{
    const QString e = ext.isEmpty() ? QStringLiteral("tmp") : ext;
    const QString dir = tempfiledir();
    if (dir.isEmpty())
        return QString();
    // Names are formed as the stem plus a number: with sessionID 42, the folder from tempfiledir
    // followed by "42-1.tmp", then "42-2.tmp", and so on.
    const QString stem = dir + QString::number(sessionID) + QLatin1Char('-');
    // The loop ends when n wraps round to 0, and an empty string is returned.
    for (quint32 n = 1; n != 0; ++n) {
        const QString name = stem + QString::number(n) + QLatin1Char('.') + e;
        // Created here, exclusively: the name is ours alone, whichever thread asked.
        const int fd = ::open(nativeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // On EEXIST the next number is tried. Any other error returns the uncreated name when
        // nothing sits there, and an empty string otherwise.
        if (errno != EEXIST)
            return taken(name) ? QString() : name;
    }
    return QString();
}

QString Tos::autofilename(const QString& dir, const QString& prefix, const QString& ext)
{
    // dir is created if missing. It must end in a slash, because names are appended to it
    // directly.
    MakeDirectory(dir);
    const QString e = ext.isEmpty() ? QStringLiteral("tmp") : ext;
    for (quint32 n = 1; n != 0; ++n) {
        const QString num = QString::number(n);
        // With prefix "map" and ext "png" the names run "map-1.png", "map-2.png", and so on;
        // without a prefix they are just "1.png", "2.png". The first name not taken is returned
        // without being created, so it is not reserved.
        const QString name = dir + (prefix.isEmpty() ? num : prefix + QLatin1Char('-') + num) + QLatin1Char('.') + e;
        if (!taken(name))
            return name;
    }
    return QString();
}

QString Tos::autofilename(const QString& dir, const QString& ext) { return autofilename(dir, QString(), ext); }

void Tos::clearTempDir()
{
    QString d;
    {
        // Only the folder name is read under ftempLock; the slower clearing runs after the lock is
        // released. The folder itself is kept.
        std::lock_guard<std::mutex> lock(ftempLock);
        d = ftempfiledir;
    }
    if (!d.isEmpty())
        clearDirectory(d, false);
}

QString Tos::shortenedFilename(QPainter* canvas, int maxwidth, const QString& filename)
{
    if (filename.isEmpty())
        return QString();
    // Without a canvas, a QFont can be measured only in a GUI application; otherwise the name is
    // returned unshortened.
    if (!canvas && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return filename;   // nothing to measure with
    const QFontMetrics fm = canvas ? canvas->fontMetrics() : QFontMetrics(QFont());
    if (fm.horizontalAdvance(filename) <= maxwidth)
        return filename;
    // Folders go from the middle first: keep the first part and as much of the end as fits.
    const QStringList parts = filename.split(slash);
    const QString ellipsis = QStringLiteral("...");
    // An absolute path keeps "/" and its first folder as the head; a relative path keeps only its
    // first part.
    const qsizetype headCount = parts.first().isEmpty() ? 2 : 1;   // "/home" or "home"
    if (parts.size() > headCount + 1) {
        const QString head = parts.mid(0, headCount).join(slash);
        // Tries keeping as many trailing parts as fit, then fewer. For "/home/u/maps/a/f.map" the
        // candidates are "/home/.../maps/a/f.map", then "/home/.../a/f.map", then
        // "/home/.../f.map". When none fits, or the path has too few parts, the file's own name is
        // cut at the right with an ellipsis.
        for (qsizetype keep = parts.size() - headCount - 1; keep >= 1; --keep) {
            const QString candidate = head + slash + ellipsis + slash + parts.mid(parts.size() - keep).join(slash);
            if (fm.horizontalAdvance(candidate) <= maxwidth)
                return candidate;
        }
    }
    return fm.elidedText(parts.last(), Qt::ElideRight, maxwidth);
}

// ---- unique names in a folder ----

QString Tos::UniqueName(const QString& dir, const QString& rawname)
{
    // ExtractFileExt lowercases the extension, so the result always ends in the lowercased form:
    // "Map.PNG" is compared as "Map" and returned with ".png".
    const QString ext = ExtractFileExt(rawname);
    QStringList names;
    if (ext.isEmpty()) {
        // A name without an extension competes with the other names without one.
        QStringList all;
        FileListEx(dir, QStringLiteral("*"), QStringLiteral("*"), all, true);
        for (const QString& n : all)
            if (!n.contains(QLatin1Char('.')))
                names << n;
        return UniqueName(names, rawname);
    }
    // base is rawname as given with its dot and extension dropped: "Map.PNG" gives "Map".
    const QString base = rawname.left(rawname.size() - ext.size() - 1);
    // Files with the same extension, found without regard to case, are stripped of it so the list
    // form of UniqueName compares bare names.
    ShortFileList(dir, ext, names);
    for (QString& n : names)
        n.chop(ext.size() + 1);
    return UniqueName(names, base) + QLatin1Char('.') + ext;
}
