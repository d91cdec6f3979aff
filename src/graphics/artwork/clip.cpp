/*
 * Turns a binary glTF's animations into one looping idle clip and evaluates it each frame.
 * build_idle_clip reads every animation's translation, rotation and scale channels through
 * read_floats, shifts their key times so each animation starts at 0, and keeps the longest one.
 * sample_clip wraps a time into the clip and uses find_keys to get the surrounding keys of each
 * track. It then writes the blended values into per-node lists that the caller has filled with
 * rest values. Tracks own their key data, so the clip does not borrow the file's bytes.
 */
#include "graphics/artwork/clip.hpp"

#include "graphics/artwork/accessor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::graphics::artwork {

namespace {

// Maps a channel path to its kind and its floats per key. Any other path gives nullopt, and
// build_idle_clip then skips that channel without checking it.
std::optional<std::pair<ClipPath, size_t>> path_of(std::string_view path)
{
    if (path == "translation") {
        return std::pair {ClipPath::Translation, size_t(3)};
    }
    if (path == "rotation") {
        return std::pair {ClipPath::Rotation, size_t(4)};
    }
    if (path == "scale") {
        return std::pair {ClipPath::Scale, size_t(3)};
    }
    return std::nullopt;
}

// The two keys around a time and the blend fraction f from i0 toward i1. When i0 == i1, that key
// is held.
struct KeyPair {
    size_t i0 = 0;
    size_t i1 = 0;
    float f = 0.0f;
};

// Precondition: times is not empty, because build_idle_clip refuses tracks without keys. A time at
// or before the first key gives {0, 0, 0}; a time at or after the last key gives {n-1, n-1, 0}.
KeyPair find_keys(const std::vector<float>& times, float tau)
{
    const size_t n = times.size();
    if (tau <= times[0]) {
        return {};
    }
    if (tau >= times[n - 1]) {
        return {n - 1, n - 1, 0.0f};
    }
    // The search stays within 1 .. n-1 even if the key times are out of order
    // or not numbers: a model file decides them.
    size_t lo = 1;
    size_t hi = n - 1;
    // Finds the first index whose time is above tau. Example: times {0, 1, 2} and tau 1.5 start
    // with lo 1 and hi 2. Time 1 at mid 1 is not above 1.5, so lo becomes 2 and the pair is keys 1
    // and 2.
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (times[mid] > tau) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    KeyPair keys {lo - 1, lo, 0.0f};
    float span = times[keys.i1] - times[keys.i0];
    // Two keys at the same time leave f at 0, which avoids a division by zero. In the example
    // above, f = (1.5 - 1) / 1 = 0.5.
    if (span > 0.0f) {
        keys.f = (tau - times[keys.i0]) / span;
    }
    return keys;
}

// Key k's floats start at k * 3. build_idle_clip has already checked that values holds components
// * keys floats.
Vec3 key_vec3(const ClipTrack& track, size_t key)
{
    return {track.values[key * 3], track.values[key * 3 + 1], track.values[key * 3 + 2]};
}

Quat key_quat(const ClipTrack& track, size_t key)
{
    return {track.values[key * 4], track.values[key * 4 + 1], track.values[key * 4 + 2], track.values[key * 4 + 3]};
}

} // namespace

