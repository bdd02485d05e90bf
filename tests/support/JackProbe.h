#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the running JACK server (the one JACK_DEFAULT_SERVER names) has, asked of it by a
// client of the caller's own, opened for the question and closed after it; and JACK's clock.

// `jack_lsp -c`: every port with the ports it is connected to, in the order listed; nothing
// when jack_lsp could not be run.
std::map<std::string, std::vector<std::string>> JackConnections();

// Whether the server has a port of that name; false when no client could be opened.
bool JackServerHasPort(const char* name);

// The clients named after the program that the server has ("Plinkor", "Plinkor-01" to
// "Plinkor-03", the names the server gives a second client and more of that name); nothing
// when no client could be opened.
std::optional<std::vector<std::string>> ProgramJackClients();

// An instant of the steady clock on JACK's clock in microseconds, which need not be the same
// clock (Debian's JACK reads the raw monotonic clock): the two read side by side.
double JackUs(std::chrono::steady_clock::time_point t);
