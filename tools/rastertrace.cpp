#include "rastertrace.h"

#include <algorithm>
#include <cstdint>

namespace databuilder {

namespace {

enum Dir { East = 0, South = 1, West = 2, North = 3 };
constexpr int DX[4] = {1, 0, -1, 0};
constexpr int DY[4] = {0, 1, 0, -1};

class Lattice {
public:
    Lattice(const std::vector<int>& cells, int cols, int rows) : m_cells(cells), m_cols(cols), m_rows(rows) {}

    int cell(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_cols || y >= m_rows) return -1;
        return m_cells[size_t(y) * m_cols + x];
    }
    // The cells to the right and to the left of the unit edge leaving (x, y) in direction d.
    int rightOf(int x, int y, int d) const
    {
        switch (d) {
        case East: return cell(x, y);
        case South: return cell(x - 1, y);
        case West: return cell(x - 1, y - 1);
        default: return cell(x, y - 1);
        }
    }
    int leftOf(int x, int y, int d) const
    {
        switch (d) {
        case East: return cell(x, y - 1);
        case South: return cell(x, y);
        case West: return cell(x - 1, y);
        default: return cell(x - 1, y - 1);
        }
    }
    // Region on the right of a boundary edge, -1 when the edge is no boundary of a region.
    int edgeRegion(int x, int y, int d) const
    {
        if (x < 0 || y < 0 || x > m_cols || y > m_rows) return -1;
        const int r = rightOf(x, y, d);
        return (r >= 0 && r != leftOf(x, y, d)) ? r : -1;
    }
    // Where three regions meet, or two touch only at a corner: both sides of a boundary must
    // keep such a point, so chains of boundary end there.
    bool junction(int x, int y) const
    {
        if ((x == 0 || x == m_cols) && (y == 0 || y == m_rows)) return true;
        const int a = cell(x - 1, y - 1), b = cell(x, y - 1), c = cell(x - 1, y), d = cell(x, y);
        if (a == d && b == c && a != b) return true;
        int distinct = 1;
        if (b != a) ++distinct;
        if (c != a && c != b) ++distinct;
        if (d != a && d != b && d != c) ++distinct;
        return distinct >= 3;
    }

    std::int64_t key(int x, int y) const { return std::int64_t(y) * (m_cols + 1) + x; }
    int keyX(std::int64_t k) const { return int(k % (m_cols + 1)); }
    int keyY(std::int64_t k) const { return int(k / (m_cols + 1)); }

private:
    const std::vector<int>& m_cells;
    int m_cols, m_rows;
};

// Douglas-Peucker over pts[first..last], both kept; marks the kept points.
void simplify(const std::vector<xyrec>& pts, size_t first, size_t last, double tolerance, std::vector<char>& keep)
{
    keep[first] = keep[last] = 1;
    std::vector<std::pair<size_t, size_t>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b <= a + 1) continue;
        const double ax = pts[a].x, ay = pts[a].y;
        const double dx = pts[b].x - ax, dy = pts[b].y - ay;
        const double len2 = dx * dx + dy * dy;
        double worst = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const double px = pts[i].x - ax, py = pts[i].y - ay;
            double d2;
            if (len2 == 0) {
                d2 = px * px + py * py;
            } else {
                const double cross = px * dy - py * dx;
                d2 = cross * cross / len2;
            }
            if (d2 > worst) {
                worst = d2;
                at = i;
            }
        }
        if (worst > tolerance * tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
}

std::vector<xyrec> toPoints(const Lattice& lat, const std::vector<std::int64_t>& keys)
{
    std::vector<xyrec> pts(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) pts[i] = {double(lat.keyX(keys[i])), double(lat.keyY(keys[i]))};
    return pts;
}

// A boundary between two junctions, simplified in the direction both neighbours agree on.
std::vector<std::int64_t> simplifiedChain(const Lattice& lat, std::vector<std::int64_t> chain, double tolerance)
{
    std::vector<std::int64_t> rev(chain.rbegin(), chain.rend());
    bool reversed = false;
    if (chain.front() != chain.back())
        reversed = rev.front() < chain.front();
    else if (chain.size() > 1)
        reversed = rev[1] < chain[1];
    const std::vector<std::int64_t>& canon = reversed ? rev : chain;
    const std::vector<xyrec> pts = toPoints(lat, canon);
    std::vector<char> keep(pts.size(), 0);
    simplify(pts, 0, pts.size() - 1, tolerance, keep);
    std::vector<std::int64_t> out;
    for (size_t i = 0; i < canon.size(); ++i)
        if (keep[i]) out.push_back(canon[i]);
    if (reversed) std::reverse(out.begin(), out.end());
    return out;
}

