// Region outlines from rasters and rings on the sphere: the geometry the zone regions and the
// star field are made of.
#include <gtest/gtest.h>

#include "rastertrace.h"
#include "spherefill.h"

using namespace databuilder;

namespace {

bool insideRings(const TpolyXyValues& rings, double x, double y)
{
    bool inside = false;
    for (const Txyvalues& ring : rings)
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
            if ((ring[i].y > y) != (ring[j].y > y) &&
                x < (ring[j].x - ring[i].x) * (y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
                inside = !inside;
    return inside;
}

// Which region's rings hold the centre of each cell (-1 none, -2 more than one).
std::vector<int> refill(const std::vector<TpolyXyValues>& rings, int cols, int rows)
{
    std::vector<int> out(size_t(cols) * rows, -1);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (size_t r = 0; r < rings.size(); ++r)
                if (insideRings(rings[r], x + 0.5, y + 0.5)) {
                    int& c = out[size_t(y) * cols + x];
                    c = c == -1 ? int(r) : -2;
                }
    return out;
}

std::vector<int> parse(const std::vector<const char*>& lines)
{
    std::vector<int> cells;
    for (const char* l : lines)
        for (const char* p = l; *p; ++p) cells.push_back(*p == '.' ? -1 : *p - '0');
    return cells;
}

}  // namespace

TEST(RasterOutlines, RingsGiveEveryCellBack)
{
    // Holes, an island in a hole, two cells of one region touching only at a corner, cells
    // without a region and regions on the raster's edge.
    const std::vector<const char*> lines = {
        "0000000011",
        "0111110011",
        "0122210001",
        "0121210.01",
        "0122213301",
        "0111113331",
        "2000001.31",
        "0200000000",
    };
    const std::vector<int> cells = parse(lines);
    const int cols = 10, rows = int(lines.size());
    const std::vector<TpolyXyValues> rings = traceRegions(cells, cols, rows, 4, 0.0);
    EXPECT_EQ(refill(rings, cols, rows), cells);
    // Region 2: the square, its hole round the island, and the corner-touching pair at the
    // lower left as two rings; straight runs keep only their ends.
    ASSERT_EQ(rings[2].size(), 4u);
    for (const Txyvalues& r : rings[2]) EXPECT_EQ(r.size(), 4u);
}

TEST(RasterOutlines, SimplifiedNeighboursStillMeet)
{
    // A staircase boundary between two regions, smoothed: both sides keep the same points, so
    // every cell centre away from the boundary lies in exactly one region.
    const int cols = 40, rows = 30;
    std::vector<int> cells(size_t(cols) * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) cells[size_t(y) * cols + x] = (x + 2 * y < 50) ? 0 : (y < 10 ? 1 : 2);
    const std::vector<TpolyXyValues> rings = traceRegions(cells, cols, rows, 3, 1.0);
    size_t points = 0;
    for (const TpolyXyValues& r : rings)
        for (const Txyvalues& ring : r) points += ring.size();
    EXPECT_LT(points, 40u);  // the stairs are gone
    const std::vector<int> back = refill(rings, cols, rows);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_NE(back[i], -1) << "gap at cell " << i;
        EXPECT_NE(back[i], -2) << "overlap at cell " << i;
    }
}

TEST(SphereCover, RingsOverTheDateLineAndRoundThePole)
{
    const int cols = 36, rows = 18;  // ten-degree cells
    // A box from 170 E over the date line to 170 W, 10 to 30 N; and a ring round the south pole
    // along 60 S, given as a plain list of longitudes.
    Txyvalues box = {{170, 30}, {-170, 30}, {-170, 10}, {170, 10}};
    Txyvalues south;
    for (int lon = -180; lon < 180; lon += 20) south.push_back({double(lon), -60});
    const std::vector<char> cover = coverSphere({box, south}, cols, rows);
    auto at = [&](double lon, double lat) {
        const int x = int((lon + 180) / 10), y = int((90 - lat) / 10);
        return cover[size_t(y) * cols + x] != 0;
    };
    EXPECT_TRUE(at(175, 20));
    EXPECT_TRUE(at(-175, 20));
    EXPECT_FALSE(at(165, 20));
    EXPECT_FALSE(at(-165, 20));
    EXPECT_FALSE(at(0, 20));
    EXPECT_TRUE(at(0, -75));
    EXPECT_TRUE(at(-95, -85));
    EXPECT_FALSE(at(0, -45));
    EXPECT_FALSE(at(0, 85));
}
