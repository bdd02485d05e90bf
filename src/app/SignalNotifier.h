#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP handed to the UI thread: the handler only writes the signal's
// number to a socket pair, whose other end a socket notifier reads in the event loop, where
// onSignal runs with the number. While it lives the signals no longer end the program at once.
class CSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit CSignalNotifier(std::function<void(int)> onSignal);
    ~CSignalNotifier() override;

private:
    void Read();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
