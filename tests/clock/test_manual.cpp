// The manual as the build leaves it beside the programs ("the manual/"): every page loads in the
// browser panel's text browser, every local link, anchor, picture and style sheet it names is
// there, and every page can be reached from the introduction.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest.h>

#include <map>

namespace {

const QString manualDir = QStringLiteral(TOLVERN_BINARY_DIR "/the manual/");

struct Page {
    QString title;
    QSet<QString> anchors;      // the names a link's "#..." can point at
    QStringList targets;        // href and src values as written
    QStringList images;         // the pictures the browser laid out
    bool imagesLoaded = true;   // each of them loaded by the browser
};

Page loadPage(const QString& file)
{
    Page page;
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(file));
    QTextDocument* doc = browser.document();
    page.title = doc->metaInformation(QTextDocument::DocumentTitle);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            for (const QString& n : f.anchorNames())
                page.anchors.insert(n);
            if (f.isImageFormat()) {
                const QString name = f.toImageFormat().name();
                page.images << name;
                const QVariant r = doc->resource(QTextDocument::ImageResource, QUrl(name));
                const bool loaded = !qvariant_cast<QImage>(r).isNull() || !qvariant_cast<QPixmap>(r).isNull();
                page.imagesLoaded = page.imagesLoaded && r.isValid() && loaded;
            }
        }
    // The raw text also names what the document keeps no fragment of (the style sheet).
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        static const QRegularExpression attr(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = attr.globalMatch(text); m.hasNext();)
            page.targets << m.next().captured(1);
    }
    return page;
}

} // namespace

TEST(Manual, EveryLinkPictureAndAnchorResolvesAndEveryPageIsReachable)
{
    ASSERT_TRUE(QFileInfo::exists(manualDir + "introduction.htm")) << "the build copies the manual";
    // What the sources hold is what the build copied.
    const QStringList sources =
        QDir(QStringLiteral(TOLVERN_SOURCE_DIR "/clock/manual")).entryList({"*.htm", "*.png", "*.css"}, QDir::Files);
    for (const QString& s : sources) {
        if (s != QLatin1String("help.css")) {
            EXPECT_TRUE(QFileInfo::exists(manualDir + s)) << s.toStdString();
        }
    }

    std::map<QString, Page> pages;
    const QStringList files = QDir(manualDir).entryList({"*.htm"}, QDir::Files);
    ASSERT_GE(files.size(), 9);
    for (const QString& f : files)
        pages[f] = loadPage(manualDir + f);

    std::map<QString, QStringList> links;   // page -> pages it links to
    for (const auto& [name, page] : pages) {
        const std::string where = name.toStdString();
        EXPECT_FALSE(page.title.isEmpty()) << where;
        EXPECT_TRUE(page.imagesLoaded) << where;
        for (const QString& image : page.images)
            EXPECT_TRUE(page.targets.contains(image)) << where << ": " << image.toStdString();
        const QUrl base = QUrl::fromLocalFile(manualDir + name);
        for (const QString& target : page.targets) {
            const QUrl u = base.resolved(QUrl(target));
            const std::string what = where + " -> " + target.toStdString();
            if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
                continue;   // the user's browser's business
            ASSERT_TRUE(u.isLocalFile()) << what;
            const QFileInfo file(u.toLocalFile());
            ASSERT_TRUE(file.isFile()) << what;
            EXPECT_EQ(file.absolutePath(), QFileInfo(manualDir).absolutePath()) << what << " leaves the manual";
            if (file.suffix() == QLatin1String("png")) {
                EXPECT_FALSE(QImage(file.filePath()).isNull()) << what;
                EXPECT_LT(file.size(), 200 * 1024) << what;
            }
            if (file.suffix() == QLatin1String("htm")) {
                links[name] << file.fileName();
                if (u.hasFragment()) {
                    EXPECT_TRUE(pages[file.fileName()].anchors.contains(u.fragment())) << what;
                }
            }
        }
    }

    // Every page can be reached from the first one.
    QSet<QString> seen{QStringLiteral("introduction.htm")};
    QStringList todo{QStringLiteral("introduction.htm")};
    while (!todo.isEmpty())
        for (const QString& next : links[todo.takeFirst()])
            if (!seen.contains(next)) {
                seen.insert(next);
                todo << next;
            }
    for (const QString& f : files) {
        EXPECT_TRUE(seen.contains(f)) << f.toStdString() << " cannot be reached from the introduction";
    }
}

// Building either program builds what it opens at run time: the manual, and the style sheet the
// help pages copy.
TEST(Manual, IsBuiltWithEachProgram)
{
    const QString ninja = QStandardPaths::findExecutable(QStringLiteral("ninja"));
    if (ninja.isEmpty() || !QFileInfo::exists(QStringLiteral(TOLVERN_BINARY_DIR "/build.ninja")))
        GTEST_SKIP() << "not a Ninja build";
    for (const char* program : {"quorvel", "vantrel"}) {
        QProcess p;
        p.start(ninja, {QStringLiteral("-C"), QStringLiteral(TOLVERN_BINARY_DIR), QStringLiteral("-t"),
                        QStringLiteral("inputs"), QString::fromLatin1(program)});
        ASSERT_TRUE(p.waitForFinished(60000)) << program;
        ASSERT_EQ(p.exitCode(), 0) << program << ": " << p.readAllStandardError().toStdString();
        const QStringList inputs = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const char* file : {"introduction.htm", "manual.css", "help.css"})
            EXPECT_TRUE(inputs.contains(QStringLiteral(TOLVERN_SOURCE_DIR "/clock/manual/") + QLatin1String(file)))
                << program << " is built without " << file;
    }
}
