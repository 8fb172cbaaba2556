// The program's icon, drawn afresh at each size from the logo's art: its
// open ring and the first letter of its word, red with a red glow as the logo
// is shown over the spike scene, on a tile of the opening's dusk colours.
// Lines keep at least about a pixel at the smallest size.
#include <algorithm>
#include <cmath>

#include "pictures.h"
#include "text_raster.h"

namespace {

// The tile: a square with rounded corners, a little in from the edges.
Mask tileShape(int size, double scale) {
    const double inset = 20 * scale, corner = 96 * scale, far = size - inset;
    Mask tile = makeMask(size, size);
    maskRectangle(tile, inset + corner, inset, far - corner, far, 0.5);
    maskRectangle(tile, inset, inset + corner, far, far - corner, 0.5);
    for (double cx : {inset + corner, far - corner})
        for (double cy : {inset + corner, far - corner})
            maskDisc(tile, cx, cy, corner, 0.5);
    return tile;
}

// Violet dusk above, near black below, warmed in the middle behind the letter.
Colour tileColour(double u, double v) {
    const Colour top{0.20f, 0.09f, 0.32f, 1}, bottom{0.02f, 0.02f, 0.05f, 1};
    Colour colour = mixColour(top, bottom, static_cast<float>(v));
    double dx = u - 0.5, dy = v - 0.47;
    auto glow = static_cast<float>(std::exp(-(dx * dx + dy * dy) * 9.0) * 0.22);
    colour.r += glow, colour.g += glow * 0.35f, colour.b += glow * 0.2f;
    return colour;
}

} // namespace

Raster makeIcon(int size) {
    TextFont* bold = openTextFont("DejaVuSans-Bold.ttf");
    if (!bold)
        return Raster{0, 0, {}};
    const double scale = size / 512.0;
    Raster icon = makeRaster(size, size, Colour{0, 0, 0, 0});
    Mask tile = tileShape(size, scale);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            Colour colour = tileColour((x + 0.5) / size, (y + 0.5) / size);
            blendPixel(icon, x, y, colour, maskValue(tile, x, y));
        }

    const double cx = 256 * scale, cy = 240 * scale;
    Mask ring = makeMask(size, size);
    maskLogoRing(ring, LogoRing{cx, cy, 172 * scale, std::max(0.6, 9 * scale), 30 * scale,
                                std::max(0.7, 12 * scale)});
    // A short rule across the ring's gap, where the logo's word runs.
    maskRectangle(ring, cx - 64 * scale, cy + 172 * scale - std::max(0.6, 7 * scale),
                  cx + 64 * scale, cy + 172 * scale + std::max(0.6, 7 * scale), 0.5);
    fillMask(icon, ring, Colour{0.93f, 0.92f, 1.0f, 0.95f});

    Mask letter = centredText(size, size, bold, "V", 300 * scale, cx, cy, 0);
    Mask glow = letter;
    blurMask(glow, std::max(1, static_cast<int>(std::lround(14 * scale))));
    fillMask(icon, glow, Colour{1.0f, 0.18f, 0.08f, 0.9f});
    fillMask(icon, letter, Colour{1.0f, 0.30f, 0.16f, 1});
    return icon;
}
