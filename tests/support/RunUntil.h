#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the event loop, as the program does, until done() holds or the time is up; done() is
// looked at every pollMs milliseconds. Whether done() holds at the end.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 20)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() > timeoutMs) loop.quit();
    });
    poll.start(pollMs);
    loop.exec();
    return done();
}
