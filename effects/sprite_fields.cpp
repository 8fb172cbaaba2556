// The two sprite-field scenes. One field of 200 sprite centres is seeded once
// from the never-seeded rand(), so it is the same on every run; every drawn
// frame of either scene drifts each sprite's height a little and keeps the
// drift, so the field's shape depends on the frames drawn, not on demoTime
// alone, and a seek never restores it. Each scene draws the field twice, with
// multiplicative blending and no depth test.
#include "effects/sprite_fields.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "effects/bitmap_text.h"
#include "effects/overlays.h"
#include "media/data_files.h"
#include "media/texture_set.h"

Vec3 spriteField[spriteCount];

// Ten names, each followed by three blanks, the last by one: 99 characters.
const char greetingLine[] = "quillbyte   norvane   skelda   tromix   vexadrone   "
                            "halvor   zintek   mordwin   lumacore   pexelor ";
static_assert(sizeof(greetingLine) - 1 == 99, "the greeting line is 99 characters");

// What differs between the opening and the greeting field.
struct FieldLook {
    float translationX;
    int firstSlot;
    int secondSlot;
    double driftStep;
    float secondHalfSize;
    bool opening; // first-pass size follows the music
};

static Vec3 seededField[spriteCount];

void seedSpriteField() {
    for (Vec3& sprite : spriteField) {
        sprite.x = static_cast<float>(std::rand() % 140 - 100);
        sprite.y = static_cast<float>(std::rand() % 4 - 2);
        sprite.z = static_cast<float>(std::rand() % 4 - 2);
    }
    std::copy(std::begin(spriteField), std::end(spriteField), seededField);
}

void restoreSpriteField() {
    std::copy(std::begin(seededField), std::end(seededField), spriteField);
}

// The viewer's right and up directions, the first two rows of the
// model-view rotation.
struct ViewAxes {
    Vec3 right, up;
};

static ViewAxes currentViewAxes() {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}};
}

// The four corners of a square around centre facing the viewer; the caller
// has begun the GL_QUADS batch.
static void emitBillboard(const ViewAxes& axes, Vec3 centre, float halfSize) {
    Vec3 right{axes.right.x * halfSize, axes.right.y * halfSize, axes.right.z * halfSize};
    Vec3 up{axes.up.x * halfSize, axes.up.y * halfSize, axes.up.z * halfSize};

    Vec3 corners[4] = {vec3Sub(vec3Sub(centre, right), up), vec3Sub(vec3Add(centre, right), up),
                       vec3Add(vec3Add(centre, right), up), vec3Add(vec3Sub(centre, right), up)};
    static const GLshort texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        glTexCoord2s(texCoords[k][0], texCoords[k][1]);
        glVertex3fv(&corners[k].x);
    }
}

void drawBillboard(Vec3 centre, float halfSize) {
    ViewAxes axes = currentViewAxes();
    glBegin(GL_QUADS);
    emitBillboard(axes, centre, halfSize);
    glEnd();
}

static float firstPassHalfSize(const FrameView& view, const FieldLook& look, int i) {
    if (look.opening)
        return static_cast<float>(std::sin(i) + view.spectrumBands[5] * 0.5 + 0.42f);
    return static_cast<float>(std::sin(i) + 1.2f);
}

// Both passes store their drift back: the second pass starts from the
// heights the first left. The model-view matrix stays put through both, so
// the axes are read once and each pass's 200 squares go in one batch, in
// the order they blend.
static void drawSpritePasses(const FrameView& view, const FieldLook& look) {
    double t = view.demoTime;
    ViewAxes axes = currentViewAxes();

    glBindTexture(GL_TEXTURE_2D, textureSet().slots[look.firstSlot]);
    glBegin(GL_QUADS);
    for (int i = 0; i < spriteCount; ++i) {
        Vec3& p = spriteField[i];
        p.y = static_cast<float>(p.y + std::sin(t + p.x) * look.driftStep);
        emitBillboard(axes, p, firstPassHalfSize(view, look, i));
    }
    glEnd();

    glBindTexture(GL_TEXTURE_2D, textureSet().slots[look.secondSlot]);
    glBegin(GL_QUADS);
    for (int i = 0; i < spriteCount; ++i) {
        Vec3& p = spriteField[i];
        p.y = static_cast<float>(p.y - std::cos(p.z - t) * look.driftStep);
        emitBillboard(axes, p, look.secondHalfSize);
    }
    glEnd();
}

static void drawField(const FrameView& view, const FieldLook& look) {
    glLoadIdentity();
    glTranslatef(look.translationX, 0, -8);
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);

    drawSpritePasses(view, look);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glPopMatrix();
}

void drawOpeningField(const FrameView& view, float cuePhase) {
    drawFullscreenPicture(view, openingBackgroundSlot);
    FieldLook look;
    look.translationX =
        static_cast<float>(10 * std::sin(static_cast<double>(cuePhase)) + 2.0 * view.demoTime);
    look.firstSlot = blockSpriteSlot;
    look.secondSlot = orbSpriteSlot;
    look.driftStep = 1.0 / 300.0;
    look.secondHalfSize = 0.2f;
    look.opening = true;
    drawField(view, look);
}

int32_t greetingLineX(float cuePhase, float t) {
    double x = 150 * std::sin(static_cast<double>(cuePhase)) +
               (static_cast<double>(t) - 120) * -100 + 1500;
    return static_cast<int32_t>(x); // toward zero
}

void drawGreetingField(const FrameView& view, float cuePhase) {
    // Used by the next frame's clear: the sprites then multiply onto white.
    glClearColor(1, 1, 1, 1);
    FieldLook look;
    look.translationX = static_cast<float>(10 * std::sin(static_cast<double>(cuePhase)) +
                                           (static_cast<double>(view.demoTime) - 120) * -2 + 70);
    look.firstSlot = greetingSpriteSlot;
    look.secondSlot = greetingSpriteSlot;
    look.driftStep = 0.005;
    look.secondHalfSize = 1.0f;
    look.opening = false;
    drawField(view, look);

    printText(greetingLineX(cuePhase, view.demoTime), 200, greetingLine, 0, 2.0f);
}
