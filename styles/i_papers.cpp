// The paper table: default rows, reading, the size lookup and the write-back.
#include "i_papers.h"
#include "i_base.h"
#include "i_print.h"
#include "i_sqlite.h"
#include "styleslog.h"
#include <algorithm>
#include <cmath>

namespace {

const QString table = QStringLiteral("papers");
const char* const sizeColumns[] = {"width", "height", "left", "top", "right", "bottom"};

QString printingWord(const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QStringLiteral("printing"), t) : t;
}

// The name with the orientation word its size calls for.
QString oriented(const QString& name, double widthmm, double heightmm)
{
    if (widthmm > heightmm)
        return name + QLatin1Char(' ') + printingWord("landscape");
    if (widthmm < heightmm)
        return name + QLatin1Char(' ') + printingWord("portrait");
    return name;
}

// The printer's paper in the current orientation, millimetres.
void printerPaper(double& widthmm, double& heightmm)
{
    TPrint* p = ensurePrint();
    widthmm = p->paperWidth();
    heightmm = p->paperHeight();
}

}  // namespace

// ---- names with papers ----

void TpaperNames::add(const QString& name, std::unique_ptr<Tpaper> paper)
{
    strings.append(name);
    objects.push_back(std::move(paper));
}

Tpaper* TpaperNames::object(int index) const
{
    return index >= 0 && index < int(objects.size()) ? objects[size_t(index)].get() : nullptr;
}

void TpaperNames::clear()
{
    strings.clear();
    objects.clear();
}

// ---- the table ----

std::vector<Tpapers::TdefaultRow> Tpapers::defaultRows()
{
    std::vector<TdefaultRow> rows;
    rows.push_back({QStringLiteral("Use current printer paper"), 0, 0});

    // ISO 216: A0 is 1 m^2 with sides in the ratio 1 : sqrt 2, 841 x 1189 mm; each next size
    // halves the longer side of the one before, dropping the fraction of a millimetre
    // (A1 594 x 841, A5 148 x 210).
    std::vector<std::pair<double, double>> iso;   // short, long; A0 first
    double shortSide = std::round(1000 * std::pow(2.0, -0.25));
    double longSide = std::round(1000 * std::pow(2.0, 0.25));
    for (int n = 0; n <= 5; ++n) {
        iso.emplace_back(shortSide, longSide);
        const double half = std::floor(longSide / 2);
        longSide = shortSide;
        shortSide = half;
    }
    for (int n = 5; n >= 0; --n) {
        const QString name = QLatin1Char('A') + QString::number(n);
        const auto [s, l] = iso[size_t(n)];
        rows.push_back({oriented(name, s, l), s, l});
        rows.push_back({oriented(name, l, s), l, s});
    }

    // ANSI Y14.1: A is 8.5 x 11 in; each next size doubles the shorter side.
    const QString ansi[] = {QStringLiteral("ANS1 A (US ") + printingWord("Letter") + QLatin1Char(')'),
                            QStringLiteral("ANS1 B (US ") + printingWord("Tabloid") + QLatin1Char(')'),
                            QStringLiteral("ANS1 C"), QStringLiteral("ANS1 D"), QStringLiteral("ANS1 E")};
    double a = 215.9, b = 279.4;
    for (const QString& name : ansi) {
        rows.push_back({oriented(name, a, b), a, b});
        rows.push_back({oriented(name, b, a), b, a});
        const double doubled = a * 2;
        a = b;
        b = doubled;
    }

    rows.push_back({printingWord("Custom"), 210, 297});
    return rows;
}

Tpapers::Tpapers()
{
    if (libraryIni && connectionAlive(libraryIni->db)) {
        TliteDB* db = libraryIni->db;
        if (!db->tableExists(table))
            createTable(db);
        else
            lr = std::make_unique<TliteRead>(db, table);
        readRows();
    }
    setIndex(0);
}

void Tpapers::createTable(TliteDB* db)
{
    db->startTable(table);
    db->addField(QStringLiteral("name"), 1);
    for (const char* c : sizeColumns)
        db->addField(QString::fromLatin1(c), 6);
    db->finishTable();
    lr = std::make_unique<TliteRead>(db, table);
    liteDetail::TownTrans write(db);   // joins a caller's transaction rather than committing it
    for (const TdefaultRow& row : defaultRows()) {
        lr->clearvalues();
        lr->getnamed(QStringLiteral("name"))->setS(row.name);
        lr->getnamed(QStringLiteral("width"))->setD(row.widthmm / 1000);
        lr->getnamed(QStringLiteral("height"))->setD(row.heightmm / 1000);
        for (const char* c : {"left", "top", "right", "bottom"})
            lr->getnamed(QString::fromLatin1(c))->setD(15);
        lr->insertNew();
    }
}

