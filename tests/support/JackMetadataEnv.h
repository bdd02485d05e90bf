#pragma once

#include <filesystem>

// libjack keeps its metadata in a Berkeley DB environment, /dev/shm/jack_db-UID, made by the
// first JACK process (server or client) that opens it and removed by a server when it ends. A
// process killed while it was making one (a probe stopped at a server's start, a test ended at
// its time limit) leaves a region file nobody can join: from then on every JACK process of the
// user waits 18 s on it ("BDB1546 unable to join the environment") and runs without metadata,
// and servers that wait so long are taken for ones that took no clients. An environment that no
// process maps or holds open is of no use to anyone: this removes it, and the next JACK process
// makes a new one. One that a process holds is left alone. Returns whether one was removed.
// The folders are parameters so that the rule can be tried on folders of a test's own.
bool RemoveUnheldJackMetadata(const std::filesystem::path& shm = "/dev/shm",
                              const std::filesystem::path& proc = "/proc");
