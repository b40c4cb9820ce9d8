#pragma once
// Outlines at a distance around lines and polygons.
#include "types.h"

class TbufferLite {
public:
    TbufferLite() = default;
    virtual ~TbufferLite() = default;
    TbufferLite(const TbufferLite&) = delete;
    TbufferLite& operator=(const TbufferLite&) = delete;
};

