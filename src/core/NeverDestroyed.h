#pragma once

// Storage made before any code runs (constant initialisation) and never
// destroyed. Objects with static lifetime (the menus' shared pictures, texts and
// models) are destroyed at exit in an order no file controls, and their
// destructors still queue work on lists like these.
template <class T>
union NeverDestroyed {
    T value;
    constexpr NeverDestroyed() : value() {}
    ~NeverDestroyed() {}
};
