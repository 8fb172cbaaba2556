// The capture tool's progress display. The rate is the average since the
// start, which settles after a few seconds and gives a steady time left.
#include "tools/capture_progress.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

// In characters. The filled part is done × 24 / total, rounded down: 50 of 200 frames gives 6 '#'
// and 18 '-'.
constexpr int barWidth = 24;
constexpr double terminalInterval = 0.1; // seconds between redraws of the bar

// Shared by every function here. startProgress must come first, since describe and showProgress
// divide by total.
static struct {
    long long total = 0;
    std::chrono::steady_clock::time_point started, lastShown;
    bool terminal = false;
    int tenthsShown = 0;
    bool lineOpen = false; // a bar is drawn and the cursor stands after it
    // The length of the last bar drawn, used to blank out what a shorter bar would leave behind.
    size_t lastLength = 0;
} progress;

// Rounds to whole seconds before splitting: 125.6 s becomes 126, shown as "2:06".
static std::string minutes(double seconds) {
    long long whole = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

void startProgress(long long totalFrames) {
    progress.total = totalFrames;
    progress.started = progress.lastShown = std::chrono::steady_clock::now();
    progress.terminal = isatty(STDERR_FILENO) != 0;
    progress.tenthsShown = 0;
}

double progressSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started)
        .count();
}

static std::string describe(long long done, double elapsed) {
    // The rate is the average since the start. 300 frames in 10 s is 30 fps, so 1200 frames still
    // to go show as "0:40 left".
    double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    bool last = done == progress.total;
    std::string time = last ? minutes(elapsed) + " in all"
                       : rate > 0
                           ? minutes(static_cast<double>(progress.total - done) / rate) + " left"
                           : "?:?? left";
    char text[160];
    std::snprintf(text, sizeof text, "%3lld%% frame %lld of %lld, %.1f fps, %s",
                  done * 100 / progress.total, done, progress.total, rate, time.c_str());
    return text;
}

void showProgress(long long done) {
    auto now = std::chrono::steady_clock::now();
    double elapsed = std::chrono::duration<double>(now - progress.started).count();
    bool last = done == progress.total;
    if (progress.terminal) {
        double sinceShown = std::chrono::duration<double>(now - progress.lastShown).count();
        // The last frame is drawn however soon it comes, so the finished bar always shows the full
        // count.
        if (!last && sinceShown < terminalInterval)
            return;
        progress.lastShown = now;
        int filled = static_cast<int>(done * barWidth / progress.total);
        std::string line = "vantrel-capture: [" + std::string(filled, '#') +
                           std::string(barWidth - filled, '-') + "] " + describe(done, elapsed);
        size_t length = line.size();
        // '\r' only returns the cursor, so a shorter line is padded with spaces over the old tail.
        if (length < progress.lastLength)
            line += std::string(progress.lastLength - length, ' ');
        progress.lastLength = length;
        std::fprintf(stderr, "\r%s%s", line.c_str(), last ? "\n" : "");
        progress.lineOpen = !last;
    } else {
        // One line per new tenth: with 1000 frames, 99 done gives 0 and prints nothing, and 100
        // gives 1 and prints. tenthsShown starts at 0, so no line is printed at 0%.
        int tenths = static_cast<int>(done * 10 / progress.total);
        if (tenths <= progress.tenthsShown)
            return;
        progress.tenthsShown = tenths;
        std::fprintf(stderr, "vantrel-capture: %s\n", describe(done, elapsed).c_str());
    }
    std::fflush(stderr);
}

void breakProgressLine() {
    // Does nothing on a plain-line stream or after the last frame, where the line is already
    // ended.
    if (!progress.lineOpen)
        return;
    std::fputc('\n', stderr);
    progress.lineOpen = false;
}
