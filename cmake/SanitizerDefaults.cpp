// Linked into the sanitized program and every test program: leaks inside libraries we do not own
// are not ours to report.
// RtMidi's JACK output allocates its ring buffers at construction and frees them only when it
// had reached a server; the D-Bus library that Qt's X11 platform loads keeps a connection
// buffer until exit; Berkeley DB, under libjack's metadata, keeps what it allocated for an
// environment it could not join.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:jack_ringbuffer_create\n"
           "leak:libdbus-1.so\n"
           "leak:libdb-5.3.so\n";
}
