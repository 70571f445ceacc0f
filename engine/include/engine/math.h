// Small value types shared by the engine's public headers. Positions are in
// layout units unless a header says otherwise; angles are in degrees.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Mat4 = glm::mat4;

struct Size {
    float width = 0, height = 0;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float minX() const { return x; }
    float maxX() const { return x + width; }
    float minY() const { return y; }
    float maxY() const { return y + height; }
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
    bool operator==(const Color3B&) const = default;
};

// The node's orientation from its (rx, ry, rz) rotation in degrees: x is
// applied first, then y, then z, about the parent's axes. rx and ry turn
// counter-clockwise about +x and +y; rz turns clockwise as seen from +z, the
// same sense as a 2D angle, so that rz is the node's 2D angle.
inline Mat4 rotationMatrix(Vec3 degrees) {
    Mat4 m(1.0f);
    // Applied x first: the rightmost factor acts first.
    m = glm::rotate(m, glm::radians(-degrees.z), Vec3(0, 0, 1));
    m = glm::rotate(m, glm::radians(degrees.y), Vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(degrees.x), Vec3(1, 0, 0));
    return m;
}

}  // namespace eng
