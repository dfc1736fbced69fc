#pragma once

#include <vector>

// The value at fraction p (0 to 1) of the sorted values, nearest rank; 0 for none.
double percentile(std::vector<double> values, double p);
