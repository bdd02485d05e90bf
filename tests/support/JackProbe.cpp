#include "support/JackProbe.h"

#include "support/ChildProcess.h"

#include <jack/jack.h>

std::map<std::string, std::vector<std::string>> JackConnections()
{
    std::map<std::string, std::vector<std::string>> connections;
    CChildProcess lsp;
    if (!lsp.Start({"jack_lsp", "-c"}, {}, true)) return connections;
    // A port's connections are listed indented under it.
    std::string line, port;
    while (lsp.ReadLine(line, std::chrono::seconds(5))) {
        if (line.empty()) continue;
        if (line[0] == ' ')
            connections[port].push_back(line.substr(line.find_first_not_of(' ')));
        else
            connections[port = line];
    }
    return connections;
}

bool JackServerHasPort(const char* name)
{
    jack_client_t* probe = jack_client_open("plinkor_test_probe", JackNoStartServer, nullptr);
    if (!probe) return false;
    const bool found = jack_port_by_name(probe, name) != nullptr;
    jack_client_close(probe);
    return found;
}

std::optional<std::vector<std::string>> ProgramJackClients()
{
    jack_client_t* probe = jack_client_open("plinkor_test_probe", JackNoStartServer, nullptr);
    if (!probe) return std::nullopt;
    std::vector<std::string> found;
    for (const char* name : {"Plinkor", "Plinkor-01", "Plinkor-02", "Plinkor-03"}) {
        if (char* uuid = jack_get_uuid_for_client_name(probe, name)) {
            found.emplace_back(name);
            jack_free(uuid);
        }
    }
    jack_client_close(probe);
    return found;
}

double JackUs(std::chrono::steady_clock::time_point t)
{
    // The two clocks read side by side; a thread put off between the two reads would shift
    // the result by as long as it waited, so the pair read closest together of a few counts.
    double best = 0;
    auto closest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 5; ++i) {
        const auto before = std::chrono::steady_clock::now();
        const jack_time_t jack = jack_get_time();
        const auto after = std::chrono::steady_clock::now();
        if (after - before >= closest) continue;
        closest = after - before;
        best = static_cast<double>(jack) +
               std::chrono::duration<double, std::micro>(t - (before + (after - before) / 2))
                   .count();
    }
    return best;
}
