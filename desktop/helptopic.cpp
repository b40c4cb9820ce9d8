#include "helptopic.h"

#include "desktoplog.h"
#include "i_base.h"
#include "s_credit.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSaveFile>

std::function<bool(const QUrl&)> helpOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

namespace {

const QString helpGroup = QStringLiteral("help");

QString translated(const QString& term)
{
    return os ? os->wd(helpGroup, term) : term;
}

bool open(const QUrl& url)
{
    if (helpOpener && helpOpener(url))
        return true;
    qCWarning(lcDesktop) << "the help page could not be opened:" << url.toString();
    return false;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool showOnline(const QString& name)
{
    const QString base = helpSetting(QStringLiteral("help url"), defaultHelpUrl());
    // The name is a query value: encoded, it cannot change the address it is added to.
    const QUrl url(base + QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::StrictMode);
    if (!isWebAddress(url)) {
        qCWarning(lcDesktop) << "\"help url\" is not an http or https address, no help opened:" << base;
        return false;
    }
    return open(url);
}

bool writePage(const QString& file, const QString& name)
{
    QString text;
    for (const QString& line : helpPageLines(translated(name)))
        text += line + QLatin1Char('\n');
    // UTF-8 with its mark: the page names no character set, and a browser reads the mark.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write("\xEF\xBB\xBF") != 3 || f.write(text.toUtf8()) < 0 || !f.commit()) {
        qCWarning(lcDesktop) << "the help page could not be written:" << file << f.errorString();
        return false;
    }
    return true;
}

} // namespace

ThelpTopic splitHelpTopic(const QString& topic)
{
    const qsizetype dash = topic.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {topic, QString()};
    return {topic.left(dash), topic.mid(dash + 1)};
}

QString helpSetting(const QString& key, const QString& def)
{
    if (!os)
        return def;
    for (const QString& line : os->settingsLines()) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return def;
}

QString defaultHelpUrl()
{
    return defaultSiteUrl() + QStringLiteral("help/index.php?title=");
}

bool isHelpPageName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QStringList helpPageLines(const QString& translatedName)
{
    const QString title = translatedName.toHtmlEscaped();
    return {
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"),
        QStringLiteral("<html><head>"),
        QStringLiteral("<title>") + title + QStringLiteral("</title>"),
        QStringLiteral("<style type=\"text/css\">@import \"help.css\";</style></head>"),
        QStringLiteral("<body><div class=\"Page\">"),
        QStringLiteral("<p><span style=\"font-size: 8pt\"><span style=\"font-size: 7pt\">T O L V E R N") +
            QChar(0x00A0) + QChar(0x00A0) + QStringLiteral("4</span></span></p>"),
        QStringLiteral("<h2>") + title + QStringLiteral("</h2>"),
        QStringLiteral("<div class=\"Box\">"),
        QStringLiteral("<p>") + translated(QStringLiteral("This topic does not yet exist")).toHtmlEscaped() +
            QStringLiteral("</p>"),
        QStringLiteral("</div>"),
        QStringLiteral("</div>"),
        QStringLiteral("</body></html>"),
    };
}

QString localHelpPage(const QString& name)
{
    if (!os)
        return QString();
    if (!isHelpPageName(name)) {
        qCWarning(lcDesktop) << "help topic refused, it is not a page name:" << name;
        return QString();
    }
    QString config = os->configdir();
    Tos::appendBackslash(config);
    const QString folder = config + QStringLiteral("help/");
    if (!QDir().mkpath(folder + QStringLiteral("images"))) {
        qCWarning(lcDesktop) << "the help folder could not be made:" << folder;
        return QString();
    }
    const QString file = folder + name + QStringLiteral(".htm");
    if (QFile::exists(file))
        return file;
    const QString css = folder + QStringLiteral("help.css");
    if (!QFile::exists(css)) {
        QString base = os->basedir();
        Tos::appendBackslash(base);
        // Without it the page still reads, only plainer.
        if (QFile::copy(base + QStringLiteral("help.css"), css))
            QFile::setPermissions(css, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        else
            qCInfo(lcDesktop) << "help.css could not be copied from" << base;
    }
    return writePage(file, name) ? file : QString();
}

bool showHelpTopic(const QString& topic)
{
    const ThelpTopic t = splitHelpTopic(topic);
    if (helpSetting(QStringLiteral("local help"), QStringLiteral("no")) != QLatin1String("yes"))
        return showOnline(t.name);
    const QString page = localHelpPage(t.name);
    if (page.isEmpty())
        return false;
    QUrl url = QUrl::fromLocalFile(page);
    if (!t.anchor.isEmpty())
        url.setFragment(t.anchor);
    return open(url);
}

void installHelpTopicHandler()
{
    if (!os)
        return;
    os->onHelpTopic = [](QObject*) {
        if (os)
            showHelpTopic(os->HelpTopic());
    };
}
