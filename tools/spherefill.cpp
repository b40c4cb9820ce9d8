#include "spherefill.h"

#include <algorithm>
#include <cmath>

namespace databuilder {

std::vector<char> coverSphere(const std::vector<Txyvalues>& rings, int cols, int rows)
{
    // For every column, the latitudes where an edge crosses the column's central meridian.
    std::vector<std::vector<double>> crossings(static_cast<size_t>(cols));
    const double step = 360.0 / cols;
    for (const Txyvalues& ring : rings) {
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
            // The columns whose centre c lies in [west end, east end): a vertex where the ring
            // turns back counts twice or not at all, one it passes through counts once.
            const double lo = std::min(p.x, qx), hi = std::max(p.x, qx);
            // Centres are at -180 + (k + 0.5) * step.
            const long first = long(std::ceil((lo + 180.0) / step - 0.5));
            const long last = long(std::ceil((hi + 180.0) / step - 0.5)) - 1;
            for (long k = first; k <= last; ++k) {
                const double c = -180.0 + (k + 0.5) * step;
                const double lat = p.y + (q.y - p.y) * (c - p.x) / d;
                crossings[size_t(((k % cols) + cols) % cols)].push_back(lat);
            }
        }
    }
    std::vector<char> out(size_t(cols) * rows, 0);
    for (int c = 0; c < cols; ++c) {
        std::vector<double>& list = crossings[size_t(c)];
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
