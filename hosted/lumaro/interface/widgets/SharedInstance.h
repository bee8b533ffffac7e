#pragma once

// One object of a kind for the whole process, made on first use (message
// thread) and deleted at shutdown with JUCE's deleted-at-shutdown objects.
// After that a new call would make a new one.

#include <juce_events/juce_events.h>

namespace brvl_lumaro
{
template <class T>
T& sharedInstance()
{
    struct Holder : juce::DeletedAtShutdown
    {
        T object;
        ~Holder() override { held() = nullptr; }
        static Holder*& held()
        {
            static Holder* holder = nullptr;
            return holder;
        }
    };
    auto*& holder = Holder::held();
    if (holder == nullptr)
        holder = new Holder();
    return holder->object;
}
} // namespace brvl_lumaro
