// Feeds read from bytes: any file ends in a clean refusal or a document whose every node the
// reader can visit, that saves and loads back to the same shape, and whose feed lines make a
// page in which no feed text opens a tag.
#include "fuzz_support.h"
#include "i_base.h"
#include "i_message.h"
#include "i_rss.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir* setUp()
{
    QTemporaryDir* dir = fuzzServiceSetUp();
    os->setTempfiledir(dir->path() + QStringLiteral("/tmp/"));
    return dir;
}

// Every node below nd, visited with the reader's own iteration; the count of them.
int visit(Txml& x, const TxmlNode& nd, QStringList& shape)
{
    int n = 0;
    TxmlNode c;
    x.startRead(nd, c);
    while (x.nextrow(nd, c)) {
        ++n;
        shape << x.name(c) + QLatin1Char('|') + x.text(c) + QLatin1Char('|') + x.attributes(c).join(QLatin1Char(','));
        n += visit(x, c, shape);   // nesting is capped at load
    }
    return n;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = setUp();
    const QString file = dir->filePath(QStringLiteral("feed.xml"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    Txml x;
    x.setFilename(file);
    if (!x.doc.isNull()) {
        QStringList shape;
        const int n = visit(x, x.doc, shape);
        TxmlNode found;
        x.findID(x.doc, found, QStringLiteral("i"));
        x.find(x.doc, found, QStringLiteral("title"));
        const QString copy = dir->filePath(QStringLiteral("copy.xml"));
        if (!x.saveAs(copy))
            std::abort();
        Txml y;
        y.setFilename(copy);
        QStringList again;
        if (y.doc.isNull() || visit(y, y.doc, again) != n || again != shape)
            std::abort();
    }

    Trss rss(file);
    QStringList page;
    rss.SaveToList(page);
    const QString html = page.join(QLatin1Char('\n'));
    // The page's own tags only: feed text is escaped.
    if (html.contains(QLatin1String("<script")) || html.count(QLatin1Char('<')) != html.count(QLatin1Char('>')))
        std::abort();
    return 0;
}
