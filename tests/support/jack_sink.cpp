// A JACK client with one MIDI input port, "plinkor_sink:in". It prints "ready" once the port
// is there, then every MIDI message it receives as a line of hex bytes, in order of arrival.
// With --frames each line starts with the absolute frame the message arrived on and the JACK
// time of that frame in microseconds, as the cycle that received it maps frames to time:
// "123456 2571234567 90 3c 64".
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

jack_port_t* g_port = nullptr;
jack_ringbuffer_t* g_queue = nullptr;
jack_client_t* g_client = nullptr;
std::atomic<bool> g_quit{false};

struct Header {
    jack_nframes_t frame;
    jack_time_t time; // JACK's time of the frame, as the cycle that received it maps frames
    unsigned char size;
};

int Process(jack_nframes_t frames, void*)
{
    void* buffer = jack_port_get_buffer(g_port, frames);
    const jack_nframes_t start = jack_last_frame_time(g_client);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        // The time of the frame is read here, in the cycle, where it is the same mapping the
        // sender's cycle used; read later, JACK's estimate of its clock has moved on.
        Header header{start + event.time, jack_frames_to_time(g_client, start + event.time),
                      static_cast<unsigned char>(event.size > 255 ? 255 : event.size)};
        if (jack_ringbuffer_write_space(g_queue) < sizeof header + header.size) continue;
        jack_ringbuffer_write(g_queue, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(g_queue, reinterpret_cast<const char*>(event.buffer), header.size);
    }
    return 0;
}

void OnSignal(int)
{
    g_quit = true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool frames = argc > 1 && std::string(argv[1]) == "--frames";
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    jack_client_t* client = jack_client_open("plinkor_sink", JackNoStartServer, nullptr);
    g_client = client;
    if (!client) {
        std::fprintf(stderr, "jack_sink: no JACK server\n");
        return 1;
    }
    g_queue = jack_ringbuffer_create(1 << 16);
    g_port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, Process, nullptr);
    if (!g_port || jack_activate(client) != 0) {
        std::fprintf(stderr, "jack_sink: cannot activate\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!g_quit) {
        Header header{};
        if (jack_ringbuffer_read_space(g_queue) >= sizeof header &&
            jack_ringbuffer_peek(g_queue, reinterpret_cast<char*>(&header), sizeof header) ==
                sizeof header &&
            jack_ringbuffer_read_space(g_queue) >= sizeof header + header.size) {
            unsigned char bytes[256];
            jack_ringbuffer_read_advance(g_queue, sizeof header);
            jack_ringbuffer_read(g_queue, reinterpret_cast<char*>(bytes), header.size);
            if (frames)
                std::printf("%u %llu ", header.frame,
                            static_cast<unsigned long long>(header.time));
            for (unsigned i = 0; i < header.size; ++i)
                std::printf(i ? " %02x" : "%02x", bytes[i]);
            std::printf("\n");
            std::fflush(stdout);
            continue;
        }
        usleep(1000);
    }
    jack_client_close(client);
    jack_ringbuffer_free(g_queue);
    return 0;
}
