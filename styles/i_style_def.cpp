// Placeholder bodies; the style definition and style set are written next.
#include "i_style_def.h"
#include "i_sqlite.h"
#include "i_style.h"

Tstyledef::Tstyledef() { clear(); }
Tstyledef::~Tstyledef() = default;
void Tstyledef::clear() { ensureStyleMan(); }
void Tstyledef::setProperty(const QString&, const QString&) {}
void Tstyledef::setProperties(const QStringList&) {}
void Tstyledef::setProperties(const QString&) {}
void Tstyledef::revert(const QString&) {}
void Tstyledef::slideProperty(const QString&, double, double) {}
void Tstyledef::properties(QStringList&) {}
const QStringList& Tstyledef::resolvedList() { return resList; }
void Tstyledef::refresh() {}

Tstylesetrec::Tstylesetrec(TliteDB* db) : fdb(db) {}
Tstylesetrec::Tstylesetrec(TliteDB* db, EmptyTag) : fdb(db) {}
std::unique_ptr<Tstylesetrec> Tstylesetrec::createEmpty(TliteDB* db)
{
    return std::unique_ptr<Tstylesetrec>(new Tstylesetrec(db, EmptyTag{}));
}
Tstylesetrec::~Tstylesetrec() = default;
void Tstylesetrec::reload() {}
void Tstylesetrec::loaddefaults() {}
int Tstylesetrec::StyleLevel(const QString&, int) { return 0; }
bool Tstylesetrec::macro(Tmacro*) { return false; }
bool Tstylesetrec::getSymbol(const QString&, QString&) { return false; }
QImage* Tstylesetrec::cachedBitmap(const QString&) { return nullptr; }
QImage* Tstylesetrec::cacheBitmap(const QString&, std::unique_ptr<QImage>) { return nullptr; }
bool Tstylesetrec::bitmapRow(const QString&, QByteArray&) { return false; }
bool Tstylesetrec::addBitmapRow(const QString&, const QByteArray&) { return false; }

void ThierarchyLines::DrawHierarchicalLine(Tview*, int, const Txyvalues&) {}

void TstyleMan::initStylesTable(TliteDB*) {}
void TstyleMan::initStylesTable(TliteDB*, const QString&) {}
