// Translation lookup and the settings file.
#include "i_base.h"
#include "i_base_internal.h"
#include "filebytes.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace base_internal {

QString decodeText(const QByteArray& bytes, int& coding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        coding = codingUtf8Bom;
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    if (bytes.startsWith("\xFF\xFE")) {
        coding = codingUtf16LE;
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        coding = codingUtf16BE;
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.mid(2));
    }
    coding = codingPlain;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(bytes);
    if (!utf8.hasError())
        return s;
    return QString::fromLatin1(bytes);
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool loadLines(const QString& filename, QStringList& lines, int& coding)
{
    QByteArray bytes;
    if (!readFileBytes(filename, bytes))
        return false;
    lines = splitLines(decodeText(bytes, coding));
    return true;
}

bool saveLines(const QString& filename, const QStringList& lines, int coding)
{
    QString text;
    for (const QString& l : lines)
        text += l + QLatin1Char('\n');
    QByteArray bytes;
    switch (coding) {
    case codingUtf16LE: {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        bytes = QByteArray("\xFF\xFE", 2) + QByteArray(enc(text));
        break;
    }
    case codingUtf16BE: {
        QStringEncoder enc(QStringEncoder::Utf16BE);
        bytes = QByteArray("\xFE\xFF", 2) + QByteArray(enc(text));
        break;
    }
    case codingUtf8Bom: bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); break;
    default: bytes = text.toUtf8(); break;
    }
    return writeFileBytes(filename, bytes);
}

void sortLines(QStringList& lines)
{
    QCollator col(QLocale::system());
    col.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(),
                     [&col](const QString& a, const QString& b) { return col.compare(a, b) < 0; });
}

}  // namespace base_internal

using namespace base_internal;

namespace {
QString toTildes(QString s) { return s.replace(QLatin1Char('"'), QLatin1Char('~')); }
QString toQuotes(QString s) { return s.replace(QLatin1Char('~'), QLatin1Char('"')); }
}  // namespace

QString Tos::wd(const QString& group, const QString& term)
{
    const QString t = toTildes(term);
    if (onLingua) {
        linguaGroup = group;
        linguaTerm = t;
        onLingua(this);
        return toQuotes(linguaTerm);
    }
    if (!flingua)
        return term;

    const QString key = group.isEmpty() ? t : group + QLatin1Char('.') + t;
    for (const QString& line : *flingua) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString r = line.mid(eq + 1);
        if (r.startsWith(QLatin1Char('"')) && r.endsWith(QLatin1Char('"')))
            r = r.size() >= 2 ? r.mid(1, r.size() - 2) : QString();
        return toQuotes(r);
    }
    flingua->append(key + QStringLiteral("=\"") + t + QLatin1Char('"'));
    return term;
}

QString Tos::wd(const QString& term) { return wd(QString(), term); }

void Tos::setLanguage(const QString& filename)
{
    delete flingua;
    flingua = new QStringList();
    flinguaCoding = codingPlain;
    flinguaFileFound = FileExists(filename) && loadLines(filename, *flingua, flinguaCoding);
    flinguaLoaded = *flingua;
    flinguafile = filename;
}

void Tos::setConfigdir(const QString& dir)
{
    QString d = dir;
    appendBackslash(d);
    fconfig = d;
    fsettings.clear();
    fsettingsCoding = codingPlain;
    const QString file = fconfig + fapp + QStringLiteral(".settings");
    if (FileExists(file))
        loadLines(file, fsettings, fsettingsCoding);
    fsettingsLoaded = fsettings;
}

void Tos::saveSettings()
{
    if (discardchanges)
        return;
    // Written only when changed: an unchanged list is already on disk as it stands.
    if (!fsettings.isEmpty() && fsettings != fsettingsLoaded) {
        QStringList lines = fsettings;
        sortLines(lines);
        if (makeUserDir(fconfig) && saveLines(fconfig + fapp + QStringLiteral(".settings"), lines, fsettingsCoding))
            fsettingsLoaded = fsettings;
    }
    if (flingua && !flinguafile.isEmpty() && (*flingua != flinguaLoaded || !flinguaFileFound)) {
        QStringList lines = *flingua;
        sortLines(lines);
        const QString folder = ExtractFilePath(flinguafile);
        if (folder == flinguafile || MakeDirectory(folder))
            saveLines(flinguafile, lines, flinguaCoding);
    }
}
