#include "i_util.h"
#include <algorithm>
#include <cmath>

namespace {
template <class L> void deleteAt(L& list, int index)
{
    if (index < 0 || index >= int(list.size())) return;
    list.erase(list.begin() + index);
}

template <class L> void swapAt(L& list, int a, int b)
{
    if (a < 0 || b < 0 || a >= int(list.size()) || b >= int(list.size())) return;
    std::swap(list[a], list[b]);
}

template <class L, class T> int findFirst(const L& list, const T& value)
{
    for (int i = 0; i < int(list.size()); ++i)
        if (list[i] == value) return i;
    return -1;
}

inline bool same(const xyrec& a, const xyrec& b) { return a.x == b.x && a.y == b.y; }
inline bool same(const xyzrec& a, const xyzrec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool same(const QPoint& a, const QPoint& b) { return a == b; }
inline bool same(int a, int b) { return a == b; }

// Joins source (forward, or backward when asked and it has more than one element) to the end of
// list; an element equal to the list's last one at the joint is not repeated.
template <class L> L& appendList(L& list, const L& source, bool reverse)
{
    const int n = int(source.size());
    if (n == 0) return list;
    const bool backward = reverse && n > 1;
    auto at = [&](int i) -> const typename L::value_type& { return backward ? source[n - 1 - i] : source[i]; };
    int first = 0;
    if (!list.empty() && same(list.back(), at(0))) first = 1;
    list.reserve(list.size() + (n - first));
    for (int i = first; i < n; ++i) list.push_back(at(i));
    return list;
}

// Position of the first element strictly after value in the list's order; -1 when none.
template <class L, class T> int sortedPosition(const L& list, T value, bool lowestFirst)
{
    for (int i = 0; i < int(list.size()); ++i) {
        if (lowestFirst ? list[i] > value : list[i] < value) return i;
    }
    return -1;
}
}

Tutil::Tutil() = default;
Tutil::~Tutil() = default;

// ---- insert ----

void Tutil::insert(Txyvalues& list, int prior, double x, double y)
{
    if (prior >= int(list.size()) - 1) {
        add(list, x, y);
        return;
    }
    list.insert(list.begin() + std::max(prior + 1, 0), xyrec{x, y});
}

void Tutil::insert(Tpoints& list, int prior, int x, int y)
{
    if (prior >= int(list.size()) - 1) {
        add(list, x, y);
        return;
    }
    list.insert(list.begin() + std::max(prior + 1, 0), QPoint(x, y));
}

void Tutil::insert(Txyzvalues& list, int prior, double x, double y, double z)
{
    if (prior >= int(list.size()) - 1) {
        add(list, x, y, z);
        return;
    }
    list.insert(list.begin() + std::max(prior + 1, 0), xyzrec{x, y, z});
}

void Tutil::insert(TpolyXyValues& list, int prior, const Txyvalues& xy)
{
    if (prior >= int(list.size()) - 1) {
        add(list, xy);
        return;
    }
    list.insert(list.begin() + std::max(prior + 1, 0), xy);
}

void Tutil::insert(TiList& list, int prior, int value)
{
    int p = std::clamp(prior + 1, 0, int(list.size()));
    list.insert(list.begin() + p, value);
}

void Tutil::insert(Tdlist& list, int prior, double value)
{
    int p = std::clamp(prior + 1, 0, int(list.size()));
    list.insert(list.begin() + p, value);
}

// ---- delete ----

void Tutil::Delete(TiList& list, int index) { deleteAt(list, index); }
void Tutil::Delete(Tdlist& list, int index) { deleteAt(list, index); }
void Tutil::Delete(Tpoints& list, int index) { deleteAt(list, index); }
void Tutil::Delete(Txyvalues& list, int index) { deleteAt(list, index); }
void Tutil::Delete(Txyzvalues& list, int index) { deleteAt(list, index); }
void Tutil::Delete(TpolyPoints& list, int index) { deleteAt(list, index); }
void Tutil::Delete(TpolyXyValues& list, int index) { deleteAt(list, index); }
void Tutil::Delete(TpolyPolyXYvalues& list, int index) { deleteAt(list, index); }
void Tutil::Delete(TpolyIlist& list, int index) { deleteAt(list, index); }

// ---- add ----

int Tutil::add(TiList& list, int value)
{
    list.push_back(value);
    return int(list.size()) - 1;
}

int Tutil::add(TcList& list, std::uint32_t value)
{
    list.push_back(value);
    return int(list.size()) - 1;
}

int Tutil::add(Tdlist& list, double value)
{
    list.push_back(value);
    return int(list.size()) - 1;
}

int Tutil::add(TpolyIlist& list, const TiList& value)
{
    list.push_back(value);
    return int(list.size()) - 1;
}

int Tutil::add(Txyvalues& list, double x, double y)
{
    if (!allowduplicates && !list.empty() && list.back().x == x && list.back().y == y)
        return int(list.size()) - 1;
    list.push_back(xyrec{x, y});
    return int(list.size()) - 1;
}

int Tutil::add(Txyvalues& list, double x, double y, double tolerance)
{
    if (!allowduplicates && !list.empty() && std::fabs(x - list.back().x) < tolerance
        && std::fabs(y - list.back().y) < tolerance)
        return int(list.size()) - 1;
    list.push_back(xyrec{x, y});
    return int(list.size()) - 1;
}

int Tutil::add(Tpoints& list, int x, int y)
{
    if (!allowduplicates && !list.empty() && list.back().x() == x && list.back().y() == y)
        return int(list.size()) - 1;
    list.push_back(QPoint(x, y));
    return int(list.size()) - 1;
}

int Tutil::add(Txyzvalues& list, double x, double y, double z)
{
    if (!allowduplicates && !list.empty() && same(list.back(), xyzrec{x, y, z}))
        return int(list.size()) - 1;
    list.push_back(xyzrec{x, y, z});
    return int(list.size()) - 1;
}

void Tutil::add(TpolyPoints& list, const Tpoints& xy)
{
    list.push_back(xy);
}

void Tutil::add(TpolyXyValues& list, int index, double x, double y)
{
    if (index < 0) return;
    if (int(list.size()) < index + 1) list.resize(index + 1);
    add(list[index], x, y);
}

void Tutil::add(TpolyXyValues& list, const Txyvalues& xy, bool reverse)
{
    list.push_back(xy);
    if (reverse) std::reverse(list.back().begin(), list.back().end());
}

void Tutil::add(TpolyXyValues& list, const TpolyXyValues& xy)
{
    if (&list == &xy) {
        TpolyXyValues parts = xy;
        list.insert(list.end(), parts.begin(), parts.end());
        return;
    }
    list.insert(list.end(), xy.begin(), xy.end());
}

void Tutil::add(TpolyPolyXYvalues& list, const TpolyXyValues& xy)
{
    list.push_back(xy);
}

void Tutil::add(TpolyXyzValues& list, const Txyzvalues& xyz)
{
    list.push_back(xyz);
}

// ---- addSorted ----

int Tutil::addSorted(Tdlist& list, double value, bool lowestFirst, bool allowduplicates)
{
    int p = sortedPosition(list, value, lowestFirst);
    if (!allowduplicates) {
        int before = p < 0 ? int(list.size()) - 1 : p - 1;
        if (before >= 0 && list[before] == value) return before;
    }
    if (p < 0) return add(list, value);
    insert(list, p - 1, value);
    return p;
}

int Tutil::addSorted(Tdlist& list, double value, bool lowestFirst)
{
    return addSorted(list, value, lowestFirst, true);
}

int Tutil::addSorted(TiList& list, int value, bool lowestFirst)
{
    int p = sortedPosition(list, value, lowestFirst);
    if (p < 0) return add(list, value);
    insert(list, p - 1, value);
    return p;
}

int Tutil::addSorted(Txyzvalues& xyu, double x, double y, double u)
{
    int p = -1;
    for (int i = 0; i < int(xyu.size()); ++i)
        if (xyu[i].z > u) {
            p = i;
            break;
        }
    if (p < 0) return add(xyu, x, y, u);
    if (p > 0 && xyu[p - 1].z == u) return p - 1;
    xyu.insert(xyu.begin() + p, xyzrec{x, y, u});
    return p;
}

int Tutil::addSorted(Txyvalues& xu, double x, double u)
{
    int p = -1;
    for (int i = 0; i < int(xu.size()); ++i)
        if (xu[i].y > u) {
            p = i;
            break;
        }
    if (p < 0) return add(xu, x, u);
    if (p > 0 && xu[p - 1].y == u) return p - 1;
    xu.insert(xu.begin() + p, xyrec{x, u});
    return p;
}

// ---- count, inList, indexOf ----

int Tutil::count(int index, const TpolyXyValues& list) const
{
    if (index < 0 || index >= int(list.size())) return 0;
    return int(list[index].size());
}

bool Tutil::inList(const TiList& list, int value) const { return findFirst(list, value) >= 0; }
bool Tutil::inList(const Tdlist& list, double value) const { return findFirst(list, value) >= 0; }

bool Tutil::inList(const Tdlist& list, double value, double tolerance) const
{
    for (double v : list)
        if (std::fabs(v - value) <= tolerance) return true;
    return false;
}

bool Tutil::inList(const Txyvalues& list, double x, double y) const { return indexOf(list, x, y) >= 0; }

bool Tutil::inList(const Txyvalues& list, double x, double y, double snap) const
{
    return indexOf(list, x, y, snap) >= 0;
}

int Tutil::indexOf(const TiList& list, int value) const { return findFirst(list, value); }
int Tutil::indexOf(const TcList& list, std::uint32_t value) const { return findFirst(list, value); }
int Tutil::indexOf(const Tdlist& list, double value) const { return findFirst(list, value); }
int Tutil::indexOf(const Txyvalues& list, const xyrec& value) const { return indexOf(list, value.x, value.y); }
int Tutil::indexOf(const TpolyIlist& list, const TiList& value) const { return findFirst(list, value); }

int Tutil::indexOf(const Txyvalues& list, double x, double y) const
{
    for (int i = 0; i < int(list.size()); ++i)
        if (list[i].x == x && list[i].y == y) return i;
    return -1;
}

int Tutil::indexOf(const Txyvalues& list, double x, double y, double snap) const
{
    for (int i = 0; i < int(list.size()); ++i)
        if (std::fabs(list[i].x - x) <= snap && std::fabs(list[i].y - y) <= snap) return i;
    return -1;
}

int Tutil::indexOf(const Tpoints& list, int x, int y) const { return findFirst(list, QPoint(x, y)); }

int Tutil::indexOf(const Tpoints& list, int x) const
{
    for (int i = 0; i < int(list.size()); ++i)
        if (list[i].x() == x) return i;
    return -1;
}

int Tutil::indexOf(const Txyzvalues& list, double x, double y, double z) const
{
    for (int i = 0; i < int(list.size()); ++i)
        if (same(list[i], xyzrec{x, y, z})) return i;
    return -1;
}

int Tutil::indexOf(const Txyzvalues& list, double x, double y, double z, double xysnap) const
{
    for (int i = 0; i < int(list.size()); ++i)
        if (std::fabs(list[i].x - x) <= xysnap && std::fabs(list[i].y - y) <= xysnap && list[i].z == z) return i;
    return -1;
}

// ---- reverse, swap ----

void Tutil::reverse(TiList& list) { std::reverse(list.begin(), list.end()); }
void Tutil::reverse(Tdlist& list) { std::reverse(list.begin(), list.end()); }
void Tutil::reverse(Tpoints& list) { std::reverse(list.begin(), list.end()); }
void Tutil::reverse(Txyvalues& list) { std::reverse(list.begin(), list.end()); }
void Tutil::reverse(Txyzvalues& list) { std::reverse(list.begin(), list.end()); }

void Tutil::swap(TiList& list, int a, int b) { swapAt(list, a, b); }
void Tutil::swap(Tdlist& list, int a, int b) { swapAt(list, a, b); }
void Tutil::swap(Txyvalues& list, int a, int b) { swapAt(list, a, b); }
void Tutil::swap(Txyzvalues& list, int a, int b) { swapAt(list, a, b); }
void Tutil::swap(TpolyXyValues& list, int a, int b) { swapAt(list, a, b); }
void Tutil::swap(TpolyIlist& list, int a, int b) { swapAt(list, a, b); }
void Tutil::swap(int& a, int& b) { std::swap(a, b); }
void Tutil::swap(double& a, double& b) { std::swap(a, b); }

// ---- append, duplicate ----

Txyvalues& Tutil::append(Txyvalues& list, const Txyvalues& source, bool reverse)
{
    if (&list == &source) {
        Txyvalues copy = source;
        return appendList(list, copy, reverse);
    }
    return appendList(list, source, reverse);
}

Tpoints& Tutil::append(Tpoints& list, const Tpoints& source, bool reverse)
{
    if (&list == &source) {
        Tpoints copy = source;
        return appendList(list, copy, reverse);
    }
    return appendList(list, source, reverse);
}

TiList& Tutil::append(TiList& list, const TiList& source, bool reverse)
{
    if (&list == &source) {
        TiList copy = source;
        return appendList(list, copy, reverse);
    }
    return appendList(list, source, reverse);
}

void Tutil::append(QString& commaStr, const QString& item)
{
    QString it = item.contains(QLatin1Char(',')) ? QLatin1Char('"') + item + QLatin1Char('"') : item;
    if (commaStr.isEmpty())
        commaStr = it;
    else
        commaStr += QLatin1Char(',') + it;
}

bool Tutil::duplicate(const Txyvalues& a, const Txyvalues& b, bool& reverse) const
{
    reverse = false;
    if (a.size() != b.size()) return false;
    const size_t n = a.size();
    bool forward = true;
    for (size_t i = 0; i < n && forward; ++i) forward = same(a[i], b[i]);
    if (forward) return true;
    for (size_t i = 0; i < n; ++i)
        if (!same(a[i], b[n - 1 - i])) return false;
    reverse = true;
    return true;
}

bool Tutil::duplicate(const Txyvalues& a, const Txyvalues& b) const
{
    bool r;
    return duplicate(a, b, r);
}
