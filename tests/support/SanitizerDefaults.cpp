// Linked into every test program: leaks inside libraries we do not own are not ours to report.
// RtMidi's JACK output allocates its ring buffers at construction and frees them only when it
// had reached a server.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:jack_ringbuffer_create\n";
}
