// The basic symbols: built into the library database's "basic symbols" table when the symbol
// manager is made. Coordinates lie in the symbols' frame, -100 to 100 both ways, y upwards.
#include "i_base.h"
#include "i_sqlite.h"
#include "i_symbol.h"
#include "i_symbol_rows.h"
#include "styleslog.h"
#include <vector>

namespace {

// One entry of the basic table: the name it is stored and looked up under, the uid the built
// symbol gets, and one text per element, each parsed by addElement into one element. An empty
// element list, as "none" has, gives a symbol with no elements.
struct TbasicSymbol {
    const char* name;
    // Put into Tsymbol::uid and kept in basicIds at the same index as the name in basicSymbols;
    // the ids are not consecutive, and 15, 18 and 20 belong to the entries build appends.
    int id;
    // Elements as comma-separated key=value items; "xy" takes the rest of the text.
    std::vector<const char*> elements;
};

// A function-local static, made on the first call and shared by basicSymbolShape and build, so the
// returned reference stays valid for the whole run. Its order is the order in which build writes
// the rows and fills basicSymbols and basicIds.
const std::vector<TbasicSymbol>& basicTable()
{
    // Every name here differs from the others, and basicSymbolShape stops at the first match; C++
    // runs this initialisation once, even when first calls come from several threads.
    static const std::vector<TbasicSymbol> table{
        {"none", 1000, {}},
        {"solid circle", 1,
         {"type=circle,cx=0,cy=0,radius=95"}},
        {"empty circle", 2,
         {"type=circle,cx=0,cy=0,radius=95,transparent=yes"}},
        {"solid square", 3,
         {"type=polygon,xy=-100 -100,100 -100,100 100,-100 100,-100 -100"}},
        {"empty square", 4,
         {"type=line,xy=-100 -100,100 -100,100 100,-100 100,-100 -100"}},
        {"solid triangle", 5,
         {"type=polygon,xy=0 100,86.6 -50,-86.6 -50,0 100"}},
        {"empty triangle", 6,
         {"type=line,xy=0 100,86.6 -50,-86.6 -50,0 100"}},
        {"solid star", 7,
         {"type=polygon,xy=0 100,29.4 40.5,95.1 30.9,47.6 -15.5,58.8 -80.9,0 -50,-58.8 -80.9,-47.6 -15.5,-95.1 30.9,-29.4 40.5,0 100"}},
        {"empty star", 8,
         {"type=line,xy=0 100,29.4 40.5,95.1 30.9,47.6 -15.5,58.8 -80.9,0 -50,-58.8 -80.9,-47.6 -15.5,-95.1 30.9,-29.4 40.5,0 100"}},
        {"arrow", 9,
         {"type=polygon,xy=0 100,100 0,50 0,50 -100,-50 -100,-50 0,-100 0,0 100"}},
        {"narrow arrow 75%", 10,
         {"type=polygon,xy=0 100,75 0,37.5 0,37.5 -100,-37.5 -100,-37.5 0,-75 0,0 100"}},
        {"narrow arrow 50%", 11,
         {"type=polygon,xy=0 100,50 0,25 0,25 -100,-25 -100,-25 0,-50 0,0 100"}},
        {"narrow arrow 25%", 12,
         {"type=polygon,xy=0 100,25 0,12.5 0,12.5 -100,-12.5 -100,-12.5 0,-25 0,0 100"}},
        {"arrow head", 13,
         {"type=polygon,xy=0 100,60 -40,0 0,-60 -40,0 100"}},
        {"question mark", 14,
         {"type=text,text=?,font=Arial,font height=190,bold=yes,width=184.53,height=190,cx=0,cy=-95"}},
        {"target", 16,
         {"type=circle,cx=0,cy=0,radius=95,transparent=yes",
          "type=circle,cx=0,cy=0,radius=25"}},
        {"diagonal cross", 17,
         {"type=line,line width=35,xy=-90 90,90 -90",
          "type=line,line width=35,xy=90 90,-90 -90"}},
        {"deciduous tree", 100,
         {"type=line,xy=0 97,15.69 93.2,27.87 83.28,39.6 75.16,53.27 67.2,61.91 54.16,62.97 38.77,56.82 24.68,52.34 11.54,48.62 -3.3,38.26 -15.16,23.23 -20.87,7.25 -19.66,-7.25 -19.66,-23.23 -20.87,-38.26 -15.16,-48.62 -3.3,-52.34 11.54,-56.82 24.68,-62.97 38.77,-61.91 54.16,-53.27 67.2,-39.6 75.16,-27.87 83.28,-15.69 93.2,0 97",
          "type=line,line width=16,xy=0 -18,0 -100"}},
        {"coniferous tree", 102,
         {"type=line,line width=14,xy=0 -60,0 -100",
          "type=line,xy=-75 -60,0 2,75 -60",
          "type=line,xy=-62 -30,0 32,62 -30",
          "type=line,xy=-48 0,0 62,48 0",
          "type=line,xy=-34 30,0 92,34 30"}},
        {"pasture", 104,
         {"type=line,xy=-85 -25,-63 -60",
          "type=line,xy=-55 -10,-55 -60",
          "type=line,xy=-25 -25,-47 -60",
          "type=line,xy=25 -25,47 -60",
          "type=line,xy=55 -10,55 -60",
          "type=line,xy=85 -25,63 -60",
          "type=line,xy=-30 50,-8 15",
          "type=line,xy=0 65,0 15",
          "type=line,xy=30 50,8 15"}},
        {"rock", 106,
         {"type=line,xy=-95 -70,-60 20,-20 75,25 60,60 85,95 -70,-95 -70",
          "type=line,xy=-20 75,-5 10,-35 -30",
          "type=line,xy=25 60,35 0,15 -45"}},
        {"marsh", 108,
         {"type=line,xy=-95 -75,-35 -75",
          "type=line,xy=-15 -75,45 -75",
          "type=line,xy=65 -75,95 -75",
          "type=line,xy=-70 -40,-10 -40",
          "type=line,xy=10 -40,70 -40",
          "type=line,xy=-95 -5,-40 -5",
          "type=line,xy=40 -5,95 -5",
          "type=line,xy=-30 70,-8 -5",
          "type=line,xy=0 90,0 -5",
          "type=line,xy=30 70,8 -5"}},
        {"radio tower", 110,
         {"type=line,xy=-45 -100,0 55,45 -100",
          "type=line,xy=-35 -65,26 -10,-16 -10,35 -65",
          "type=line,xy=0 95,10 92.32,17.32 85,20 75,17.32 65,10 57.68,0 55,-10 57.68,-17.32 65,-20 75,-17.32 85,-10 92.32,0 95"}},
        {"lighthouse", 111,
         {"type=line,xy=-40 -100,-22 30,22 30,40 -100,-40 -100",
          "type=line,xy=-18 30,-18 55,18 55,18 30",
          "type=line,xy=-26 55,0 78,26 55,-26 55",
          "type=line,xy=-36 -70,36 -70",
          "type=line,xy=-31 -35,31 -35",
          "type=line,xy=-9 -100,-9 -80,9 -80,9 -100",
          "type=line,xy=-32 58,-87 83",
          "type=line,xy=-32 43,-87 43",
          "type=line,xy=-32 28,-87 3",
          "type=line,xy=32 58,87 83",
          "type=line,xy=32 43,87 43",
          "type=line,xy=32 28,87 3"}},
        {"wind generator", 112,
         {"type=line,line width=12,xy=0 -100,0 18",
          "type=line,xy=0 42,8 60,0 98",
          "type=line,xy=10.39 24,21.98 8.07,58.89 -4",
          "type=line,xy=-10.39 24,-29.98 21.93,-58.89 -4",
          "type=line,xy=0 42,7.05 39.71,11.41 33.71,11.41 26.29,7.05 20.29,0 18,-7.05 20.29,-11.41 26.29,-11.41 33.71,-7.05 39.71,0 42",
          "type=line,xy=-35 -100,35 -100",
          "type=line,xy=-10 18,18 18,18 30"}},
        {"mound", 113,
         {"type=line,line width=8,xy=0 50,0 92",
          "type=line,line width=8,xy=12.94 48.3,23.81 88.87",
          "type=line,line width=8,xy=25 43.3,46 79.67",
          "type=line,line width=8,xy=35.36 35.36,65.05 65.05",
          "type=line,line width=8,xy=43.3 25,79.67 46",
          "type=line,line width=8,xy=48.3 12.94,88.87 23.81",
          "type=line,line width=8,xy=50 0,92 0",
          "type=line,line width=8,xy=48.3 -12.94,88.87 -23.81",
          "type=line,line width=8,xy=43.3 -25,79.67 -46",
          "type=line,line width=8,xy=35.36 -35.36,65.05 -65.05",
          "type=line,line width=8,xy=25 -43.3,46 -79.67",
          "type=line,line width=8,xy=12.94 -48.3,23.81 -88.87",
          "type=line,line width=8,xy=0 -50,0 -92",
          "type=line,line width=8,xy=-12.94 -48.3,-23.81 -88.87",
          "type=line,line width=8,xy=-25 -43.3,-46 -79.67",
          "type=line,line width=8,xy=-35.36 -35.36,-65.05 -65.05",
          "type=line,line width=8,xy=-43.3 -25,-79.67 -46",
          "type=line,line width=8,xy=-48.3 -12.94,-88.87 -23.81",
          "type=line,line width=8,xy=-50 0,-92 0",
          "type=line,line width=8,xy=-48.3 12.94,-88.87 23.81",
          "type=line,line width=8,xy=-43.3 25,-79.67 46",
          "type=line,line width=8,xy=-35.36 35.36,-65.05 65.05",
          "type=line,line width=8,xy=-25 43.3,-46 79.67",
          "type=line,line width=8,xy=-12.94 48.3,-23.81 88.87"}},
        {"airstrip", 114,
         {"type=line,xy=-22 -100,22 -100,22 100,-22 100,-22 -100"}},
        {"airport", 115,
         {"type=line,xy=0 100,17.36 98.48,34.2 93.97,50 86.6,64.28 76.6,76.6 64.28,86.6 50,93.97 34.2,98.48 17.36,100 0,98.48 -17.36,93.97 -34.2,86.6 -50,76.6 -64.28,64.28 -76.6,50 -86.6,34.2 -93.97,17.36 -98.48,0 -100,-17.36 -98.48,-34.2 -93.97,-50 -86.6,-64.28 -76.6,-76.6 -64.28,-86.6 -50,-93.97 -34.2,-98.48 -17.36,-100 0,-98.48 17.36,-93.97 34.2,-86.6 50,-76.6 64.28,-64.28 76.6,-50 86.6,-34.2 93.97,-17.36 98.48,0 100",
          "type=line,xy=0 75,8 62,8 18,62 -8,62 -20,8 -6,8 -45,24 -60,24 -68,0 -60,-24 -68,-24 -60,-8 -45,-8 -6,-62 -20,-62 -8,-8 18,-8 62,0 75"}},
        {"heliport", 116,
         {"type=line,xy=0 95,24.59 91.76,47.5 82.27,67.18 67.18,82.27 47.5,91.76 24.59,95 0,91.76 -24.59,82.27 -47.5,67.18 -67.18,47.5 -82.27,24.59 -91.76,0 -95,-24.59 -91.76,-47.5 -82.27,-67.18 -67.18,-82.27 -47.5,-91.76 -24.59,-95 0,-91.76 24.59,-82.27 47.5,-67.18 67.18,-47.5 82.27,-24.59 91.76,0 95",
          "type=line,xy=-40 -55,-40 55",
          "type=line,xy=40 -55,40 55",
          "type=line,xy=-40 0,40 0"}},
        {"lightship", 117,
         {"type=line,xy=-90 -40,-70 -70,70 -70,90 -40,-90 -40",
          "type=line,xy=0 -40,0 45",
          "type=line,xy=-30 15,30 15",
          "type=line,xy=0 75,8.82 72.14,14.27 64.64,14.27 55.36,8.82 47.86,0 45,-8.82 47.86,-14.27 55.36,-14.27 64.64,-8.82 72.14,0 75",
          "type=line,line width=6,xy=9.18 82.17,15.31 96.96",
          "type=line,line width=6,xy=22.17 69.18,36.96 75.31",
          "type=line,line width=6,xy=22.17 50.82,36.96 44.69",
          "type=line,line width=6,xy=9.18 37.83,15.31 23.04",
          "type=line,line width=6,xy=-9.18 37.83,-15.31 23.04",
          "type=line,line width=6,xy=-22.17 50.82,-36.96 44.69",
          "type=line,line width=6,xy=-22.17 69.18,-36.96 75.31",
          "type=line,line width=6,xy=-9.18 82.17,-15.31 96.96",
          "type=line,line width=6,xy=-95 -85,-72 -78,-48 -85,-24 -78,0 -85,24 -78,48 -85,72 -78,95 -85",
          "type=line,line width=6,xy=-95 -100,-72 -93,-48 -100,-24 -93,0 -100,24 -93,48 -100,72 -93,95 -100"}},
        {"windmill", 118,
         {"type=line,xy=-30 -90,-18 35,18 35,30 -90",
          "type=line,xy=0 35,60.1 95.1",
          "type=line,xy=0 35,60.1 -25.1",
          "type=line,xy=0 35,-60.1 -25.1",
          "type=line,xy=0 35,-60.1 95.1",
          "type=line,xy=-60 -90,60 -90"}},
        {"battle", 119,
         {"type=line,xy=88 88,-55 -55,-72 -38,-38 -72,-55 -55,-88 -88",
          "type=line,xy=-88 88,55 -55,72 -38,38 -72,55 -55,88 -88"}},
        {"benchmark", 120,
         {"type=line,xy=0 0,0 -100",
          "type=line,xy=-50 -50,0 0,50 -50",
          "type=line,xy=-50 0,50 0"}},
        {"flow arrow", 121,
         {"type=line,xy=0 -90,8.23 -81,13.31 -72,13.31 -63,8.23 -54,0 -45,-8.23 -36,-13.31 -27,-13.31 -18,-8.23 -9,0 0,8.23 9,13.31 18,13.31 27,8.23 36,0 45,-8.23 54,-13.31 63,-13.31 72",
          "type=line,xy=-30 50,0 90",
          "type=line,xy=30 50,0 90",
          "type=line,xy=-25 -90,25 -90"}},
        {"cross", 122,
         {"type=line,xy=-0.4 100,-0.4 -100",
          "type=line,xy=-99 0,99 0"}},
        {"boundary post", 123,
         {"type=line,xy=-15 -85,-15 55,15 55,15 -85",
          "type=line,xy=-22 55,0 85,22 55,-22 55",
          "type=line,xy=-55 -85,55 -85"}},
        {"pylon", 124,
         {"type=line,xy=-50 -100,-12 60,0 90,12 60,50 -100",
          "type=line,xy=-70 45,70 45,-70 45,-55 30",
          "type=line,xy=-42 -70,36 -70,-30 -40,29 -10,-22 -10,24 20,-18 20"}},
        {"flow direction", 125,
         {"type=line,xy=-78.6 0.8,20.8 99.2,-57.2 0.8,21.4 -100,-78.6 0",
          "type=line,xy=-20.8 0.8,77.8 100,0 0.8,78.6 -99.2,-20.8 0.8"}},
    };
    return table;
}

// One element from its items.
void addElement(Tsymbol& sym, const QString& text)
{
    // Every property parsed below goes to the element at the index that sym.add() returns; an
    // empty text still adds that element, with no properties.
    Telement* e = sym.elements[size_t(sym.add())].get();
    QString rest = text;
    while (!rest.isEmpty()) {
        QString item;
        // A point list has commas between its pairs, so an item starting with "xy" takes all the
        // remaining text and ends the loop. It must be the last item, or the items after it become
        // part of its value: "type=line,line width=35,xy=-90 90,90 -90" yields "type=line", "line
        // width=35" and "xy=-90 90,90 -90".
        if (rest.startsWith(QLatin1String("xy"))) {
            item = rest;
            rest.clear();
        } else {
            // Other items end at the next comma; without one the item is the whole rest.
            const qsizetype comma = rest.indexOf(QLatin1Char(','));
            item = comma < 0 ? rest : rest.left(comma);
            // A trailing comma leaves rest empty and ends the loop; a doubled comma yields an
            // empty item, which the check below drops.
            rest = comma < 0 ? QString() : rest.mid(comma + 1);
        }
        // Only the first '=' splits key from value, so a value may itself hold '='; "text=?" gives
        // key "text" and value "?".
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // eq > 0 silently drops items with no '=' (eq is -1) and items with an empty key (eq is
        // 0).
        if (eq > 0)
            e->setProperty(item.left(eq), item.mid(eq + 1));
    }
}

}   // namespace

