#pragma once
#include <cstdint>
#include <vector>

// A smooth curve of one float over [0, 1]: order k (degree k - 1), n control
// values, clamped uniform knots, so it starts at the first control value and
// ends at the last. Evaluated by de Boor's algorithm.
class BSpline {
public:
    BSpline(int32_t order, const std::vector<float>& controlValues);

    // The curve at x. Above the last knot (or for a value that is not a number)
    // the last span is used, so the knots are never read past their end.
    float Evaluate(float x) const;

    const std::vector<float>& Knots() const { return m_Knots; }
    const std::vector<float>& DerivativeCoefficients() const { return m_Derivative; }

private:
    int32_t m_KnotType = 1;  // clamped uniform
    int32_t m_Order = 0;
    std::vector<float> m_ControlValues;
    std::vector<float> m_Derivative;
    std::vector<float> m_Knots;
    bool m_Valid = false;
};
