// From a key event to the MIDI message handed to the back end, through the real application
// event filter, the pre-translation hook and the note it plays: p50 and p99 in microseconds,
// and the allocations made on that path.
#include "AllocationCounter.h"
#include "BenchWindow.h"
#include "Stats.h"
#include "TimedBackend.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "res/DialogTemplates.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    PrepareWindowBenchmark("plinkor-bench-keys");
    QApplication app(argc, argv);
    SetUpApplicationLook();
    CTimedBackend backend;
    CMainDlg dlg(backend);
    dlg.OnInitDialog();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QWidget* box = dlg.Controls().Get<QLineEdit>(kIdcBankMsb);
    box->setFocus();
    QApplication::processEvents();

    const int rounds = 20000;
    std::vector<double> latencies;
    // Room for one sample per event, 40,000 in all, so the list does not grow during the rounds.
    latencies.reserve(2 * rounds);
    // Both events are built once and sent again each round, which keeps their construction out of
    // the times and the allocation counts.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, 52, 0, 0, "z");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, 52, 0, 0, "z");
    backend.m_sent.clear();
    const std::size_t before = AllocationCount();
    std::size_t allocations = 0;
    for (int i = 0; i < rounds; ++i) {
        for (QKeyEvent* event : {&press, &release}) {
            // The size before the send shows afterwards whether this event produced exactly one
            // message. Events that produced none or several give no latency sample, though their
            // allocations still count.
            const std::size_t sentBefore = backend.m_sent.size();
            const std::size_t allocBefore = AllocationCount();
            const auto start = std::chrono::steady_clock::now();
            QApplication::sendEvent(box, event);
            // Added up before the sample is stored, so the count covers the whole delivery,
            // including work after the message went out. The latency ends earlier, at the time the
            // back end noted for the message.
            allocations += AllocationCount() - allocBefore;
            if (backend.m_sent.size() == sentBefore + 1)
                latencies.push_back(std::chrono::duration<double, std::micro>(backend.m_sent.back().at - start).count());
        }
        // Clearing keeps the capacity. Doing it while eight places are still free spares the next
        // sends a regrowth, which would be counted as an allocation on the path.
        if (backend.m_sent.size() > backend.m_sent.capacity() - 8) backend.m_sent.clear();
    }
    (void)before;
    // The hook alone, without Qt's delivery of the event.
    std::size_t hookAllocations = 0;
    // 1000 rounds of a key-down and a key-up make the 2000 key messages printed below.
    for (int i = 0; i < 1000; ++i) {
        const std::size_t allocBefore = AllocationCount();
        dlg.PreTranslateMessage({KeyMessage::kKeyDown, 'Z', 1});
        dlg.PreTranslateMessage({KeyMessage::kKeyUp, 'Z', 1});
        hookAllocations += AllocationCount() - allocBefore;
        if (backend.m_sent.size() > backend.m_sent.capacity() - 8) backend.m_sent.clear();
    }
    std::printf("allocations in the hook and the note it plays: %zu in 2000 key messages\n", hookAllocations);
    PrintSpread("key event to MIDI message", latencies, "us");
    // The average is over both kinds of event: 20,000 allocations in 40,000 events would print as
    // 0.500.
    std::printf("allocations on the path: %zu in %d key events (%.3f per event)\n", allocations,
                2 * rounds, static_cast<double>(allocations) / (2.0 * rounds));
    std::printf("goal: p99 <= 50 us, no allocation\n");
    dlg.OnCancel();
    return 0;
}
