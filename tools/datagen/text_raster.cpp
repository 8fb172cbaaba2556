// FreeType text rendering into coverage masks. The library handle and the
// opened faces live for the whole run of the generator.
#include "text_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// One opened face with the file name it came from; openTextFont compares that name to hand back a
// face that is already open instead of opening it again.
struct TextFont {
    FT_Face face;
    std::string fileName;
};

// The single library handle and up to eight faces, filled in order, with fontCount counting the
// used slots; being static it starts zeroed, so started is false and fontCount is zero before the
// first call.
static struct {
    FT_Library library;
    bool started;
    TextFont fonts[8];
    int fontCount;
} freeType;

static const char* fontDirectory = "/usr/share/fonts/truetype/dejavu/";

// Starts FreeType on the first call, then returns the existing slot for a file name seen before,
// so each picture maker can ask for its fonts freely; the pointer is into the static array and
// stays valid for the whole run.
TextFont* openTextFont(const char* fileName) {
    if (!freeType.started) {
        if (FT_Init_FreeType(&freeType.library) != 0) {
            std::fprintf(stderr, "vantrel-datagen: FreeType cannot start\n");
            return nullptr;
        }
        freeType.started = true;
    }
    for (int i = 0; i < freeType.fontCount; i++)
        if (freeType.fonts[i].fileName == fileName)
            return &freeType.fonts[i];
    std::string path = std::string(fontDirectory) + fileName;
    if (freeType.fontCount == 8) {
        std::fprintf(stderr, "vantrel-datagen: too many fonts for %s\n", path.c_str());
        return nullptr;
    }
    TextFont& font = freeType.fonts[freeType.fontCount];
    // A failed open leaves fontCount unchanged, so the slot is taken again by the next new name.
    if (FT_New_Face(freeType.library, path.c_str(), 0, &font.face) != 0) {
        std::fprintf(stderr, "vantrel-datagen: cannot open the font %s (fonts-dejavu-core)\n",
                     path.c_str());
        return nullptr;
    }
    font.fileName = fileName;
    freeType.fontCount++;
    return &font;
}

// Pixel sizes in 26.6 fixed point, so fractional sizes keep their scale.
static void setPixelSize(TextFont* font, double pixelSize) {
    // At 72 dpi a point is a pixel; 26.6 means units of 1/64, so 25.5 px becomes 1632.
    FT_Set_Char_Size(font->face, 0, (FT_F26Dot6)std::lround(pixelSize * 64.0), 72, 72);
}

// The transform's delta shifts the outline right by the pen's sub-pixel fraction before rendering,
// so a pen at 10.25 renders its quarter-pixel offset inside the bitmap while the caller places it
// at whole pixel 10; the transform stays on the face, so every load sets it, zero included.
static bool loadGlyph(TextFont* font, unsigned long charCode, double penFraction) {
    FT_Vector shift{(FT_Pos)std::lround(penFraction * 64.0), 0};
    FT_Set_Transform(font->face, nullptr, &shift);
    FT_UInt index = FT_Get_Char_Index(font->face, charCode);
    if (FT_Load_Glyph(font->face, index, FT_LOAD_NO_HINTING) != 0)
        return false;
    return FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

// Coverage is added and capped at 1, so overlapping glyphs saturate; pixels outside the mask are
// skipped, and bitmap_top counts up from the baseline, hence the subtraction.
static void addGlyphBitmap(Mask& mask, FT_GlyphSlot slot, int originX, int baseline) {
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; row++)
        for (unsigned column = 0; column < bitmap.width; column++) {
            int x = originX + slot->bitmap_left + (int)column;
            int y = baseline - slot->bitmap_top + (int)row;
            if (x < 0 || y < 0 || x >= mask.width || y >= mask.height)
                continue;
            float v = bitmap.buffer[row * bitmap.pitch + column] / 255.0f;
            float& m = maskValue(mask, x, y);
            m = std::min(1.0f, m + v);
        }
}

// Width sums the advances of every glyph that loads, spaces included; ascent and descent come only
// from glyphs with ink, and an empty string gives all zeros. Tracking is left for callers to add.
TextExtent measureText(TextFont* font, const char* text, double pixelSize) {
    setPixelSize(font, pixelSize);
    TextExtent extent{0.0, 0.0, 0.0};
    for (const char* c = text; *c; c++) {
        if (!loadGlyph(font, (unsigned char)*c, 0.0))
            continue;
        FT_GlyphSlot slot = font->face->glyph;
        if (slot->bitmap.rows > 0) {
            extent.ascent = std::max(extent.ascent, (double)slot->bitmap_top);
            extent.descent = std::max(extent.descent, (double)slot->bitmap.rows - slot->bitmap_top);
        }
        extent.width += slot->advance.x / 64.0;
    }
    return extent;
}

void drawTextMask(Mask& mask, TextFont* font, const char* text, double pixelSize, double x,
                  double baseline, double tracking) {
    setPixelSize(font, pixelSize);
    double pen = x;
    int base = (int)std::lround(baseline);
    // The pen stays fractional, and each glyph is placed at its floor with the remainder passed to
    // loadGlyph, so fractional advances add up without rounding drift.
    for (const char* c = text; *c; c++) {
        double whole = std::floor(pen);
        if (!loadGlyph(font, (unsigned char)*c, pen - whole))
            continue;
        addGlyphBitmap(mask, font->face->glyph, (int)whole, base);
        pen += font->face->glyph->advance.x / 64.0 + tracking;
    }
}

void drawGlyphInCell(Mask& mask, TextFont* font, unsigned long charCode, double pixelSize,
                     int cellX, int cellY, int cellSize, int baseline) {
    setPixelSize(font, pixelSize);
    if (!loadGlyph(font, charCode, 0.0))
        return;
    FT_GlyphSlot slot = font->face->glyph;
    // Centre the ink, not the advance, so narrow and wide letters sit alike
    // in the fixed-width cells.
    double inkCentre = slot->bitmap_left + slot->bitmap.width / 2.0;
    // Drawing into a cell-sized mask first lets addGlyphBitmap clip ink that reaches past the
    // cell; with cellSize 32 and an ink centre at 9 the origin is lround(16 - 9) = 7.
    Mask cell = makeMask(cellSize, cellSize);
    addGlyphBitmap(cell, slot, (int)std::lround(cellSize / 2.0 - inkCentre), baseline);
    for (int y = 0; y < cellSize; y++)
        for (int x = 0; x < cellSize; x++) {
            float& m = maskValue(mask, cellX + x, cellY + y);
            m = std::min(1.0f, m + maskValue(cell, x, y));
        }
}

// Lettering centred on a point, returned as a mask the size of the picture.
Mask centredText(int width, int height, TextFont* font, const char* text, double pixelSize,
                 double centreX, double centreY, double tracking) {
    Mask mask = makeMask(width, height);
    TextExtent extent = measureText(font, text, pixelSize);
    // n letters have n - 1 gaps; "AB" with tracking 4 widens by 4.
    double textWidth = extent.width + tracking * ((double)std::strlen(text) - 1);
    // This puts the middle of the ink box on centreY: ascent 50 and descent 10 give a baseline 20
    // below centreY, ink from 30 above to 30 below.
    double baseline = centreY + (extent.ascent - extent.descent) / 2;
    drawTextMask(mask, font, text, pixelSize, centreX - textWidth / 2, baseline, tracking);
    return mask;
}
