#pragma once
// Shared set-up of the shape tests: the line service they call.
#include "i_Geom.h"
#include "test_astro.h"

class GeomShapeTest : public AstroTest {
protected:
    TlineMan* lm = nullptr;
    void SetUp() override
    {
        AstroTest::SetUp();
        if (!lineMan)
            lineMan = new TlineMan;
        lm = lineMan;
    }
};
