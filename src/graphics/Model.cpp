#include "graphics/Model.h"

#include <algorithm>

void Model::AddTriangle(const Data& a, const Data& b, const Data& c) {
    m_Data.push_back(c);
    m_Data.push_back(b);
    m_Data.push_back(a);
}

Model::Sphere Model::GetBoundingSphere() const {
    Sphere sphere;
    if (m_Data.empty()) return sphere;
    math::Vec3 sum(0.0f);
    for (const Data& v : m_Data) sum += v.position;
    sphere.centre = sum / static_cast<float>(m_Data.size());
    for (const Data& v : m_Data) sphere.radius = std::max(sphere.radius, glm::length(v.position - sphere.centre));
    return sphere;
}
