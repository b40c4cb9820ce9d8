#pragma once
// Segment and chain intersection: TlinesIntersect tests two segments, TpolyIntersect two chains.
#include "types.h"

class TlinesIntersect {
public:
    TlinesIntersect() = default;
    virtual ~TlinesIntersect() = default;
    TlinesIntersect(const TlinesIntersect&) = delete;
    TlinesIntersect& operator=(const TlinesIntersect&) = delete;
};

class TpolyIntersect {
public:
    TpolyIntersect() = default;
    virtual ~TpolyIntersect() = default;
    TpolyIntersect(const TpolyIntersect&) = delete;
    TpolyIntersect& operator=(const TpolyIntersect&) = delete;
};

