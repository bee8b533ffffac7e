#include "TableRebuildService.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace brimvale
{

// Started with the first table module and stopped with the last one, so a
// process without such modules runs no extra thread.
class TableWorker : private juce::Thread
{
public:
    static TableWorker& get()
    {
        static TableWorker worker;
        return worker;
    }

    void add (TableRebuildClient& client)
    {
        const std::lock_guard<std::mutex> life (lifeLock);
        {
            const juce::ScopedLock sl (clientsLock);
            clients.push_back (&client);
        }
        if (! isThreadRunning())
            startThread (juce::Thread::Priority::low);
    }

    void remove (TableRebuildClient& client)
    {
        const std::lock_guard<std::mutex> life (lifeLock);
        bool empty = false;
        {
            // Waits for a rebuild of this client that is under way.
            const juce::ScopedLock sl (clientsLock);
            clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
            empty = clients.empty();
        }
        if (empty)
        {
            signalThreadShouldExit();
            notify();
            stopThread (-1);
        }
    }

private:
    TableWorker() : juce::Thread ("Brimvale tables") {}
    ~TableWorker() override { stopThread (-1); }

    void run() override
    {
        while (! threadShouldExit())
        {
            {
                const juce::ScopedLock sl (clientsLock);
                for (auto* c : clients)
                    if (c->requested.exchange (false, std::memory_order_acquire))
                        c->rebuildOnWorker();
            }
            wait (pollMs);
        }
    }

    static constexpr int pollMs = 5;

    std::mutex lifeLock;
    juce::CriticalSection clientsLock;
    std::vector<TableRebuildClient*> clients;
};

TableRebuildClient::TableRebuildClient()
{
    TableWorker::get().add (*this);
    attached = true;
}

TableRebuildClient::~TableRebuildClient() { detachFromWorker(); }

void TableRebuildClient::detachFromWorker()
{
    if (attached)
    {
        attached = false;
        TableWorker::get().remove (*this);
    }
}

} // namespace brimvale
