#include "spherefill.h"

#include <algorithm>
#include <cmath>

namespace databuilder {

namespace {

// For every column, the latitudes where an edge of a shape crosses the column's central
// meridian, with the shape's index.
std::vector<std::vector<std::pair<double, int>>> columnCrossings(const std::vector<std::vector<Txyvalues>>& shapes,
                                                                 int cols)
{
    std::vector<std::vector<std::pair<double, int>>> crossings(static_cast<size_t>(cols));
    const double step = 360.0 / cols;
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (const Txyvalues& ring : shapes[s]) {
            const size_t n = ring.size();
            if (n < 2) continue;
            for (size_t i = 0; i < n; ++i) {
                const xyrec& p = ring[i];
                const xyrec& q = ring[(i + 1) % n];
                // q's longitude unwrapped next to p's, so an edge over the date line stays short.
                double qx = q.x;
                if (qx - p.x > 180) qx -= 360;
                if (qx - p.x < -180) qx += 360;
                const double d = qx - p.x;
                if (d == 0) continue;
                // The columns whose centre lies in [west end, east end): a vertex where the ring
                // turns back counts twice or not at all, one it passes through counts once.
                const double lo = std::min(p.x, qx), hi = std::max(p.x, qx);
                const long first = long(std::ceil((lo + 180.0) / step - 0.5));
                const long last = long(std::ceil((hi + 180.0) / step - 0.5)) - 1;
                for (long k = first; k <= last; ++k) {
                    const double c = -180.0 + (k + 0.5) * step;
                    const double lat = p.y + (q.y - p.y) * (c - p.x) / d;
                    crossings[size_t(((k % cols) + cols) % cols)].emplace_back(lat, int(s));
                }
            }
        }
    }
    return crossings;
}

}  // namespace

std::vector<int> labelSphere(const std::vector<std::vector<Txyvalues>>& shapes, int cols, int rows)
{
    auto crossings = columnCrossings(shapes, cols);
    std::vector<int> out(size_t(cols) * rows, -1);
    std::vector<char> odd(shapes.size(), 0);
    std::vector<int> open;  // shapes the walk down the column is inside, innermost last
    for (int c = 0; c < cols; ++c) {
        auto& list = crossings[size_t(c)];
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fill(odd.begin(), odd.end(), 0);
        open.clear();
        size_t k = 0;
        for (int r = 0; r < rows; ++r) {
            const double lat = 90.0 - (r + 0.5) * 180.0 / rows;
            for (; k < list.size() && list[k].first > lat; ++k) {
                const int s = list[k].second;
                odd[size_t(s)] = !odd[size_t(s)];
                if (odd[size_t(s)])
                    open.push_back(s);
                else
                    open.erase(std::find(open.begin(), open.end(), s));
            }
            if (!open.empty()) out[size_t(r) * cols + c] = open.back();
        }
    }
    auto cellOf = [&](double lon, double lat) -> int& {
        const int x = std::clamp(int(std::floor((lon + 180.0) / 360.0 * cols)), 0, cols - 1);
        const int y = std::clamp(int(std::floor((90.0 - lat) / 180.0 * rows)), 0, rows - 1);
        return out[size_t(y) * cols + x];
    };
    for (size_t s = 0; s < shapes.size(); ++s)
        for (const Txyvalues& ring : shapes[s])
            for (const xyrec& p : ring) {
                int& cell = cellOf(p.x, p.y);
                if (cell < 0) cell = int(s);
            }
    // A shape that got no cell at all (a town-sized country beside a larger one) takes the cell
    // at the middle of its first ring.
    std::vector<char> seen(shapes.size(), 0);
    for (int v : out)
        if (v >= 0) seen[size_t(v)] = 1;
    for (size_t s = 0; s < shapes.size(); ++s) {
        if (seen[s] || shapes[s].empty() || shapes[s][0].empty()) continue;
        double x = 0, y = 0;
        for (const xyrec& p : shapes[s][0]) {
            x += p.x;
            y += p.y;
        }
        cellOf(x / shapes[s][0].size(), y / shapes[s][0].size()) = int(s);
    }
    return out;
}

std::vector<char> coverSphere(const std::vector<Txyvalues>& rings, int cols, int rows)
{
    const auto crossings = columnCrossings({rings}, cols);
    std::vector<char> out(size_t(cols) * rows, 0);
    for (int c = 0; c < cols; ++c) {
        std::vector<double> list;
        list.reserve(crossings[size_t(c)].size());
        for (const auto& x : crossings[size_t(c)]) list.push_back(x.first);
        std::sort(list.begin(), list.end(), std::greater<double>());
        size_t k = 0;
        bool inside = false;
        for (int r = 0; r < rows; ++r) {
            const double lat = 90.0 - (r + 0.5) * 180.0 / rows;
            while (k < list.size() && list[k] > lat) {
                inside = !inside;
                ++k;
            }
            if (inside) out[size_t(r) * cols + c] = 1;
        }
    }
    return out;
}

}  // namespace databuilder
