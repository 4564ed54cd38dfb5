/*
 * Builds the knots of a clamped curve once, then finds points on it by repeated blending. The
 * constructor checks that the order fits the number of control values; if it does not, it logs
 * that, leaves the knots empty, and Evaluate answers 0. Evaluate changes no member: it finds the
 * knot span that holds x, copies that span's control values and knots into local buffers and
 * blends them down to one number.
 */
#include "song/BSpline.h"

#include "core/Logger.h"

BSpline::BSpline(int32_t order, const std::vector<float>& controlValues)
    : m_Order(order), m_ControlValues(controlValues) {
    int32_t n = static_cast<int32_t>(m_ControlValues.size());
    int32_t k = m_Order;
    m_Valid = k >= 1 && n >= k;
    if (!m_Valid) {
        Logger::Get() << "BSpline: order " << k << " does not fit " << n << " control values\n";
        return;
    }
    m_Knots.resize(static_cast<size_t>(n + k));
    for (int32_t i = 0; i < n + k; ++i) {
        // With order 3 and 5 control values the knots are 0, 0, 0, 1/3, 2/3, 1, 1, 1.
        if (i < k) m_Knots[i] = 0.0f;
        else if (i <= n) m_Knots[i] = static_cast<float>(i - k + 1) / static_cast<float>(n - k + 1);
        else m_Knots[i] = 1.0f;
    }
    m_Derivative.resize(static_cast<size_t>(n - 1));
    for (int32_t j = 0; j + 1 < n; ++j)
        m_Derivative[j] = (m_ControlValues[j + 1] - m_ControlValues[j]) / (m_Knots[j + k] - m_Knots[j + 1]);
}

float BSpline::Evaluate(float x) const {
    if (!m_Valid) return 0.0f;
    const int32_t k = m_Order;
    const int32_t n = static_cast<int32_t>(m_ControlValues.size());
    // Span: the first whose right knot is at or above x, never past the last one.
    int32_t i = 0;
    while (i < n - k && !(x <= m_Knots[k + i])) ++i;

    constexpr int32_t kLocal = 16;
    float qStack[kLocal] = {};
    float uStack[2 * kLocal] = {};
    std::vector<float> qHeap;
    std::vector<float> uHeap;
    float* q = qStack;
    float* u = uStack;
    if (k > kLocal) {
        qHeap.resize(static_cast<size_t>(k));
        uHeap.resize(static_cast<size_t>(2 * k));
        q = qHeap.data();
        u = uHeap.data();
    }
    for (int32_t j = 0; j < k; ++j) q[j] = m_ControlValues[i + j];
    for (int32_t j = 0; j < 2 * k - 2; ++j) u[j] = m_Knots[i + 1 + j];

    // Each pass drops the first and last local knot.
    int32_t first = 0;
    for (int32_t m = k; m > 1; --m) {
        // Ascending j lets q be updated in place, since q[j + 1] still holds the previous pass. e
        // and d lie on either side of the chosen span, so d - e is above 0.
        for (int32_t j = 0; j <= m - 2; ++j) {
            float d = u[first + j + m - 1];
            float e = u[first + j];
            q[j] = ((d - x) / (d - e)) * q[j] + ((x - e) / (d - e)) * q[j + 1];
        }
        ++first;
    }
    return q[0];
}
