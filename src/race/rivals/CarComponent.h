#pragma once

class Car;

// The second base of every rival behaviour and strategy: the rig it drives.
class CarComponent {
public:
    virtual ~CarComponent() = default;
    Car* m_Car = nullptr;
};
