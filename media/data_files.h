// The data set: every file the show reads, relative to the working directory,
// and the facts about them that the show, the data-set generator and the
// benchmarks share.
#pragma once

// ---------------------------------------------------------------------------
// Paths

inline constexpr char musicFile[] = "data/music/track.mp3";
inline constexpr char clipFile[] = "data/demo1.avi";
inline constexpr char spikeMeshFile[] = "data/3d/smoothspike.obj";
inline constexpr char orbitMeshFile[] = "data/3d/smoothspike2.obj";
inline constexpr char fontFile[] = "data/textures/font.png";

// ---------------------------------------------------------------------------
// Textures: each picture's slot in the texture set, named for what it shows.

enum TextureSlot : int {
    orbSpriteSlot = 0,         // the opening field's second-pass sprite
    blockSpriteSlot = 1,       // the opening field's first-pass sprite
    openingBackgroundSlot = 2, // the full-screen picture behind the opening field
    sphereMapSlot = 3,         // the chrome both meshes reflect
    greetingSpriteSlot = 4,    // the greeting field's sprite, both passes
    guessCardSlot = 20,        // the three title cards, in their order
    whoisCardSlot = 21,
    backCardSlot = 22,
    logoSlot = 23,     // the red logo over the spike scene
    logoMaskSlot = 24, // what darkens the picture under the logo
};

struct TextureFile {
    TextureSlot slot;
    const char* path;
};

// In the order they load; the font comes after them.
inline constexpr TextureFile textureFiles[] = {
    {orbSpriteSlot, "data/textures/org.png"},
    {blockSpriteSlot, "data/textures/block.png"},
    {openingBackgroundSlot, "data/textures/back7.png"},
    {sphereMapSlot, "data/textures/env3.png"},
    {greetingSpriteSlot, "data/textures/envifoo.png"},
    {guessCardSlot, "data/overlay/guess.png"},
    {whoisCardSlot, "data/overlay/whois.png"},
    {backCardSlot, "data/overlay/back.png"},
    {logoSlot, "data/overlay/lorv.png"},
    {logoMaskSlot, "data/overlay/lorv_mask.png"},
};

// ---------------------------------------------------------------------------
// The clip: its frame n belongs to the show time clipStartSeconds + n x clipFrameMs.

inline constexpr int clipStartSeconds = 56;
inline constexpr int clipFrameMs = 60;
