// vantrel-bench-graph: draws the frame times that vantrel-bench --times wrote
// as a picture of the whole show, one dot per frame.
//
//   vantrel-bench-graph TIMES OUT.png
//
// x is show time, 0 to 171 s, labelled every 20 s with the scene bounds as
// faint lines; y is the frame time, 0 to 50 ms (slower frames sit on the top
// edge), labelled every 10 ms, with the 16.7 ms budget in red and the 25 ms
// ceiling for the 99th percentile in orange. Frames drawn in the window are
// blue, frames drawn off screen green.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "timeline/show_schedule.h"
#include "tools/kit/tool_options.h"

static const char usageText[] = "usage: vantrel-bench-graph TIMES OUT.png\n"
                                "  TIMES    the frame times vantrel-bench --times wrote\n"
                                "  OUT.png  the picture to write\n";

constexpr int graphWidth = 1040;
constexpr int graphHeight = 400;
constexpr int plotLeft = 40;
constexpr int plotRight = graphWidth - 16;
constexpr int plotTop = 12;
constexpr int plotBottom = graphHeight - 28;
constexpr double showSeconds = showEndSeconds;
constexpr double topMs = 50;

struct Rgb {
    uint8_t r, g, b;
};

static std::vector<uint8_t> canvas(static_cast<size_t>(graphWidth) * graphHeight * 3, 255);

static void plot(int x, int y, Rgb colour) {
    if (x < 0 || x >= graphWidth || y < 0 || y >= graphHeight)
        return;
    uint8_t* p = &canvas[(static_cast<size_t>(y) * graphWidth + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

static void horizontal(int y, int from, int to, Rgb colour) {
    for (int x = from; x <= to; ++x)
        plot(x, y, colour);
}

static void vertical(int x, int from, int to, Rgb colour) {
    for (int y = from; y <= to; ++y)
        plot(x, y, colour);
}

static int xOfSeconds(double seconds) {
    return plotLeft + static_cast<int>(seconds / showSeconds * (plotRight - plotLeft));
}

static int yOfMs(double ms) {
    if (ms > topMs)
        ms = topMs;
    return plotBottom - static_cast<int>(ms / topMs * (plotBottom - plotTop));
}

// Digits 3 x 5, each row three bits, the top row first.
static const uint8_t digitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// A number drawn twice the digits' size, its top-left corner at (x, y).
static void label(int x, int y, int number, Rgb colour) {
    std::string text = std::to_string(number);
    for (char c : text) {
        const uint8_t* rows = digitRows[c - '0'];
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                if ((rows[row] >> (2 - column) & 1) == 0)
                    continue;
                for (int d = 0; d < 4; ++d)
                    plot(x + column * 2 + d % 2, y + row * 2 + d / 2, colour);
            }
        }
        x += 8;
    }
}

static void drawFrame() {
    const Rgb grid{225, 225, 225};
    const Rgb ink{60, 60, 60};
    for (int i = 1; i < scheduledSceneCount; ++i)
        vertical(xOfSeconds(showSchedule[i].start), plotTop, plotBottom, grid);
    for (int ms = 10; ms <= 50; ms += 10) {
        horizontal(yOfMs(ms), plotLeft, plotRight, grid);
        label(plotLeft - 22, yOfMs(ms) - 5, ms, ink);
    }
    for (int seconds = 0; seconds <= 160; seconds += 20)
        label(xOfSeconds(seconds) - 4, plotBottom + 8, seconds, ink);
    horizontal(yOfMs(1000.0 / 60), plotLeft, plotRight, Rgb{220, 30, 30});
    horizontal(yOfMs(25), plotLeft, plotRight, Rgb{240, 150, 20});
    horizontal(plotBottom, plotLeft, plotRight, ink);
    vertical(plotLeft, plotTop, plotBottom, ink);
}

int main(int argc, char** argv) {
    setupTool({"vantrel-bench-graph", usageText});
    std::vector<std::string> given = readOperands(argc, argv, 2);
    if (given.size() < 2)
        usageError(given.empty() ? "TIMES and OUT.png are missing" : "OUT.png is missing");
    const std::string& timesPath = given[0];
    const std::string& outPath = given[1];
    std::FILE* times = std::fopen(timesPath.c_str(), "r");
    if (times == nullptr)
        fail(timesPath + ": cannot be read");
    drawFrame();
    char path[32];
    double showMs = 0;
    double frameMs = 0;
    int frames = 0;
    int line = 0;
    char text[128];
    while (std::fgets(text, sizeof text, times) != nullptr) {
        ++line;
        if (std::sscanf(text, "%31s %lf %lf", path, &showMs, &frameMs) != 3)
            fail(timesPath + ":" + std::to_string(line) + ": not \"<path> <show ms> <frame ms>\"");
        bool window = std::strcmp(path, "window") == 0;
        Rgb colour = window ? Rgb{40, 90, 200} : Rgb{40, 160, 70};
        int x = xOfSeconds(showMs / 1000);
        int y = yOfMs(frameMs);
        plot(x, y, colour);
        plot(x, y + 1, colour);
        ++frames;
    }
    std::fclose(times);
    PngPicture picture{graphWidth, graphHeight, 3, canvas.data(), PngColourTag::untagged};
    if (!platformWritePng(outPath.c_str(), picture))
        return 1;
    std::printf("%d frames drawn into %s\n", frames, outPath.c_str());
    return 0;
}
