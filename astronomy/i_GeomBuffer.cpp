#include "i_GeomBuffer.h"
#include "astronomylog.h"

TbufferLite::TbufferLite() = default;

TbufferLite::~TbufferLite()
{
    results.clear();
    resultsi.clear();
}

void TbufferLite::execute(const Txyvalues& xy, double v, bool closed)
{
    (void)xy, (void)v, (void)closed;
    results.clear();
}

void TbufferLite::execute(const TpolyXyValues& xy, double v)
{
    (void)xy, (void)v;
    results.clear();
}

void TbufferLite::execute(const Tpoints& xy, double v, bool closed)
{
    (void)xy, (void)v, (void)closed;
    results.clear();
    resultsi.clear();
}

void TbufferLite::executeSimpleLine(const Tpoints& xy, double v)
{
    (void)xy, (void)v;
    resultsi.assign(1, Tpoints{});
}
