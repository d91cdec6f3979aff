#pragma once

namespace quendry::graphics::charts {

struct Rgba {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    bool operator==(const Rgba&) const = default;
};

// The three colours a chart is painted with.
struct Palette {
    Rgba line; // the values
    Rgba area; // the fill under the values
    Rgba secondary; // comparison, typical line, tick marks

    bool operator==(const Palette&) const = default;
};

// From the area's own colour (the accent) and its parent's text colour. High
// contrast draws the values in the text colour and keeps the secondary
// marks fully opaque, so nothing depends on a faint accent.
Palette palette_from(Rgba own, Rgba parent, bool high_contrast);

} // namespace quendry::graphics::charts
