#pragma once
// Small operations on the shared dynamic arrays (lists of numbers, points and lists of such lists).
// Indexes are 0-based. Lists of lists own their inner lists: whatever is stored is a copy.
#include "types.h"
#include <QString>

using Txyzvalues = std::vector<xyzrec>;
using TpolyXyzValues = std::vector<Txyzvalues>;
using TpolyIlist = std::vector<TiList>;
using TpolyDlist = std::vector<Tdlist>;

class Tutil {
public:
    Tutil();
    virtual ~Tutil();

    // While false, appending a point equal to a point list's last point adds nothing.
    bool allowduplicates = false;

    // ---- clear ----
    void clear(TiList& list) { list.clear(); }
    void clear(TcList& list) { list.clear(); }
    void clear(Tdlist& list) { list.clear(); }   // also Ttlist
    void clear(Txyvalues& list) { list.clear(); }
    void clear(Txyzvalues& list) { list.clear(); }
    void clear(Tpoints& list) { list.clear(); }
    void clear(TpolyIlist& list) { list.clear(); }
    void clear(TpolyDlist& list) { list.clear(); }
    void clear(TpolyPoints& list) { list.clear(); }
    void clear(TpolyXyValues& list) { list.clear(); }
    void clear(TpolyPolyXYvalues& list) { list.clear(); }
    void clear(TpolyXyzValues& list) { list.clear(); }

    // ---- copy (deep) ----
    void copy(const Tdlist& source, Tdlist& target) { target = source; }
    void copy(const TiList& source, TiList& target) { target = source; }
    void copy(const TcList& source, TcList& target) { target = source; }
    void copy(const Tpoints& source, Tpoints& target) { target = source; }
    void copy(const Txyzvalues& source, Txyzvalues& target) { target = source; }
    void copy(const Txyvalues& source, Txyvalues& target) { target = source; }
    void copy(const TpolyIlist& source, TpolyIlist& target) { target = source; }
    void copy(const TpolyXyValues& source, TpolyXyValues& target) { target = source; }
    void copy(const TpolyXyzValues& source, TpolyXyzValues& target) { target = source; }

    // ---- insert after position prior (-1 = at the front; at or past the end = append) ----
    void insert(Txyvalues& list, int prior, double x, double y);
    void insert(Tpoints& list, int prior, int x, int y);
    void insert(Txyzvalues& list, int prior, double x, double y, double z);
    void insert(TpolyXyValues& list, int prior, const Txyvalues& xy);
    void insert(TiList& list, int prior, int value);
    void insert(Tdlist& list, int prior, double value);   // also Ttlist

    // ---- delete (an index outside the list changes nothing) ----
    void Delete(TiList& list, int index);
    void Delete(Tdlist& list, int index);
    void Delete(Tpoints& list, int index);
    void Delete(Txyvalues& list, int index);
    void Delete(Txyzvalues& list, int index);
    void Delete(TpolyPoints& list, int index);
    void Delete(TpolyXyValues& list, int index);
    void Delete(TpolyPolyXYvalues& list, int index);
    void Delete(TpolyIlist& list, int index);

    // ---- add: the index of the new (or, for a refused duplicate point, the last) element ----
    int add(TiList& list, int value);
    int add(TcList& list, std::uint32_t value);
    int add(Tdlist& list, double value);   // also Ttlist
    int add(TpolyIlist& list, const TiList& value);
    int add(Txyvalues& list, double x, double y);
    int add(Txyvalues& list, const xyrec& xy) { return add(list, xy.x, xy.y); }
    int add(Txyvalues& list, double x, double y, double tolerance);
    int add(Tpoints& list, int x, int y);
    int add(Txyzvalues& list, double x, double y, double z);
    void add(TpolyPoints& list, const Tpoints& xy);
    void add(TpolyXyValues& list, int index, double x, double y);
    void add(TpolyXyValues& list, const Txyvalues& xy, bool reverse = false);
    void add(TpolyXyValues& list, const TpolyXyValues& xy);
    void add(TpolyPolyXYvalues& list, const TpolyXyValues& xy);
    void add(TpolyXyzValues& list, const Txyzvalues& xyz);

    // ---- insert into a sorted list ----
    int addSorted(Tdlist& list, double value, bool lowestFirst, bool allowduplicates);
    int addSorted(Tdlist& list, double value, bool lowestFirst);   // also Ttlist
    int addSorted(TiList& list, int value, bool lowestFirst);
    int addSorted(Txyzvalues& xyu, double x, double y, double u);
    int addSorted(Txyvalues& xu, double x, double u);

    // ---- count ----
    int count(const TiList& list) const { return int(list.size()); }
    int count(const Txyvalues& list) const { return int(list.size()); }
    int count(const TpolyXyValues& list) const { return int(list.size()); }
    int count(int index, const TpolyXyValues& list) const;

    // ---- inList ----
    bool inList(const TiList& list, int value) const;
    bool inList(const Tdlist& list, double value) const;
    bool inList(const Tdlist& list, double value, double tolerance) const;
    bool inList(const Txyvalues& list, double x, double y) const;
    bool inList(const Txyvalues& list, double x, double y, double snap) const;

    // ---- indexOf: the first match, -1 when none ----
    int indexOf(const TiList& list, int value) const;
    int indexOf(const TcList& list, std::uint32_t value) const;
    int indexOf(const Tdlist& list, double value) const;   // also Ttlist
    int indexOf(const Txyvalues& list, const xyrec& value) const;
    int indexOf(const TpolyIlist& list, const TiList& value) const;
    int indexOf(const Txyvalues& list, double x, double y) const;
    int indexOf(const Txyvalues& list, double x, double y, double snap) const;
    int indexOf(const Tpoints& list, int x, int y) const;
    int indexOf(const Tpoints& list, int x) const;
    int indexOf(const Txyzvalues& list, double x, double y, double z) const;
    int indexOf(const Txyzvalues& list, double x, double y, double z, double xysnap) const;

    // ---- reverse in place ----
    void reverse(TiList& list);
    void reverse(Tdlist& list);   // also Ttlist
    void reverse(Tpoints& list);
    void reverse(Txyvalues& list);
    void reverse(Txyzvalues& list);

    // ---- swap (indexes outside the list change nothing) ----
    void swap(TiList& list, int a, int b);
    void swap(Tdlist& list, int a, int b);
    void swap(Txyvalues& list, int a, int b);
    void swap(Txyzvalues& list, int a, int b);
    void swap(TpolyXyValues& list, int a, int b);
    void swap(TpolyIlist& list, int a, int b);
    void swap(int& a, int& b);
    void swap(double& a, double& b);

    // ---- append: joins source to the end without repeating a shared joint element ----
    Txyvalues& append(Txyvalues& list, const Txyvalues& source, bool reverse);
    Txyvalues& append(Txyvalues& list, const Txyvalues& source) { return append(list, source, false); }
    Tpoints& append(Tpoints& list, const Tpoints& source, bool reverse);
    TiList& append(TiList& list, const TiList& source, bool reverse);
    // Adds an item to a comma-separated text, quoting an item that holds a comma.
    void append(QString& commaStr, const QString& item);

    // ---- same points in the same or the reversed order ----
    bool duplicate(const Txyvalues& a, const Txyvalues& b, bool& reverse) const;
    bool duplicate(const Txyvalues& a, const Txyvalues& b) const;
};