// A ring that meets no junction: the same closed boundary seen from both sides.
std::vector<std::int64_t> simplifiedLoop(const Lattice& lat, const std::vector<std::int64_t>& ring, double tolerance)
{
    const size_t n = ring.size();
    const size_t start = size_t(std::min_element(ring.begin(), ring.end()) - ring.begin());
    const bool backward = ring[(start + n - 1) % n] < ring[(start + 1) % n];
    std::vector<std::int64_t> canon;
    canon.reserve(n + 1);
    for (size_t i = 0; i <= n; ++i) canon.push_back(ring[backward ? (start + n - i % n) % n : (start + i) % n]);
    const std::vector<xyrec> pts = toPoints(lat, canon);
    size_t far = 0;
    double best = -1;
    for (size_t i = 1; i < n; ++i) {
        const double dx = pts[i].x - pts[0].x, dy = pts[i].y - pts[0].y;
        if (dx * dx + dy * dy > best) {
            best = dx * dx + dy * dy;
            far = i;
        }
    }
    if (far == 0) return {};
    // A loop that would shrink to a line (a region of a cell or two) keeps its corners instead.
    for (double tol : {tolerance, 0.0}) {
        std::vector<char> keep(pts.size(), 0);
        simplify(pts, 0, far, tol, keep);
        simplify(pts, far, n, tol, keep);
        std::vector<std::int64_t> out;
        for (size_t i = 0; i < n; ++i)
            if (keep[i]) out.push_back(canon[i]);
        if (out.size() >= 3) return out;
    }
    return {};
}

}  // namespace

std::vector<TpolyXyValues> traceRegions(const std::vector<int>& cells, int cols, int rows, int regions,
                                        double tolerance)
{
    std::vector<TpolyXyValues> result(size_t(std::max(regions, 0)));
    const Lattice lat(cells, cols, rows);
    std::vector<std::uint8_t> used(size_t(cols + 1) * (rows + 1), 0);
    auto isUsed = [&](int x, int y, int d) { return (used[size_t(lat.key(x, y))] >> d) & 1; };

    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= cols; ++x) {
            for (int d = 0; d < 4; ++d) {
                const int region = lat.edgeRegion(x, y, d);
                if (region < 0 || region >= regions || isUsed(x, y, d)) continue;

                // Walk the boundary with the region on the right, turning right first so that
                // parts touching at a corner stay separate rings.
                std::vector<std::int64_t> ring;
                int cx = x, cy = y, cd = d;
                while (true) {
                    used[size_t(lat.key(cx, cy))] |= std::uint8_t(1u << cd);
                    ring.push_back(lat.key(cx, cy));
                    const int nx = cx + DX[cd], ny = cy + DY[cd];
                    int next = -1;
                    for (int turn : {1, 0, 3}) {
                        const int nd = (cd + turn) & 3;
                        const bool isStart = nx == x && ny == y && nd == d;
                        if (lat.edgeRegion(nx, ny, nd) == region && (isStart || !isUsed(nx, ny, nd))) {
                            next = nd;
                            break;
                        }
                    }
                    if (next < 0 || (nx == x && ny == y && next == d)) break;
                    cx = nx;
                    cy = ny;
                    cd = next;
                }

                std::vector<size_t> junctions;
                for (size_t i = 0; i < ring.size(); ++i)
                    if (lat.junction(lat.keyX(ring[i]), lat.keyY(ring[i]))) junctions.push_back(i);

                std::vector<std::int64_t> kept;
                if (junctions.empty()) {
                    kept = simplifiedLoop(lat, ring, tolerance);
                } else {
                    // A small region between others that would shrink to a line keeps its
                    // corners; its neighbours' sides of it stay smoothed, a sliver at most.
                    for (double tol : {tolerance, 0.0}) {
                        kept.clear();
                        for (size_t j = 0; j < junctions.size(); ++j) {
                            const size_t from = junctions[j];
                            const size_t to = j + 1 < junctions.size() ? junctions[j + 1] : junctions[0] + ring.size();
                            std::vector<std::int64_t> chain;
                            for (size_t i = from; i <= to; ++i) chain.push_back(ring[i % ring.size()]);
                            std::vector<std::int64_t> part = simplifiedChain(lat, chain, tol);
                            kept.insert(kept.end(), part.begin(), part.end() - 1);
                        }
                        if (kept.size() >= 3) break;
                    }
                }
                if (kept.size() < 3) continue;
                Txyvalues out;
                out.reserve(kept.size());
                for (std::int64_t k : kept) out.push_back({double(lat.keyX(k)), double(lat.keyY(k))});
                result[size_t(region)].push_back(std::move(out));
            }
        }
    }
    return result;
}

}  // namespace databuilder
