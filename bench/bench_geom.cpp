// The geometry engine on coastline-like rings made from the shipped zone outlines, at about
// 10,000 and 100,000 vertices, so that a cost that grows faster than n log n shows.
#include "bench_support.h"
#include "i_Geom.h"
#include <benchmark/benchmark.h>

namespace {

// ==== the test rings ====


// ==== points in polygons ====


// ==== self-cuts ====


// ==== clipping ====


// ==== buffers ====


// ==== end ====

} // namespace

BENCHMARK_MAIN();
