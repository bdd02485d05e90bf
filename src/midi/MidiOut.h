#pragma once

#include "midi/MidiBackend.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The program's only way to a MIDI output device. It keeps the names of the devices for the
// device list, holds the one open device and turns every request into a short message that it
// hands to the back end at once. Channels (1-16) and programs (1-128) are 1-based here and
// 0-based on the wire.
//
// Devices are named by their device-list position: 0 is the mapper, k >= 1 is device k - 1.
class CMidiOut {
public:
    explicit CMidiOut(CMidiBackend& backend);

    CMidiOut(const CMidiOut&) = delete;
    CMidiOut& operator=(const CMidiOut&) = delete;

    // Device operations, in the order start-up calls them. CountDevices gives 0 when there
    // is none. Open gives 0 when the device did not open, and LastOpenResult() then says why
    // (one of the back end's results in midi/OpenFailure.h); it is 0 after an open that worked
    // and after a position the list does not hold, which is refused without asking the back end.
    // Neither shows anything: whoever asked tells the player.
    int CountDevices();
    void ListDevices();
    int Open(int position);
    int LastOpenResult() const { return m_lastOpenResult; }
    void Close();

    // Reads the devices again without a word (the device list is being opened: ports come and
    // go); the open device stays open. True when the names changed.
    bool RefreshDevices();

    // The device count (the mapper not counted) and the names of positions 0 to that count.
    int DeviceCount() const { return m_deviceCount; }
    const std::string& DeviceName(int position) const;
    bool IsOpen() const { return m_hDevice != 0; }

    int NoteOn(int note, int velocity, int channel);
    int NoteOff(int note, int channel);
    void SelectVoice(int program, int bankMsb, int bankLsb, int channel);
    void ProgramChange(int program, int channel);
    void SetVolume(int value, int channel);
    void PitchBend(int value, int channel);
    void SetReverb(int value, int channel);
    void SetChorus(int value, int channel);
    void SetPan(int value, int channel);
    void AllSoundOff(int channel);
    void ResetControllers(int channel);
    int SendShort(std::uint32_t message);

    // Scheduled sends, for messages whose instant is known ahead (clicks, playback, the
    // clean-up): due is an instant of std::chrono::steady_clock. A device that can place a
    // message exactly takes it up to ScheduleLead() ahead; with no lead, the caller waits until
    // the instant and the message goes out at once. Nothing is checked, as for SendShort.
    int SendShortAt(std::uint32_t message, std::chrono::steady_clock::time_point due);
    // Drops what was scheduled and has not gone out yet (stop).
    void DropScheduled();
    // Readies on the open device the instrument a program change to come will choose: channel
    // and program 0-based, as on the wire; bankMsb -1 for the channel's bank in force.
    void PrepareProgram(int channel, int program, int bankMsb);
    // How long ahead of its instant the open device wants a scheduled message; 0 when closed.
    std::chrono::nanoseconds ScheduleLead() const;
    // The open device's own clock (see CMidiBackend::ReadDeviceTime); false when it has none
    // or no device is open.
    bool ReadDeviceTime(CMidiBackend::DeviceTime& time) const;
    // A scheduled send due at a reading of the open device's own clock, in nanoseconds.
    int SendShortAtDeviceTime(std::uint32_t message, std::int64_t dueNs);

    // The longest name a slot holds, in bytes.
    static constexpr std::size_t kNameBytes = 255;

private:
    int Send(int status, int data1, int data2);

    CMidiBackend& m_backend;
    MidiHandle m_hDevice = 0;
    std::vector<std::string> m_deviceNames; // slot 0 is the mapper
    int m_deviceCount = 0;
    int m_lastOpenResult = 0;
};