std::expected<IdleClip, ModelError> build_idle_clip(const GlbContents& glb, size_t node_count)
{
    std::optional<IdleClip> best;
    for (const Animation& animation : glb.document.animations) {
        IdleClip candidate;
        // Starting at minus and plus infinity lets the first channel's first and last key times
        // set the range.
        float earliest = std::numeric_limits<float>::infinity();
        float latest = -std::numeric_limits<float>::infinity();
        for (const Channel& channel : animation.channels) {
            auto path = path_of(channel.target.path);
            if (!path) {
                continue;
            }
            const auto [kind, components] = *path;
            // Only channels with a known path reach these checks. A missing or out-of-range node,
            // a bad sampler index or cubic spline interpolation fails the whole build, not just
            // this animation.
            if (!channel.target.node) {
                return std::unexpected(ModelError::invalid("channel without node"));
            }
            if (*channel.target.node >= node_count) {
                return std::unexpected(ModelError::invalid("channel node out of range"));
            }
            if (channel.sampler >= animation.samplers.size()) {
                return std::unexpected(ModelError::invalid("sampler out of range"));
            }
            const Sampler& sampler = animation.samplers[channel.sampler];
            // An absent interpolation means LINEAR. Any text other than CUBICSPLINE and STEP is
            // also blended linearly.
            const std::string interpolation = sampler.interpolation.value_or("LINEAR");
            if (interpolation == "CUBICSPLINE") {
                return std::unexpected(ModelError::invalid("cubic spline animation"));
            }
            auto input = read_floats(glb, sampler.input);
            if (!input) {
                return std::unexpected(ModelError::from(input.error()));
            }
            auto output = read_floats(glb, sampler.output);
            if (!output) {
                return std::unexpected(ModelError::from(output.error()));
            }
            const size_t keys = input->values.size();
            // Each key needs exactly one value of the path's width. For example, 10 rotation keys
            // need an output with 4 components and 40 floats.
            if (output->components != components || keys == 0 || output->values.size() != components * keys) {
                return std::unexpected(ModelError::invalid("channel value layout"));
            }
            // front and back are taken as the earliest and latest keys, which assumes the times
            // are in ascending order.
            earliest = std::min(earliest, input->values.front());
            latest = std::max(latest, input->values.back());
            candidate.tracks.push_back(ClipTrack {
                std::move(input->values),
                std::move(output->values),
                *channel.target.node,
                kind,
                interpolation == "STEP",
            });
        }
        if (candidate.tracks.empty()) {
            continue;
        }
        // Example: tracks spanning 0.5 to 2.0 and 0.25 to 1.5 give earliest 0.25. Every time then
        // moves down by 0.25, and the duration is 1.75.
        for (ClipTrack& track : candidate.tracks) {
            for (float& time : track.times) {
                time -= earliest;
            }
        }
        const float length = latest - earliest;
        // A negative or NaN length becomes a duration of 0.
        candidate.duration = length > 0.0f ? length : 0.0f;
        // Only a strictly longer animation replaces the current one, so among equal durations the
        // first is kept.
        if (!best || candidate.duration > best->duration) {
            best = std::move(candidate);
        }
    }
    if (!best) {
        return std::unexpected(ModelError::invalid("no idle clip"));
    }
    return std::move(*best);
}

void sample_clip(
    const IdleClip& clip, float t, std::span<Vec3> translations, std::span<Quat> rotations, std::span<Vec3> scales)
{
    // Wraps t into the clip. With duration 2, t = -0.5 gives fmod -0.5, and adding 2 gives 1.5. A
    // clip of length zero always samples at 0.
    float tau = 0.0f;
    if (clip.duration > 0.0f) {
        tau = std::fmod(t, clip.duration);
        if (tau < 0.0f) {
            tau += clip.duration;
        }
    }
    for (const ClipTrack& track : clip.tracks) {
        const KeyPair keys = find_keys(track.times, tau);
        // A track holds its key before the first key or after the last one (i0 == i1), and always
        // for step tracks.
        const bool hold = keys.i0 == keys.i1 || track.step;
        if (track.path == ClipPath::Rotation) {
            // Nodes beyond the length of the caller's list are skipped rather than written.
            if (track.node >= rotations.size()) {
                continue;
            }
            // Both keys are normalised before slerp because quaternions in the file need not have
            // unit length.
            Quat a = quat_normalize(key_quat(track, keys.i0));
            rotations[track.node] = hold ? a : quat_slerp(a, quat_normalize(key_quat(track, keys.i1)), keys.f);
            continue;
        }
        // Translation and scale share the linear path and differ only in the list they write.
        std::span<Vec3> target = track.path == ClipPath::Translation ? translations : scales;
        if (track.node >= target.size()) {
            continue;
        }
        Vec3 a = key_vec3(track, keys.i0);
        if (!hold) {
            Vec3 b = key_vec3(track, keys.i1);
            for (size_t c = 0; c < 3; ++c) {
                a[c] = a[c] + (b[c] - a[c]) * keys.f;
            }
        }
        target[track.node] = a;
    }
}

} // namespace quendry::graphics::artwork
