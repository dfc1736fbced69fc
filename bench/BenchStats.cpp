/*
 * Picks a percentile from a sorted copy, leaving the caller's order alone.
 */
#include "BenchStats.h"

#include <algorithm>
#include <cstddef>

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to an index: four values at p 0.5 give 2.
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}