void Tpapers::readRows()
{
    names.clear();
    if (!lr->StartRead(QString(), QStringLiteral("ROWID")))
        return;
    while (lr->nextRow()) {
        auto p = std::make_unique<Tpaper>();
        auto d = [this](const char* c) { return lr->getnamed(QString::fromLatin1(c))->d(); };
        p->width = d("width");
        p->Height = d("height");
        p->marginLeft = d("left");
        p->marginTop = d("top");
        p->marginRight = d("right");
        p->marginBottom = d("bottom");
        names.add(lr->getnamed(QStringLiteral("name"))->s(), std::move(p));
    }
}

Tpapers::~Tpapers()
{
    writeBack();
    names.clear();
    lr.reset();
}

// Each entry's sizes go to the row of its name. The name is bound, never part of the SQL text, so
// that quotes in a (translated) name can neither break the statement nor widen it to other rows.
void Tpapers::writeBack()
{
    if (!lr)
        return;
    TliteDB* db = lr->db;
    if (!connectionAlive(db)) {
        qCWarning(lcStyles) << "Paper sizes not written back: the library database was closed first";
        return;
    }
    auto n = [](double v) { return QString::number(v, 'g', 15); };
    const bool own = !db->inTransaction();
    if (own)
        db->beginUpdate();
    for (int i = 0; i < names.count(); ++i) {
        const Tpaper* p = getPaper(i);
        // The first entry follows whatever paper the printer has: its size is never kept.
        const double width = i == 0 ? 0 : p->width, height = i == 0 ? 0 : p->Height;
        const double values[] = {width, height, p->marginLeft, p->marginTop, p->marginRight, p->marginBottom};
        QStringList set;
        for (size_t c = 0; c < std::size(sizeColumns); ++c)
            set << TsqlBase::quoteName(QString::fromLatin1(sizeColumns[c])) + QStringLiteral(" = ") + n(values[c]);
        const QByteArray name = names.strings[i].toUtf8();
        const QString sql = QStringLiteral("UPDATE ") + TsqlBase::quoteName(table) + QStringLiteral(" SET ") +
                            set.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                            TsqlBase::quoteName(QStringLiteral("name")) +
                            (name.isEmpty() ? QStringLiteral(" = ''") : QStringLiteral(" = CAST(?1 AS TEXT)"));
        if (name.isEmpty())
            db->ExecSQL(sql, memArray(), false);
        else
            db->ExecSQL(sql, memArray{&name}, false);
    }
    if (own && !db->endUpdate())
        qCWarning(lcStyles) << "Paper sizes not written back: the commit was refused";
}

// ---- selection and lookup ----

void Tpapers::setIndex(int value)
{
    findex = value;
    fcustom = count() > 0 && value == count() - 1;
}

double Tpapers::paperWidth() const
{
    const Tpaper* p = getPaper(findex);
    if (p && p->width * 1000 != 0)
        return p->width * 1000;
    double w, h;
    printerPaper(w, h);
    return w;
}

double Tpapers::paperHeight() const
{
    const Tpaper* p = getPaper(findex);
    if (p && p->Height * 1000 != 0)
        return p->Height * 1000;
    double w, h;
    printerPaper(w, h);
    return h;
}

int Tpapers::indexfromsize(double widthmm, double heightmm) { return indexfromsize(widthmm, heightmm, false); }

int Tpapers::indexfromsize(double widthmm, double heightmm, bool excludecurrent)
{
    const int last = count() - 1;
    if (last < 0)
        return -1;
    if (Tpaper* current = getPaper(0)) {
        double w, h;
        printerPaper(w, h);
        current->width = w / 1000;
        current->Height = h / 1000;
    }
    // Not above 2 mm; the sizes are kept in metres, so the millimetres carry rounding noise.
    const double within = 2 + 1e-9;
    for (int i = excludecurrent ? 1 : 0; i < last; ++i) {
        const Tpaper* p = getPaper(i);
        if (std::abs(p->width * 1000 - widthmm) <= within && std::abs(p->Height * 1000 - heightmm) <= within)
            return i;
    }
    Tpaper* custom = getPaper(last);
    custom->width = widthmm / 1000;
    custom->Height = heightmm / 1000;
    return last;
}
