#pragma once
// Help on a topic, for the toolkit's help button: a page of the makers' online help, or, with
// "local help" = "yes" in the library's own settings file, a local page written once per topic
// into the per-user configuration folder's "help/" (never the program folder, which may be
// read-only).
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// A topic is a name, optionally followed by "-" and an anchor (split at the first "-").
struct ThelpTopic {
    QString name;
    QString anchor;
};
ThelpTopic splitHelpTopic(const QString& topic);

// A value of the library's own settings file (configdir + appname + ".settings", lines
// key=value, keys without regard to case, one pair of double quotes taken off the value);
// def when the file or the key is missing.
QString helpSetting(const QString& key, const QString& def);

// The online help's address up to the name: what "help url" holds, by default a page under
// the makers' site whose query ends in "title=".
QString defaultHelpUrl();

// A name that can be a file of the help folder: not empty, no folder separators, no "..", no
// control characters.
bool isHelpPageName(const QString& name);

// The lines of the page written for a topic without one (translatedName is escaped here).
QStringList helpPageLines(const QString& translatedName);

// The local page of a name: configdir + "help/" + name + ".htm", written (with help.css copied
// from the program folder) when it does not exist yet. The page's path, or empty when the name
// is refused or the page cannot be written (reported on the desktop log).
QString localHelpPage(const QString& name);

// Opens the help on a topic in the user's browser; false when nothing was opened (a refused
// name or address, a page that could not be written, no browser).
bool showHelpTopic(const QString& topic);

// Makes showHelpTopic the handler of the toolkit's help buttons (the service object's help hook).
void installHelpTopicHandler();

// How an address reaches the user's browser: the desktop's URL handler, started without a
// shell. Replaceable, so that tests see the address instead of a browser opening.
extern std::function<bool(const QUrl&)> helpOpener;
