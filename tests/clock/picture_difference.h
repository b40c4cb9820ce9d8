#pragma once
// For the messages of picture comparisons: where two pictures first differ.
#include <QImage>
#include <string>

namespace clocktest {

inline std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return "first difference at " + std::to_string(x) + "," + std::to_string(y);
    return "alike";
}

} // namespace clocktest
