#pragma once
// Named paper sizes with margins, kept in the table "papers" of the library's settings database
// (libraryIni). Without that database the list is empty and nothing is read or written.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TliteDB;
class TliteRead;

// One paper. In Tpapers width and height are in metres; in the printing service's driver list
// they are in millimetres. Margins are always millimetres.
class Tpaper {
public:
    unsigned short windowsCode = 0;   // the Windows paper code (DMPAPER_*), 0 when none
    double width = 0;
    double Height = 0;
    double marginLeft = 15;
    double marginTop = 15;
    double marginRight = 15;
    double marginBottom = 15;
};

// Names, each with its own paper, in order.
class TpaperNames {
public:
    int count() const { return int(strings.size()); }
    void add(const QString& name, std::unique_ptr<Tpaper> paper);
    Tpaper* object(int index) const;   // nullptr outside the list
    void clear();

    QStringList strings;

private:
    std::vector<std::unique_ptr<Tpaper>> objects;
};

class Tpapers {
public:
    Tpapers();
    // Writes every entry's sizes and margins back to its row, then frees everything.
    virtual ~Tpapers();
    Tpapers(const Tpapers&) = delete;
    Tpapers& operator=(const Tpapers&) = delete;

    int count() const { return names.count(); }
    int index() const { return findex; }
    // Selects a paper; the last entry ("Custom") sets isCustom.
    void setIndex(int value);
    bool isCustom() const { return fcustom; }
    // The selected paper in millimetres; the printer's paper (print) for a size of 0 (the
    // "Use current printer paper" row), for an empty list and for an index outside it.
    double paperWidth() const;
    double paperHeight() const;

    // The first entry within 2 mm of the size in both directions, searched from entry 0 (from 1
    // with excludecurrent) to the one before the last; entry 0 first takes the printer's paper
    // size. When none is that close the last entry ("Custom") takes the size and is the result.
    // -1 on an empty list.
    int indexfromsize(double widthmm, double heightmm);
    int indexfromsize(double widthmm, double heightmm, bool excludecurrent);

    // The default rows: names and sizes in millimetres, in table order. The ISO A sizes follow
    // ISO 216 (A0 841 x 1189 mm, each smaller size the longer side halved, fractions of a
    // millimetre dropped); the ANSI sizes double 215.9 x 279.4 mm alternately.
    struct TdefaultRow {
        QString name;
        double widthmm;
        double heightmm;
    };
    static std::vector<TdefaultRow> defaultRows();

    TpaperNames names;   // the paper names in table order, each with its Tpaper

private:
    Tpaper* getPaper(int index) const { return names.object(index); }
    void createTable(TliteDB* db);
    void readRows();
    void writeBack();

    int findex = 0;
    bool fcustom = false;
    std::unique_ptr<TliteRead> lr;   // on table "papers"; null without the database
};
