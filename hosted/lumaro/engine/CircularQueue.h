#pragma once

// A ring of entries that keeps their order. It holds at most capacity - 1
// entries; growth is explicit (reserve, ensureSpace) so that the audio thread
// never allocates: a push into a full queue is refused.

#include <algorithm>
#include <cstdint>
#include <memory>

namespace brvl_lumaro::rozoz
{
template <typename T>
class CircularQueue
{
public:
    CircularQueue() : CircularQueue (65) {}
    explicit CircularQueue (int slots) : capacity (std::max (slots, 1)), data (new T[(size_t) std::max (slots, 1)]()) {}

    CircularQueue (const CircularQueue& other) : capacity (other.capacity), data (new T[(size_t) other.capacity]())
    {
        for (int i = 0; i < other.size(); ++i)
            data[(size_t) i] = other.at (i);
        end = (uint32_t) other.size();
    }
    CircularQueue& operator= (const CircularQueue& other)
    {
        if (this != &other)
        {
            CircularQueue copy (other);
            std::swap (capacity, copy.capacity);
            std::swap (data, copy.data);
            std::swap (start, copy.start);
            std::swap (end, copy.end);
        }
        return *this;
    }

    int size() const { return (int) (((int64_t) end - (int64_t) start + capacity) % capacity); }
    int slots() const { return capacity; }
    int room() const { return capacity - 1; }
    bool isEmpty() const { return start == end; }
    bool isFull() const { return size() >= capacity - 1; }

    T& at (int i) { return data[(size_t) ((start + (uint32_t) i) % (uint32_t) capacity)]; }
    const T& at (int i) const { return data[(size_t) ((start + (uint32_t) i) % (uint32_t) capacity)]; }
    T& operator[] (int i) { return at (i); }
    const T& operator[] (int i) const { return at (i); }
    T& front() { return at (0); }
    T& back() { return at (size() - 1); }

    // Room for n entries: a new array of n + 1 slots when the present one
    // has n + 1 slots or fewer. Allocates; never called while processing.
    void reserve (int n)
    {
        if (capacity > n + 1)
            return;
        const int count = size();
        std::unique_ptr<T[]> fresh (new T[(size_t) n + 1]());
        for (int i = 0; i < count; ++i)
            fresh[(size_t) i] = at (i);
        data = std::move (fresh);
        capacity = n + 1;
        start = 0;
        end = (uint32_t) count;
    }
    // Grows when fewer than two free places are left (2c + 1 slots).
    void ensureSpace()
    {
        if (size() + 2 >= capacity - 1)
            reserve ((capacity < 2 ? capacity + 3 : 2 * capacity + 1) - 1);
    }

    // Appends without growth; false (and nothing changed) when full.
    bool push_back (const T& entry)
    {
        if (isFull())
            return false;
        data[(size_t) end] = entry;
        end = (end + 1) % (uint32_t) capacity;
        return true;
    }
    // Appends, growing first when needed (not for the audio thread).
    void pushGrowing (const T& entry)
    {
        ensureSpace();
        push_back (entry);
    }
    bool push_front (const T& entry)
    {
        if (isFull())
            return false;
        start = (start + (uint32_t) capacity - 1) % (uint32_t) capacity;
        data[(size_t) start] = entry;
        return true;
    }
    T pop_front()
    {
        T entry = data[(size_t) start];
        start = (start + 1) % (uint32_t) capacity;
        return entry;
    }
    void removeAt (int index)
    {
        const int count = size();
        if (index < 0 || index >= count)
            return;
        for (int i = index; i < count - 1; ++i)
            at (i) = at (i + 1);
        end = (end + (uint32_t) capacity - 1) % (uint32_t) capacity;
    }
    // Removes the first occurrence, keeping the order of the others.
    bool remove (const T& entry)
    {
        const int i = indexOf (entry);
        if (i < 0)
            return false;
        removeAt (i);
        return true;
    }
    int indexOf (const T& entry) const
    {
        const int count = size();
        for (int i = 0; i < count; ++i)
            if (at (i) == entry)
                return i;
        return -1;
    }
    bool contains (const T& entry) const { return indexOf (entry) >= 0; }
    void clear() { start = end = 0; }

    // Stable insertion sort (no allocation).
    template <typename Less>
    void sort (Less less)
    {
        const int count = size();
        for (int i = 1; i < count; ++i)
        {
            T item = at (i);
            int j = i - 1;
            while (j >= 0 && less (item, at (j)))
            {
                at (j + 1) = at (j);
                --j;
            }
            at (j + 1) = item;
        }
    }

private:
    int capacity;
    std::unique_ptr<T[]> data;
    uint32_t start = 0, end = 0;
};
} // namespace brvl_lumaro::rozoz
