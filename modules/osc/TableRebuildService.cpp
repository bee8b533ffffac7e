#include "modules/osc/TableRebuildService.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace brimvale
{

namespace
{
// Constant-initialised, so it outlives every other static: a module that a
// static owner destroys after the worker is gone asks nothing of it.
std::atomic<bool> workerGone { false };
} // namespace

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
    ~TableWorker() override
    {
        workerGone = true;
        stopThread (-1);
    }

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
    if (workerGone)
        return;
    TableWorker::get().add (*this);
    attached = true;
}

TableRebuildClient::~TableRebuildClient() { detachFromWorker(); }

void TableRebuildClient::detachFromWorker()
{
    if (attached && ! workerGone)
        TableWorker::get().remove (*this);
    attached = false;
}

} // namespace brimvale
