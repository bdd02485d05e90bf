#pragma once

// The transport's state, which is also the LCD panel's display mode.
enum TransportMode : int { kTransportIdle = 0, kTransportRecording = 1, kTransportPlaying = 2 };

// Where the transport's state is read, by the LCD panel among others.
class CTransportState {
public:
    // A TransportMode.
    virtual int Mode() const = 0;

protected:
    ~CTransportState() = default;
};
