#pragma once

#include <jack/jack.h>

#include <atomic>

// Counts the xruns of the JACK server while alive, through a client of its own. A dummy server
// on a busy machine now and then runs a cycle late, which moves frames against the clock for
// every client alike: timing tests run again when that happened.
class CJackXruns {
public:
    CJackXruns()
    {
        m_client = jack_client_open("plinkor_test_xruns", JackNoStartServer, nullptr);
        if (!m_client) return;
        jack_set_xrun_callback(m_client, &CJackXruns::OnXrun, this);
        jack_activate(m_client);
    }
    ~CJackXruns()
    {
        if (m_client) jack_client_close(m_client);
    }
    CJackXruns(const CJackXruns&) = delete;
    CJackXruns& operator=(const CJackXruns&) = delete;

    int Count() const { return m_count.load(); }

private:
    static int OnXrun(void* self)
    {
        ++static_cast<CJackXruns*>(self)->m_count;
        return 0;
    }
    jack_client_t* m_client = nullptr;
    std::atomic<int> m_count{0};
};