// Fills sym with the elements of the entry whose name matches byte for byte, case included; sym is
// cleared first, so it is empty when nothing matches. Only the static table is searched, so the
// names build appends (split circle, bitmap symbol, font symbol) give false, as does "none", which
// has no elements.
bool basicSymbolShape(const QString& name, Tsymbol& sym)
{
    sym.clear();
    // The table names are UTF-8 literals, so the asked name is compared in that encoding.
    const QByteArray key = name.toUtf8();
    for (const TbasicSymbol& b : basicTable())
        if (key == b.name) {
            for (const char* e : b.elements)
                addElement(sym, QString::fromUtf8(e));
            // True only when the entry produced at least one element.
            return sym.count() > 0;
        }
    return false;
}

// Rebuilds the "basic symbols" table of db from scratch and refills basicSymbols and basicIds in
// step: the name at index i in one has its id at index i in the other, which getbasic relies on.
// Both lists are emptied first, so a null db or a failed table step leaves them empty.
void TsymbolMan::build(TliteDB* db, bool withSplitCircle)
{
    basicSymbols.clear();
    basicIds.clear();
    if (!db)
        return;
    const QString table = QStringLiteral("basic symbols");
    // An existing table is dropped rather than appended to, so rows from an earlier build never
    // repeat; if the drop fails the build stops with both lists empty.
    if (db->tableExists(table) && !db->deleteTable(table)) {
        qCWarning(lcStyles) << "the basic symbols could not be made anew";
        return;
    }
    // The table gets two columns, qv_name and qv_definition, declared between startTable and
    // finishTable.
    db->startTable(table);
    db->addField(QStringLiteral("qv_name"), 1);
    db->addField(QStringLiteral("qv_definition"), 1);
    db->finishTable();
    // Creation is confirmed by asking for the table again rather than from finishTable.
    if (!db->tableExists(table)) {
        qCWarning(lcStyles) << "the basic symbols table could not be made";
        return;
    }
    // A copy, so the entries added below never reach the static table that basicSymbolShape
    // searches.
    std::vector<TbasicSymbol> all = basicTable();
    // The constructors pass Tos::isUK() here unless a caller gives the flag; when set, "split
    // circle" comes before the two entries that are always added.
    if (withSplitCircle)
        all.push_back({"split circle", 20, {}});
    // These entries have no elements, so their rows hold the definition of an empty named symbol;
    // with the flag the list ends split circle, bitmap symbol, font symbol.
    all.push_back({"bitmap symbol", 18, {}});
    all.push_back({"font symbol", 15, {}});

    // All the inserts below run under this one transaction object, which lives until the function
    // returns.
    symbolRows::Ttransaction trans(db);
    // One symbol is reused for every entry and cleared at the top of each pass, so no element of
    // an earlier entry carries into the next definition.
    Tsymbol sym;
    for (const TbasicSymbol& b : all) {
        sym.clear();
        sym.setName(QString::fromUtf8(b.name));
        sym.uid = b.id;
        for (const char* e : b.elements)
            addElement(sym, QString::fromUtf8(e));
        // Names and ids are pushed together, keeping the two lists the same length and aligned.
        basicSymbols << sym.name();
        basicIds.push_back(b.id);
        // The table name holds a space and is quoted with quoteName; the name and the text from
        // sym.definition() are quoted as SQL values with q.
        db->ExecSQL(QStringLiteral("INSERT INTO ") + TsqlBase::quoteName(table) + QStringLiteral(" (qv_name, qv_definition) VALUES (")
                        + TsqlBase::q(sym.name()) + QLatin1Char(',') + TsqlBase::q(sym.definition()) + QLatin1Char(')'),
                    memArray(), false);
    }
}
