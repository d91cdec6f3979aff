/*
 * Derives the chart colours from the accent and the text colour. Alpha is multiplied, so an
 * already translucent input stays proportionally fainter.
 */
#include "graphics/charts/palette.hpp"

namespace quendry::graphics::charts {

namespace {

Rgba with_alpha_factor(Rgba c, double factor)
{
    c.alpha *= factor;
    return c;
}

} // namespace

Palette palette_from(Rgba own, Rgba parent, bool high_contrast)
{
    if (high_contrast) return {parent, with_alpha_factor(parent, 0.24), parent};
    return {own, with_alpha_factor(own, 0.16), with_alpha_factor(parent, 0.55)};
}

} // namespace quendry::graphics::charts
