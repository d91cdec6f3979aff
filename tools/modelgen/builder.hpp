#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quendry::tools::modelgen {

struct V3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
V3 operator+(V3 a, V3 b);
V3 operator-(V3 a, V3 b);
V3 operator*(V3 a, float k);
float dot(V3 a, V3 b);
V3 cross(V3 a, V3 b);
V3 normalize(V3 a);

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};
// Colour of a point of a part's own texture square (u around, v along).
using Painter = std::function<Rgba(float u, float v)>;

// A rectangle of the texture atlas in texture coordinates.
struct Region {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// Joints and weights of one vertex; the weights sum to exactly 1.
struct Binding {
    std::array<uint8_t, 4> joints = {0, 0, 0, 0};
    std::array<float, 4> weights = {1.0f, 0.0f, 0.0f, 0.0f};
};
Binding rigid(int joint);
// From joint a towards b by f, rounded to eighths so the sum stays exact.
Binding blend(int a, int b, float f);

struct Vertex {
    V3 position;
    float u = 0.0f, v = 0.0f;
    Binding binding;
};

struct Joint {
    std::string name;
    int parent = -1;
    // Bind position in model space; joints carry no rest rotation.
    V3 position;
};

enum class Path { Translation, Rotation, Scale };

// One animated property of one joint; one value per key time.
struct Track {
    int joint = 0;
    Path path = Path::Rotation;
    std::vector<std::array<float, 4>> values;
};

struct Model {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<Joint> joints;
    std::vector<float> key_times;
    std::vector<Track> tracks;
    uint32_t atlas_width = 0, atlas_height = 0;
    std::vector<uint8_t> atlas;
};

// Builds one animal: joints, parts bound to them, the painted atlas and the
// looping idle clip.
class Builder {
public:
    // Keys of the idle clip: KEYS intervals over `duration` seconds; the last
    // key repeats the first so the loop has no seam.
    static constexpr int KEYS = 24;
    static constexpr uint32_t ATLAS = 256;

    explicit Builder(float duration);

    int joint(const std::string& name, int parent, V3 position);
    V3 joint_position(int joint) const { return model_.joints[size_t(joint)].position; }

    // A square of the atlas painted by `painter`; `cells` is its side in
    // 32-texel cells.
    Region paint(int cells, const Painter& painter);

    // An ellipsoid with poles along `az` (v = 0 at the -az pole), bound per
    // vertex by `bind` (given the position and v).
    void ellipsoid(const Region& region, V3 centre, V3 ax, V3 ay, V3 az, int segments, int rings,
        const std::function<Binding(V3, float)>& bind);
    void ellipsoid(const Region& region, V3 centre, V3 radii, int segments, int rings, int joint);

    // A tube through the points with the given radii (elliptic: radius along
    // the side vector, radius along the second normal); u runs around, v
    // along. `reference` picks the side direction. A closed end is capped.
    struct TubePoint {
        V3 at;
        float r1 = 0.0f, r2 = 0.0f;
        Binding binding;
    };
    void tube(const Region& region, const std::vector<TubePoint>& points, int segments, V3 reference, bool cap_start,
        bool cap_end);

    // Idle motion. Waves have whole cycles per loop, so the clip is seamless.
    // Rotation: the sum of axis x amplitude x sin(2 pi (cycles k / KEYS) + phase).
    struct Wave {
        V3 axis;
        float amplitude = 0.0f;
        int cycles = 1;
        float phase = 0.0f;
    };
    void rotate(int joint, const std::vector<Wave>& waves);
    // Scale 1 + amplitude x sin(...) per axis.
    void breathe(int joint, V3 amplitude, int cycles, float phase);
    // Translation: the rest translation plus offset x sin(...).
    void bob(int joint, V3 offset, int cycles, float phase);

    size_t triangle_count() const { return model_.indices.size() / 3; }
    Model finish();

private:
    V3 local_translation(int joint) const;

    Model model_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
};

} // namespace quendry::tools::modelgen
