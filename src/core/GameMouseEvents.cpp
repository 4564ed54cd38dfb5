// Mouse buttons and mouse or joystick-axis motion as mouse events for the
// mouse bindings; main thread, once per loop iteration.
#include <algorithm>

#include "core/Game.h"
#include "platform/JoystickAxes.h"

namespace {

constexpr int kHistoryMs = 50;     // velocities are averaged over this
constexpr int kReleaseAfterMs = 20;  // a direction stays held this long after its motion

// The direction opposite each of up, down, left, right.
constexpr int kOpposite[4] = {1, 0, 3, 2};

}  // namespace

void Game::BuildMouseEvents(const std::vector<sf::Event>& frameEvents, std::vector<MouseInputEvent>& out) {
    for (const sf::Event& event : frameEvents) {
        if (event.type == sf::Event::MouseButtonPressed)
            out.push_back({static_cast<int>(event.mouseButton.button), 4, true});
        else if (event.type == sf::Event::MouseButtonReleased)
            out.push_back({static_cast<int>(event.mouseButton.button), 4, false});
    }

    float position[2];
    if (m_EnableMouseDirectionalInput) {
        position[0] = static_cast<float>(m_RawMouseSum[0]);
        position[1] = static_cast<float>(m_RawMouseSum[1]);
    } else if (m_EnableDirectInputAxes) {
        float axes[2] = {0.0f, 0.0f};
        // Only eight joysticks exist; a larger index reads as a centred stick.
        if (m_DirectInputDeviceIndex >= 0 && m_DirectInputDeviceIndex < 8)
            platform::CurrentJoystickAxes().GetXY(static_cast<unsigned>(m_DirectInputDeviceIndex), axes[0], axes[1]);
        for (int i = 0; i < 2; ++i) {
            // Some devices wrap from +100 to -100: a jump of more than 100 is taken
            // as the wrap, so the motion stays small.
            const float jump = axes[i] - m_JoystickAxisLast[i];
            if (jump > 100.0f)
                m_JoystickAxisOffset[i] -= 200.0f;
            else if (jump < -100.0f)
                m_JoystickAxisOffset[i] += 200.0f;
            m_JoystickAxisLast[i] = axes[i];
            position[i] = axes[i] + m_JoystickAxisOffset[i];
        }
    } else {
        return;
    }

    const int32_t now = GetClockMilliseconds();
    MouseMotionSample sample;
    sample.ms = now;
    sample.x = (position[0] - m_MousePreviousPosition[0]) * m_DirectionalMouseSensitivity;
    sample.y = (position[1] - m_MousePreviousPosition[1]) * m_DirectionalMouseSensitivity;
    m_MousePreviousPosition[0] = position[0];
    m_MousePreviousPosition[1] = position[1];
    m_MouseMotionHistory.push_back(sample);

    std::erase_if(m_MouseMotionHistory, [now](const MouseMotionSample& s) { return now - s.ms > kHistoryMs; });
    float averageX = 0.0f, averageY = 0.0f;
    if (!m_MouseMotionHistory.empty()) {
        for (const MouseMotionSample& s : m_MouseMotionHistory) {
            averageX += s.x;
            averageY += s.y;
        }
        averageX /= static_cast<float>(m_MouseMotionHistory.size());
        averageY /= static_cast<float>(m_MouseMotionHistory.size());
    }

    // A held direction lets go at a lower speed than it takes to start one.
    auto threshold = [this](int direction) { return m_MouseDirectionHeld[direction] ? 0.5f : 1.0f; };
    const bool active[4] = {averageY <= -threshold(0), averageY >= threshold(1), averageX <= -threshold(2),
                            averageX >= threshold(3)};
    for (int direction = 0; direction < 4; ++direction) {
        if (active[direction] && !m_MouseDirectionHeld[direction]) {
            const int opposite = kOpposite[direction];
            if (m_MouseDirectionHeld[opposite]) {
                m_MouseDirectionHeld[opposite] = false;
                out.push_back({-1, opposite, false});
            }
            out.push_back({-1, direction, true});
            m_MouseDirectionUsed = true;
        }
        if (active[direction]) {
            m_MouseDirectionHeld[direction] = true;
            m_MouseDirectionActiveMs[direction] = now;
        }
        if (m_MouseDirectionHeld[direction] && now - m_MouseDirectionActiveMs[direction] > kReleaseAfterMs) {
            m_MouseDirectionHeld[direction] = false;
            out.push_back({-1, direction, false});
        }
    }

    m_MouseAverage[0] = averageX;
    m_MouseAverage[1] = averageY;
    m_MouseDirectionAmount[0] = std::clamp(-averageY, 0.0f, 1.0f);
    m_MouseDirectionAmount[1] = std::clamp(averageY, 0.0f, 1.0f);
    m_MouseDirectionAmount[2] = std::clamp(-averageX, 0.0f, 1.0f);
    m_MouseDirectionAmount[3] = std::clamp(averageX, 0.0f, 1.0f);
}
