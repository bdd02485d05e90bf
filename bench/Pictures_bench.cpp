// Building the window's pictures, as the main window's constructor and its start-up do: the
// program icon at every size and the tool bars' and the pin's crisp icons. p50 and p99 in
// milliseconds over fresh builds (Qt keeps no cache of these between them), and the first build
// alone, which is the one start-up pays for.
#include "BenchWindow.h"
#include "Stats.h"
#include "res/Pictures.h"

#include <QApplication>
#include <QIcon>

#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    PrepareWindowBenchmark("plinkor-bench-pictures");
    QApplication app(argc, argv);
    std::vector<double> times;
    for (int round = 0; round < 200; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<QIcon> icons{AppIcon(), PinIcon()};
        for (int command : MainToolbarCommands())
            icons.push_back(CrispIcon(ToolbarPicture(command)));
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::printf("the first build, as start-up meets it: %.3f ms\n", times.front());
    PrintSpread("program icon, pin icon and the six tool-bar icons", times, "ms");
    return 0;
}
