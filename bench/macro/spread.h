// A figure over the rounds of a run: its median and how far the rounds spread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;

    static Spread Of(const std::vector<double>& values) {
        Spread spread;
        if (values.empty()) return spread;
        spread.median = Median(values);
        spread.low = *std::min_element(values.begin(), values.end());
        spread.high = *std::max_element(values.begin(), values.end());
        return spread;
    }

    // "53.5 µs (52.1–55.0)": the median, then the lowest and highest round.
    std::string Text(int decimals, const std::string& unit = "") const {
        return Fixed(median, decimals) + (unit.empty() ? "" : " " + unit) + " (" + Fixed(low, decimals) +
               "–" + Fixed(high, decimals) + ")";
    }
};

}  // namespace bench
